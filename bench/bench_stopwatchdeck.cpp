// Several stopwatches in the main window: the time from making the window until it is shown with
// every stored stopwatch restored (its views built), and the time of one save of all of them,
// for a Data.ini of 50 stopwatches of 1,000 laps against one stopwatch of 50,000 laps and one
// clear stopwatch. Runs on the offscreen platform unless told otherwise.
// Usage: bench_stopwatchdeck [rounds]

#include "bench/BenchTiming.h"
#include "bench/StopwatchSetFile.h"
#include "settings/AppIniClass.h"
#include "stopwatch/StopwatchSession.h"
#include "stopwatch/StopwatchSet.h"
#include "ui/main/AppContext.h"
#include "ui/main/Main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWindow>

#include <cstdio>
#include <vector>

namespace {

void figures(const QString &path, const char *label, int rounds)
{
    std::vector<double> shown;
    std::vector<double> save;
    int count = 0;
    qsizetype laps = 0;
    for (int round = 0; round < rounds; ++round) {
        const QByteArray bytes = [&] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        AppIni store;
        store.setDecimalSeparator(u'.');
        store.setIniFileName(path);
        QElapsedTimer timer;
        timer.start();
        {
            MainWindow window({}, AppContext{&store, nullptr, nullptr});
            window.applySystemSettings();
            window.show();
            QElapsedTimer limit;
            limit.start();
            while (!(window.windowHandle() && window.windowHandle()->isExposed()) && limit.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QCoreApplication::processEvents();
            shown.push_back(elapsedMs(timer));
            StopwatchSet *set = window.stopwatches();
            count = set->count();
            laps = 0;
            for (int i = 0; i < count; ++i)
                laps += set->session(i)->laps().size();
            timer.restart();
            window.session()->saveState(false);
            window.session()->waitForSaves();
            save.push_back(elapsedMs(timer));
        }
        QFile f(path); // every round starts from the same file
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }
    std::printf("%-34s %3d stopwatches %7lld laps: start-up to shown %8.1f ms, one save %7.1f ms (median of %d)\n",
                label, count, static_cast<long long>(laps), median(shown), median(save), rounds);
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    QTemporaryDir dir;
    const QString many = dir.filePath(QStringLiteral("many.ini"));
    const QString one = dir.filePath(QStringLiteral("one.ini"));
    const QString clear = dir.filePath(QStringLiteral("clear.ini"));
    makeStopwatchSetFile(many, 50, 1000);
    makeStopwatchSetFile(one, 1, 50000);
    figures(clear, "one clear stopwatch", rounds);
    figures(one, "one stopwatch of 50,000 laps", rounds);
    figures(many, "50 stopwatches of 1,000 laps", rounds);
    return 0;
}

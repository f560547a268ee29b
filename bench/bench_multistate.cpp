// Several stopwatches. The stored state: a Data.ini with 50 stopwatches of 1,000 laps against one
// stopwatch of 50,000 laps: the time to read the file and restore every stopwatch, and to build and
// write one save of all. The refresh: the CPU of the process while four stopwatches run against
// one (each with a label of its time painted offscreen at each update, at a 10 ms pause), with the
// one refresh thread the set shares, and with a thread per stopwatch for comparison.

#include "bench/BenchTiming.h"
#include "bench/StopwatchSetFile.h"
#include "settings/AppIniClass.h"
#include "stopwatch/StatePersistence.h"
#include "stopwatch/StopwatchSession.h"
#include "stopwatch/StopwatchSet.h"
#include "stopwatch/TimerThread.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QEventLoop>

#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

double processCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

void stateFigures(const QString &path, const char *label)
{
    std::vector<double> restore;
    std::vector<double> save;
    int laps = 0;
    for (int round = 0; round < 7; ++round) {
        AppIni store;
        StopwatchSet set;
        QElapsedTimer timer;
        timer.start();
        store.setIniFileName(path);
        set.setStore(&store);
        set.setOwnsState(true);
        set.restoreState();
        restore.push_back(elapsedMs(timer));
        laps = 0;
        for (int i = 0; i < set.count(); ++i)
            laps += int(set.session(i)->laps().size());
        set.session(0)->lap(); // a change, so that the save writes the file
        timer.restart();
        set.saveState(false);
        set.waitForSaves();
        save.push_back(elapsedMs(timer));
        set.setOwnsState(false);
    }
    std::printf("%-34s restore %7.1f ms, one save (build and write) %7.1f ms, %d laps\n", label,
                median(restore), median(save), laps);
}

// CPU of the whole process while running stopwatches update their labels, in % of one core.
double cpuWhileRunning(int running, bool shared, int seconds)
{
    std::unique_ptr<StopwatchSet> set;
    std::vector<std::unique_ptr<StopwatchSession>> own;
    std::vector<StopwatchSession *> sessions;
    if (shared) {
        set = std::make_unique<StopwatchSet>();
        for (int i = 0; i < running; ++i)
            sessions.push_back(i == 0 ? set->session(0) : set->add());
    } else {
        for (int i = 0; i < running; ++i) {
            own.push_back(std::make_unique<StopwatchSession>());
            sessions.push_back(own.back().get());
        }
    }
    std::vector<std::unique_ptr<QLabel>> labels;
    for (StopwatchSession *s : sessions) {
        auto label = std::make_unique<QLabel>();
        label->resize(300, 60);
        label->show();
        QLabel *l = label.get();
        QObject::connect(s, &StopwatchSession::displayChanged, l, [l](const QString &total) {
            l->setText(total);
            l->repaint();
        });
        labels.push_back(std::move(label));
        s->setRefreshInterval(10);
        s->start();
    }
    const auto runFor = [](int msecs) {
        QEventLoop loop;
        QTimer::singleShot(msecs, &loop, &QEventLoop::quit);
        loop.exec();
    };
    runFor(500);
    const double cpu0 = processCpuMs();
    QElapsedTimer wall;
    wall.start();
    runFor(seconds * 1000);
    const double cpu = (processCpuMs() - cpu0) * 100.0 / double(wall.elapsed());
    for (StopwatchSession *s : sessions)
        s->stop();
    return cpu;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString many = dir.filePath(QStringLiteral("Many.ini"));
    const QString one = dir.filePath(QStringLiteral("One.ini"));
    makeStopwatchSetFile(many, 50, 1000);
    makeStopwatchSetFile(one, 1, 50000);
    stateFigures(many, "50 stopwatches of 1,000 laps:");
    stateFigures(one, "1 stopwatch of 50,000 laps:");

    const int seconds = argc > 1 ? std::max(2, QString::fromLocal8Bit(argv[1]).toInt()) : 6;
    const double one1 = cpuWhileRunning(1, true, seconds);
    const double four = cpuWhileRunning(4, true, seconds);
    const double fourOwn = cpuWhileRunning(4, false, seconds);
    std::printf("CPU, 1 running (one refresh thread):      %5.2f %% of one core\n", one1);
    std::printf("CPU, 4 running (one refresh thread):      %5.2f %% of one core (%.2f times; goal 1.3)\n",
                four, four / one1);
    std::printf("CPU, 4 running (a thread per stopwatch):  %5.2f %% of one core (%.2f times)\n",
                fourOwn, fourOwn / one1);
    return 0;
}

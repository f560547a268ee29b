// The longest time the user-interface thread of the main window does not turn its event loop
// while a save runs, with 400,000 laps in Data.ini: a state save, the option save after the
// window was resized (placement and pane height), and a change of language from the menu (the
// texts applied and "Language" written). Each is measured over several rounds, with the window
// running; the idle loop's own longest gap is printed beside them. Goal: every median under
// 16 ms, one frame. Runs on the offscreen platform unless told otherwise; the language files are
// the source tree's, or those in the folder LAPSMITH_LANGS names.
// Usage: bench_savegap [rounds] [laps]

#include "bench/BenchTiming.h"
#include "bench/StopwatchSetFile.h"
#include "i18n/OrvantaLanguages.h"
#include "settings/AppIniClass.h"
#include "stopwatch/StopwatchSession.h"
#include "stopwatch/StopwatchSet.h"
#include "ui/main/AppContext.h"
#include "ui/main/Main.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The folder of the language files: LAPSMITH_LANGS, or the source tree's.
QString languagesFolder()
{
    const QString given = qEnvironmentVariable("LAPSMITH_LANGS");
    return given.isEmpty() ? QStringLiteral(LAPSMITH_LANGS_DIR) : given;
}

struct Round
{
    double longestGapMs = 0;
    bool written = false;
};

// Runs the loop for settleMs after action, with a timer that turns every millisecond noting the
// longest time between two turns; written tells whether the file was written meanwhile.
Round measure(AppIni &store, const std::function<void()> &action, int settleMs)
{
    Round round;
    const int writesBefore = store.fileWriteCount();
    QElapsedTimer sinceTurn;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        round.longestGapMs = std::max(round.longestGapMs, elapsedMs(sinceTurn));
        sinceTurn.restart();
    });
    QEventLoop loop;
    QTimer::singleShot(20, [&] {
        if (action)
            action();
        QTimer::singleShot(settleMs, &loop, &QEventLoop::quit);
    });
    sinceTurn.start();
    ticker.start();
    loop.exec();
    ticker.stop();
    round.written = store.fileWriteCount() > writesBefore;
    return round;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 7;
    const int laps = argc > 2 ? qMax(1, QString::fromLocal8Bit(argv[2]).toInt()) : 400000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Data.ini"));
    makeStopwatchSetFile(path, 1, laps);

    AppIni store;
    store.setDecimalSeparator(u'.');
    store.setIniFileName(path);
    LanguageCatalog languages(languagesFolder(), QLocale(QStringLiteral("en_GB")));
    MainWindow window({}, AppContext{&store, &languages, nullptr});
    window.applySystemSettings();
    window.show();
    QElapsedTimer limit;
    limit.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) && limit.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    StopwatchSession *session = window.session();
    session->start(); // the display runs meanwhile, as it does while the user works
    {
        // The saves that follow the Start and the showing (after 1 and 5 seconds) go before the
        // measuring begins.
        QEventLoop settle;
        QTimer::singleShot(6000, &settle, &QEventLoop::quit);
        settle.exec();
    }
    QTimer *optionsSave = window.findChild<QTimer *>(QStringLiteral("tmrLasySaveOptions"));
    QList<QAction *> languageItems;
    for (QAction *item : window.findChildren<QAction *>()) {
        if (item->objectName().startsWith(QStringLiteral("miLanguage")) && item->isVisible())
            languageItems.append(item);
    }
    const qsizetype shownLaps = session->laps().size();
    if (languageItems.size() < 2)
        std::printf("no language files in %s: the language change is not measured\n", qPrintable(languagesFolder()));

    const int settleMs = 700; // a save of 400,000 laps takes a few hundred ms on the writer
    struct Case
    {
        const char *name;
        std::function<void()> action;
    };
    int step = 0;
    const std::vector<Case> cases = {
        {"idle (no save)", {}},
        {"state save", [&] { session->saveState(true); }},
        {"option save after a resize",
         [&] {
             ++step;
             window.resize(window.width() + (step % 2 ? 8 : -8), window.height());
             if (optionsSave)
                 optionsSave->start(0); // as its 5-second pause ends
         }},
        {"language change",
         [&] {
             ++step;
             if (languageItems.size() > 1)
                 languageItems.at(step % 2)->trigger();
         }},
    };
    std::printf("%lld laps, %d rounds each, longest gap between two turns of the event loop (ms):\n",
                static_cast<long long>(shownLaps), rounds);
    std::printf("%-30s %10s %10s %10s %10s\n", "", "median", "min", "max", "written");
    bool allMet = true;
    for (const Case &c : cases) {
        std::vector<double> gaps;
        int written = 0;
        measure(store, c.action, settleMs); // one not counted
        for (int r = 0; r < rounds; ++r) {
            const Round round = measure(store, c.action, settleMs);
            gaps.push_back(round.longestGapMs);
            written += round.written ? 1 : 0;
        }
        std::sort(gaps.begin(), gaps.end());
        const double m = median(gaps);
        if (c.action && written == 0) {
            std::printf("%-30s nothing was written: no figure\n", c.name);
            continue;
        }
        if (c.action && m >= 16)
            allMet = false;
        std::printf("%-30s %10.1f %10.1f %10.1f %7d/%d\n", c.name, m, gaps.front(), gaps.back(), written, rounds);
    }
    std::printf("goal: under 16 ms for every save: %s\n", allMet ? "PASS" : "FAIL");
    session->stop();
    return 0;
}

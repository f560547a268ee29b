// How late the shown digit changes after the true change of the time, and how many samples a
// second the refresh takes, for each time format: a stopwatch session on the real clock for
// SECONDS (default 6) per format, every sample recorded by its display update. The lateness of a
// change is how far into the new unit (second, tenth, hundredth, millisecond) the first sample
// showing it was taken; with whole seconds it should stay within one frame (16 ms).
// Usage: bench_secondflip [SECONDS]

#include "bench/BenchTiming.h"
#include "stopwatch/StopwatchSession.h"
#include "stopwatch/TimeText.h"
#include "stopwatch/TimerThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? qMax(2, atoi(argv[1])) : 6;
    setTimeSeparator(u':');
    std::printf("%-13s %14s %14s %14s %10s\n", "format", "samples/s", "late median", "late max", "changes");
    for (const TimeFormat format : {TimeFormat::Hundredths, TimeFormat::Tenths, TimeFormat::Seconds, TimeFormat::Milliseconds}) {
        StopwatchSession session;
        session.setRefreshInterval(10);
        session.setFramePause(16);
        session.setTimeFormat(format);
        const qint64 unit = timeFormatUnitMSecs(format);
        std::vector<double> late;
        qint64 samples = 0;
        QString last;
        QObject::connect(&session, &StopwatchSession::displayChanged, &session,
                         [&](const QString &total, const QString &, bool fromRefresh) {
                             if (!fromRefresh)
                                 return;
                             ++samples;
                             if (total != last && !last.isEmpty()) {
                                 const DateTime now = session.currentTime();
                                 const qint64 ms = timeOfDayMSecs(now - session.stopwatch().startTime());
                                 late.push_back(double(ms % unit));
                             }
                             last = total;
                         });
        session.start();
        QElapsedTimer run;
        run.start();
        while (run.elapsed() < seconds * 1000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        session.stop();
        double worst = 0;
        for (double v : late)
            worst = std::max(worst, v);
        std::printf("%-13s %14.1f %11.1f ms %11.1f ms %10zu\n", qPrintable(timeFormatName(format)),
                    double(samples) / seconds, late.empty() ? 0.0 : median(late), worst, late.size());
    }
    return 0;
}

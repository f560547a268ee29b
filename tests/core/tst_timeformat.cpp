// The display's time format in a stopwatch session: the texts it shows, the pause the refresh
// takes after each sample in each format, the digit of whole seconds changing at the sample that
// follows the second's boundary, a change of format while running, and the stored option.

#include "settings/AppIniClass.h"
#include "stopwatch/LapModel.h"
#include "stopwatch/StopwatchSession.h"
#include "stopwatch/StopwatchSet.h"
#include "stopwatch/TimeFormatSetting.h"
#include "stopwatch/TimeText.h"
#include "stopwatch/TimerThread.h"
#include "tests/ManualClock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>

using namespace Qt::StringLiterals;

namespace {

DateTime msecs(double ms) { return ms / MSecsPerDay; }

// Installs a test clock for the life of the object.
struct ClockScope
{
    explicit ClockScope(Clock *clock) { Clock::setInstance(clock); }
    ~ClockScope() { Clock::setInstance(nullptr); }
    ClockScope(const ClockScope &) = delete;
    ClockScope &operator=(const ClockScope &) = delete;
};

// The wall clock as the program reads it, but from a known start: whole milliseconds of the
// steady clock since the object was made, so the test knows which second each sample shows.
class RunningClock : public Clock
{
public:
    explicit RunningClock(DateTime start) : m_start(start) { m_timer.start(); }
    DateTime now() const override { return m_start + msecs(double(m_timer.elapsed())); }

private:
    DateTime m_start;
    QElapsedTimer m_timer;
};

// Waits, with the event loop running, until the session's refresh ran one more update.
bool nextUpdate(StopwatchSession &s)
{
    const quint64 before = s.refreshThread()->clientUpdateCount(s.refreshClient());
    QElapsedTimer timer;
    timer.start();
    while (s.refreshThread()->clientUpdateCount(s.refreshClient()) == before) {
        if (timer.hasExpired(30000))
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

int pauseTaken(const StopwatchSession &s)
{
    return s.refreshThread()->clientPauseMSecs(s.refreshClient());
}

} // namespace

class TestTimeFormat : public QObject
{
    Q_OBJECT

private slots:
    void init() { setTimeSeparator(u':'); }
    void clientPauseRunsWithTheStoredSample();
    void pauseFollowsTheFormat_data();
    void pauseFollowsTheFormat();
    void wholeSecondsChangeAtTheSampleAfterTheBoundary();
    void wholeSecondsOnTheRealClock();
    void changeWhileRunningTakesEffectAtOnce();
    void stopKeepsTheTimeUpToTheStop_data();
    void stopKeepsTheTimeUpToTheStop();
    void setAndModelFollowTheFormat();
    void storedOption_data();
    void storedOption();
};

// The refresh asks a client for its pause once the sample is stored and before the update runs,
// keeps the pause it was told, and goes back to the client's interval without a function.
void TestTimeFormat::clientPauseRunsWithTheStoredSample()
{
    ManualClock clock(46013.5);
    ClockScope scope(&clock);
    std::atomic<DateTime> current{0};
    std::atomic<int> interval{7};
    int updates = 0;
    TimerThread thread(current, interval, [&updates] { ++updates; });
    QList<std::pair<DateTime, int>> asked; // the sample seen and the updates run when asked
    thread.setClientPause(0, [&] {
        asked.append({current.load(), updates});
        return 1234;
    });
    thread.resume();
    QTRY_COMPARE(updates, 1);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).first, 46013.5);
    QCOMPARE(asked.at(0).second, 0);
    QCOMPARE(thread.clientPauseMSecs(0), 1234);
    // Without the function the pause is the interval again.
    thread.setClientPause(0, {});
    thread.pause();
    thread.resume();
    QTRY_COMPARE(updates, 2);
    QCOMPARE(thread.clientPauseMSecs(0), 7);
    QCOMPARE(asked.size(), 1);
    thread.pause();
}

void TestTimeFormat::pauseFollowsTheFormat_data()
{
    QTest::addColumn<TimeFormat>("format");
    QTest::addColumn<int>("plain");       // the pause the digits' size asks for
    QTest::addColumn<int>("frame");       // one frame of the screen
    QTest::addColumn<double>("lapAt");    // ms from the start to the last lap, negative: none
    QTest::addColumn<double>("sampleAt"); // ms from the start to the sample
    QTest::addColumn<int>("pause");
    QTest::addColumn<QString>("total");
    const auto H = TimeFormat::Hundredths, T = TimeFormat::Tenths, S = TimeFormat::Seconds, M = TimeFormat::Milliseconds;
    QTest::newRow("hundredths, small digits") << H << 10 << 4 << -1.0 << 1700.0 << 10 << u"00:00:01.70"_s;
    QTest::newRow("hundredths, large digits") << H << 60 << 4 << -1.0 << 1737.0 << 60 << u"00:00:01.73"_s;
    QTest::newRow("hundredths in a row") << H << 100 << 4 << -1.0 << 1737.0 << 100 << u"00:00:01.73"_s;
    QTest::newRow("tenths") << T << 10 << 4 << -1.0 << 1734.0 << 67 << u"00:00:01.7"_s;
    QTest::newRow("seconds") << S << 10 << 4 << -1.0 << 1700.0 << 301 << u"00:00:01"_s;
    QTest::newRow("seconds, large digits") << S << 60 << 4 << -1.0 << 1700.0 << 301 << u"00:00:01"_s;
    QTest::newRow("seconds in a row") << S << 100 << 4 << -1.0 << 1700.0 << 301 << u"00:00:01"_s;
    // The lap label's second changes at its own moments: the earlier change is waited for.
    QTest::newRow("seconds, the total's change first") << S << 10 << 4 << 1450.0 << 1700.0 << 301 << u"00:00:01"_s;
    QTest::newRow("seconds, the lap's change first") << S << 10 << 4 << 1950.0 << 2100.0 << 851 << u"00:00:02"_s;
    QTest::newRow("tenths, the lap's change first") << T << 10 << 4 << 1950.0 << 2120.0 << 31 << u"00:00:02.1"_s;
    QTest::newRow("milliseconds at 60 Hz") << M << 60 << 16 << -1.0 << 1700.0 << 16 << u"00:00:01.700"_s;
    QTest::newRow("milliseconds at 240 Hz") << M << 10 << 4 << -1.0 << 1737.0 << 4 << u"00:00:01.737"_s;
}

void TestTimeFormat::pauseFollowsTheFormat()
{
    QFETCH(TimeFormat, format);
    QFETCH(int, plain);
    QFETCH(int, frame);
    QFETCH(double, lapAt);
    QFETCH(double, sampleAt);
    QFETCH(int, pause);
    QFETCH(QString, total);
    const DateTime t0 = 46013.5;
    ManualClock clock(t0);
    ClockScope scope(&clock);
    StopwatchSession s;
    s.setRefreshInterval(plain);
    s.setFramePause(frame);
    s.setTimeFormat(format);
    s.start();
    if (lapAt >= 0) {
        clock.set(t0 + msecs(lapAt));
        s.lap();
    }
    clock.set(t0 + msecs(sampleAt));
    QVERIFY(nextUpdate(s));
    QCOMPARE(s.shownTotalText(), total);
    QCOMPARE(pauseTaken(s), pause);
    // The results keep hundredths whatever the display shows.
    QCOMPARE(s.totalText(), formatTimeTextMSecs(qint64(sampleAt), TimeFormat::Hundredths, u':'));
    s.stop();
}

// With whole seconds the refresh samples once per shown second, at the first millisecond of the
// new second: the clock is moved by exactly the pause the refresh took, as a timer that fires on
// time finds it, and every sample shows the next second, title and tick included.
void TestTimeFormat::wholeSecondsChangeAtTheSampleAfterTheBoundary()
{
    const DateTime t0 = 46013.5;
    ManualClock clock(t0);
    ClockScope scope(&clock);
    StopwatchSession s;
    s.setTimeFormat(TimeFormat::Seconds);
    QSignalSpy seconds(&s, &StopwatchSession::secondChanged);
    QSignalSpy titles(&s, &StopwatchSession::titleChanged);
    QStringList shown;
    connect(&s, &StopwatchSession::displayChanged, &s, [&shown](const QString &total) { shown << total; });
    s.start();
    clock.set(t0 + msecs(1700));
    QVERIFY(nextUpdate(s));
    QCOMPARE(shown.last(), u"00:00:01"_s);
    double at = 1700;
    for (int second = 2; second <= 4; ++second) {
        const int pause = pauseTaken(s);
        at += pause;
        QCOMPARE(at, second * 1000.0 + 1); // a millisecond into the new second
        clock.set(t0 + msecs(at));
        QElapsedTimer waited;
        waited.start();
        const qsizetype before = shown.size();
        QVERIFY(nextUpdate(s));
        // The refresh never samples before its pause is over, so no sample is spent on the old second.
        QVERIFY2(waited.elapsed() >= pause - 10, qPrintable(QString::number(waited.elapsed())));
        QCOMPARE(shown.size(), before + 1);
        QCOMPARE(shown.last(), u"00:00:0%1"_s.arg(second));
        QCOMPARE(titles.last().at(0).toString(), u"00:00:0%1 - Lapsmith"_s.arg(second));
    }
    QCOMPARE(seconds.size(), 4);
    s.stop();
}

// On a clock that runs, each sample with whole seconds is set for the first millisecond after the
// next change of the shown second of the total or of the lap, whichever comes first, and is never
// taken before that: each digit changes with the first sample of its second, also after a resume
// in the middle of a second and after a lap. (How late a busy machine wakes the program is
// measured by bench/timeformat_cpu.sh, not here.)
void TestTimeFormat::wholeSecondsOnTheRealClock()
{
    const DateTime t0 = 46013.5;
    RunningClock clock(t0);
    ClockScope scope(&clock);
    StopwatchSession s;
    s.setTimeFormat(TimeFormat::Seconds);
    struct Sample
    {
        qint64 total = -1; // -1: the run stopped here
        qint64 lap = 0;
        int pause = 0;
        QString shown;
    };
    QList<Sample> samples;
    connect(&s, &StopwatchSession::displayChanged, &s, [&](const QString &total, const QString &, bool fromRefresh) {
        if (!fromRefresh)
            return; // a command's display
        // The refresh chose its next pause before this update ran.
        const DateTime now = s.currentTime();
        samples.append({timeOfDayMSecs(now - s.stopwatch().startTime()),
                        timeOfDayMSecs(now - s.stopwatch().startTimeLap()), pauseTaken(s), total});
    });
    connect(&s, &StopwatchSession::runningChanged, &s, [&](bool running) {
        if (!running)
            samples.append(Sample{});
    });
    s.start();
    QElapsedTimer run;
    run.start();
    int step = 0;
    while (run.elapsed() < 3600) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Stopped and resumed in the middle of a second, and a lap half-way through another, so
        // that neither the total's nor the lap's seconds change where the run began.
        if (step == 0 && run.elapsed() > 650) {
            s.stop();
            ++step;
        } else if (step == 1 && run.elapsed() > 900) {
            s.start();
            ++step;
        } else if (step == 2 && run.elapsed() > 1800) {
            s.lap();
            ++step;
        }
    }
    s.stop();
    QCOMPARE(step, 3);
    int refreshes = 0;
    const auto nextChange = [](qint64 t) { return (t / 1000 + 1) * 1000; };
    for (qsizetype i = 0; i + 1 < samples.size(); ++i) {
        const Sample &a = samples.at(i);
        const Sample &b = samples.at(i + 1);
        if (a.total < 0)
            continue;
        ++refreshes;
        QCOMPARE(a.shown, formatTimeTextMSecs(a.total, TimeFormat::Seconds, u':'));
        // Due a millisecond after the first change of either label, in the total's milliseconds.
        const qint64 first = qMin(nextChange(a.total), a.total - a.lap + nextChange(a.lap));
        const qint64 due = a.total + a.pause;
        QVERIFY2(due == first + 1,
                 qPrintable(u"sample at %1 (lap %2) waits %3 ms; the next change is at %4"_s.arg(a.total).arg(a.lap).arg(a.pause).arg(first)));
        // Never taken early: the next sample already shows the second it waited for.
        if (b.total >= 0)
            QVERIFY2(b.total >= due - 1, qPrintable(u"sample at %1 after one at %2 waiting %3"_s.arg(b.total).arg(a.total).arg(a.pause)));
    }
    // About two samples a second (the total's and the lap's changes), not a hundred.
    QVERIFY2(refreshes >= 4 && refreshes <= 12, qPrintable(QString::number(refreshes)));
}

void TestTimeFormat::changeWhileRunningTakesEffectAtOnce()
{
    const DateTime t0 = 46013.5;
    ManualClock clock(t0);
    ClockScope scope(&clock);
    StopwatchSession s;
    s.setTimeFormat(TimeFormat::Seconds);
    s.start();
    clock.set(t0 + msecs(1234));
    QVERIFY(nextUpdate(s));
    QCOMPARE(pauseTaken(s), 767);
    QStringList shown;
    connect(&s, &StopwatchSession::displayChanged, &s, [&shown](const QString &total) { shown << total; });
    // The shown sample in the new format at once, without waiting for the refresh.
    s.setTimeFormat(TimeFormat::Milliseconds);
    QCOMPARE(shown, QStringList{u"00:00:01.234"_s});
    QCOMPARE(s.shownLapText(), u"00:00:01.234"_s);
    // And the next sample is due now, not when the whole second's pause would have ended.
    clock.set(t0 + msecs(1240));
    const quint64 updates = s.refreshThread()->clientUpdateCount(s.refreshClient());
    s.refreshThread()->servePendingUpdate();
    QCOMPARE(s.refreshThread()->clientUpdateCount(s.refreshClient()), updates + 1);
    QCOMPARE(s.shownTotalText(), u"00:00:01.240"_s);
    QCOMPARE(pauseTaken(s), 4);
    // Back to whole seconds: the pause after the next sample is the second's again.
    s.setTimeFormat(TimeFormat::Seconds);
    clock.set(t0 + msecs(1500));
    s.refreshThread()->servePendingUpdate();
    QCOMPARE(s.shownTotalText(), u"00:00:01"_s);
    QCOMPARE(pauseTaken(s), 501);
    // Stopped, a change shows the frozen time in the new format and samples nothing.
    s.stop();
    const quint64 stopped = s.refreshThread()->clientUpdateCount(s.refreshClient());
    s.setTimeFormat(TimeFormat::Tenths);
    QCOMPARE(s.shownTotalText(), u"00:00:01.5"_s);
    s.refreshThread()->servePendingUpdate();
    QTest::qWait(20);
    QCOMPARE(s.refreshThread()->clientUpdateCount(s.refreshClient()), stopped);
    QVERIFY(s.refreshThread()->isClientPaused(s.refreshClient()));
}

void TestTimeFormat::stopKeepsTheTimeUpToTheStop_data()
{
    QTest::addColumn<TimeFormat>("format");
    QTest::addColumn<qint64>("frozen"); // the total the stop keeps, ms
    QTest::addColumn<QString>("shown");
    // Hundredths freeze at the last sample shown, at most one short pause old, as they always did.
    QTest::newRow("hundredths") << TimeFormat::Hundredths << qint64(1700) << u"00:00:01.70"_s;
    // The others wait up to a second between samples: the stop reads the clock itself.
    QTest::newRow("tenths") << TimeFormat::Tenths << qint64(2350) << u"00:00:02.3"_s;
    QTest::newRow("seconds") << TimeFormat::Seconds << qint64(2350) << u"00:00:02"_s;
    QTest::newRow("milliseconds") << TimeFormat::Milliseconds << qint64(2350) << u"00:00:02.350"_s;
}

void TestTimeFormat::stopKeepsTheTimeUpToTheStop()
{
    QFETCH(TimeFormat, format);
    QFETCH(qint64, frozen);
    QFETCH(QString, shown);
    const DateTime t0 = 46013.5;
    ManualClock clock(t0);
    ClockScope scope(&clock);
    StopwatchSession s;
    s.setTimeFormat(format);
    s.start();
    clock.set(t0 + msecs(1200));
    s.lap();
    clock.set(t0 + msecs(1700));
    QVERIFY(nextUpdate(s));
    // Stopped 650 ms after the last sample, before the refresh samples again.
    clock.set(t0 + msecs(2350));
    s.stop();
    QCOMPARE(timeOfDayMSecs(s.stopwatch().elapsed()), frozen);
    QCOMPARE(s.shownTotalText(), shown);
    QCOMPARE(s.totalText(), formatTimeTextMSecs(frozen, TimeFormat::Hundredths, u':'));
    QCOMPARE(s.lapText(), formatTimeTextMSecs(frozen - 1200, TimeFormat::Hundredths, u':'));
    // The stored state freezes there too, and stays.
    QCOMPARE(timeOfDayMSecs(s.snapshot().stopTime - s.snapshot().startTime), frozen);
    clock.set(t0 + msecs(5000));
    QTest::qWait(30);
    QCOMPARE(timeOfDayMSecs(s.stopwatch().elapsed()), frozen);
    QCOMPARE(s.laps().size(), 1);
    QCOMPARE(timeOfDayMSecs(s.laps().at(0)), 1200);
}

// Every stopwatch of a set, those added later too, and the lap models of their sessions.
void TestTimeFormat::setAndModelFollowTheFormat()
{
    const DateTime t0 = 46013.5;
    ManualClock clock(t0);
    ClockScope scope(&clock);
    StopwatchSet set;
    StopwatchSession *first = set.session(0);
    LapModel model(first);
    first->start();
    clock.set(t0 + msecs(2345));
    first->lap();
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    set.setTimeFormat(TimeFormat::Tenths);
    QCOMPARE(first->timeFormat(), TimeFormat::Tenths);
    QCOMPARE(model.timeFormat(), TimeFormat::Tenths);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(model.cellText(0, LapModel::TotalColumn), u"00:00:02.3"_s);
    QCOMPARE(model.data(model.index(0, LapModel::TotalColumn), LapModel::MSecsRole).toLongLong(), 2345);
    StopwatchSession *added = set.add();
    QCOMPARE(added->timeFormat(), TimeFormat::Tenths);
    QCOMPARE(added->shownTotalText(), u"00:00:00.0"_s);
    set.setFramePause(16);
    QCOMPARE(added->framePause(), 16);
    QCOMPARE(first->framePause(), 16);
    // A model given a format of its own.
    model.setTimeFormat(TimeFormat::Milliseconds);
    QCOMPARE(model.cellText(0, LapModel::LapTimeColumn), u"00:00:02.345"_s);
    first->stop();
}

void TestTimeFormat::storedOption_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<TimeFormat>("read");
    QTest::newRow("missing") << QByteArray() << TimeFormat::Hundredths;
    QTest::newRow("hundredths") << QByteArray("TimeFormat=hundredths") << TimeFormat::Hundredths;
    QTest::newRow("tenths") << QByteArray("TimeFormat=tenths") << TimeFormat::Tenths;
    QTest::newRow("seconds") << QByteArray("TimeFormat=seconds") << TimeFormat::Seconds;
    QTest::newRow("milliseconds") << QByteArray("TimeFormat=milliseconds") << TimeFormat::Milliseconds;
    QTest::newRow("letter case") << QByteArray("TimeFormat=Seconds") << TimeFormat::Seconds;
    QTest::newRow("blanks around") << QByteArray("TimeFormat= tenths ") << TimeFormat::Tenths;
    QTest::newRow("unknown word") << QByteArray("TimeFormat=minutes") << TimeFormat::Hundredths;
    QTest::newRow("a number") << QByteArray("TimeFormat=1") << TimeFormat::Hundredths;
    QTest::newRow("empty") << QByteArray("TimeFormat=") << TimeFormat::Hundredths;
    QTest::newRow("a longer word") << QByteArray("TimeFormat=secondsx") << TimeFormat::Hundredths;
    QTest::newRow("binary") << QByteArray("TimeFormat=\x01\xff\xfe") << TimeFormat::Hundredths;
}

void TestTimeFormat::storedOption()
{
    QFETCH(QByteArray, line);
    QFETCH(TimeFormat, read);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Data.ini"_s);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\xef\xbb\xbf[Main]\r\nStayOnTop=1\r\n" + (line.isEmpty() ? QByteArray() : line + "\r\n"));
    }
    AppIni store;
    QVERIFY(store.setIniFileName(path));
    QCOMPARE(readTimeFormatSetting(store), read);
    // Each format written is read back as itself, as its word, in the one key.
    for (const TimeFormat f : {TimeFormat::Seconds, TimeFormat::Milliseconds, TimeFormat::Tenths, TimeFormat::Hundredths}) {
        QVERIFY(writeTimeFormatSetting(store, f));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY2(bytes.contains("\r\nTimeFormat=" + timeFormatName(f).toLatin1() + "\r\n"), bytes.constData());
        QCOMPARE(bytes.count("TimeFormat="), 1);
        QVERIFY(bytes.contains("StayOnTop=1")); // the other options stay
        AppIni again;
        QVERIFY(again.setIniFileName(path));
        QCOMPARE(readTimeFormatSetting(again), f);
    }
}

QTEST_GUILESS_MAIN(TestTimeFormat)
#include "tst_timeformat.moc"

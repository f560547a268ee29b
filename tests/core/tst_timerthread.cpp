#include "common/DateTime.h"
#include "stopwatch/Stopwatch.h"
#include "stopwatch/TimeText.h"
#include "stopwatch/TimerThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <functional>
#include <thread>

using namespace Qt::StringLiterals;

class TestTimerThread : public QObject
{
    Q_OBJECT

private slots:
    void createdPausedSamplesNothing();
    void runsUpdatesOnThisThreadOneAtATime();
    void pauseServesThePendingUpdateAndFreezesTheSample();
    void pauseAndResumeRepeatedly();
    void destructionWhileRunningWaitsForTheLoop();
    void delayWithMessagesKeepsUpdatesGoing();
    void sampleAndLapTakenTogether_data();
    void sampleAndLapTakenTogether();
    void clientsShareRoundsAndEachRoundEndsOnce_data();
    void clientsShareRoundsAndEachRoundEndsOnce();
};

namespace {

// A clock that moves on by a millisecond at every reading and counts the readings; the refresh
// loop is its only reader, so the count is the number of samples taken.
class CountingClock : public Clock
{
public:
    DateTime now() const override { return 46000.5 + double(++m_reads) / MSecsPerDay; }
    int reads() const { return m_reads.load(); }

private:
    mutable std::atomic<int> m_reads{0};
};

// Installs a test clock for the life of the object.
struct ClockScope
{
    explicit ClockScope(Clock *clock) { Clock::setInstance(clock); }
    ~ClockScope() { Clock::setInstance(nullptr); }
    ClockScope(const ClockScope &) = delete;
    ClockScope &operator=(const ClockScope &) = delete;
};

// A clock that runs an action inside its first reading, after the value is read: what the action
// stores lands between the reading and what the reader does with it.
class ActionClock : public Clock
{
public:
    explicit ActionClock(DateTime value) : m_value(value) {}
    std::function<void()> duringFirstReading;

    DateTime now() const override
    {
        const DateTime value = m_value;
        if (duringFirstReading && !m_done) {
            m_done = true;
            duringFirstReading();
        }
        return value;
    }

private:
    const DateTime m_value;
    mutable bool m_done = false;
};

// Runs the event loop until done() holds, for at most a generous deadline.
template<typename Done>
bool processEventsUntil(Done done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.hasExpired(30000))
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

struct Fixture
{
    std::atomic<DateTime> current{0};
    std::atomic<int> interval{10};
    int updates = 0;
    DateTime lastSeen = -1;
    bool wrongThread = false;
    std::unique_ptr<TimerThread> thread;

    Fixture()
    {
        thread = std::make_unique<TimerThread>(current, interval, [this] {
            ++updates;
            lastSeen = current.load();
            wrongThread = wrongThread || QThread::currentThread() != QCoreApplication::instance()->thread();
        });
    }
};

} // namespace

void TestTimerThread::createdPausedSamplesNothing()
{
    Fixture f;
    QTest::qWait(50);
    QCOMPARE(f.updates, 0);
    QCOMPARE(f.current.load(), 0.0);
    QVERIFY(f.thread->isPaused());
}

void TestTimerThread::runsUpdatesOnThisThreadOneAtATime()
{
    {
        Fixture f;
        f.thread->resume();
        QTRY_VERIFY(f.updates >= 5);
        QVERIFY(!f.wrongThread);
        QVERIFY(f.current.load() > 40000); // a real clock value
        f.thread->pause();
    }

    // One update per sample: the loop never samples again before its update ran, and every
    // sample it takes is shown. The clock counts the samples; the update sees each one.
    CountingClock clock;
    ClockScope scope(&clock);
    std::atomic<int> interval{0};
    std::atomic<DateTime> current{0};
    QList<DateTime> seen;
    bool sampledDuringUpdate = false;
    TimerThread thread(current, interval, [&] {
        const int reads = clock.reads();
        seen.append(current.load());
        if (seen.size() % 8 == 0) // give a loop that does not wait time to sample again
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        sampledDuringUpdate = sampledDuringUpdate || clock.reads() != reads;
    });
    thread.resume();
    QTRY_VERIFY(seen.size() >= 40);
    thread.pause();
    QVERIFY(!sampledDuringUpdate);
    QCOMPARE(seen.size(), clock.reads());
    QCOMPARE(thread.updateCount(), quint64(clock.reads()));
    for (qsizetype i = 0; i < seen.size(); ++i)
        QCOMPARE(qRound64((seen.at(i) - 46000.5) * MSecsPerDay), qint64(i + 1));
}

void TestTimerThread::pauseServesThePendingUpdateAndFreezesTheSample()
{
    Fixture f;
    f.interval = 0;
    f.thread->resume();
    QTRY_VERIFY(f.updates >= 3);
    // Pausing without returning to the event loop: the update the loop waits for runs inside
    // the pause, so what was shown last is the sample that stays.
    f.thread->pause();
    const DateTime frozen = f.current.load();
    QCOMPARE(f.lastSeen, frozen);
    const int updates = f.updates;
    QTest::qWait(60);
    QCOMPARE(f.current.load(), frozen);
    QCOMPARE(f.updates, updates);
}

void TestTimerThread::pauseAndResumeRepeatedly()
{
    // Every sample differs from the one before, so an unshown last sample cannot pass for the
    // shown one.
    CountingClock clock;
    ClockScope scope(&clock);
    Fixture f;
    f.interval = 1;
    for (int i = 0; i < 200; ++i) {
        const int updates = f.updates;
        f.thread->resume();
        // Every third round waits for an update through the event loop; the others pause at
        // once, whether or not the loop got to sample.
        if (i % 3 == 0)
            QVERIFY(processEventsUntil([&] { return f.updates > updates; }));
        f.thread->pause();
        // What is shown is the sample that stays frozen.
        QCOMPARE(f.lastSeen, f.current.load());
        QCOMPARE(f.updates, clock.reads());
    }
    QVERIFY(f.updates >= 67);
}

void TestTimerThread::destructionWhileRunningWaitsForTheLoop()
{
    for (int i = 0; i < 20; ++i) {
        Fixture f;
        f.interval = 0;
        f.thread->resume();
        std::this_thread::sleep_for(std::chrono::milliseconds(i % 4));
        f.thread.reset(); // must not hang, and no update may run afterwards
        const int updates = f.updates;
        QCoreApplication::processEvents();
        QCOMPARE(f.updates, updates);
    }
}

void TestTimerThread::delayWithMessagesKeepsUpdatesGoing()
{
    Fixture f;
    f.interval = 1;
    f.thread->resume();
    delayWithMessages(60, f.thread.get());
    QVERIFY(f.updates >= 2);
    f.thread->pause();
}

void TestTimerThread::sampleAndLapTakenTogether_data()
{
    QTest::addColumn<bool>("lapDuringSample"); // the lap comes between the refresh's reading and its store
    QTest::addColumn<double>("sampleSeconds"); // the loop's reading, from the start
    QTest::addColumn<double>("frozenSeconds"); // the time that stays on the stop
    QTest::addColumn<QString>("lapText");      // the lap time shown once the loop's update ran
    QTest::addColumn<QString>("totalText");

    // The lap's reading (2 s) is newer than the loop's (1 s): it stays, the lap shows zero and the
    // total never falls below the lap's split.
    QTest::newRow("lap while the loop samples") << true << 1.0 << 2.0 << u"00:00:00.00"_s << u"00:00:02.00"_s;
    // A sample read after the lap is newer and is shown.
    QTest::newRow("sample after the lap") << false << 3.0 << 3.0 << u"00:00:01.00"_s << u"00:00:03.00"_s;
    // The wall clock was set back after the lap: the reading is still the newest and is shown.
    QTest::newRow("clock set back after the lap") << false << 1.0 << 1.0 << u"00:00:01.00"_s << u"00:00:01.00"_s;
}

void TestTimerThread::sampleAndLapTakenTogether()
{
    QFETCH(bool, lapDuringSample);
    QFETCH(double, sampleSeconds);
    QFETCH(double, frozenSeconds);
    QFETCH(QString, lapText);
    QFETCH(QString, totalText);

    const DateTime t0 = 46000.25;
    const auto at = [t0](double seconds) { return t0 + seconds * 1000.0 / MSecsPerDay; };
    ActionClock clock(at(sampleSeconds));
    ClockScope scope(&clock);

    Stopwatch w;
    w.start(t0);
    std::atomic<int> interval{0};
    QString shownLap;
    QString shownTotal;
    TimerThread *refresh = nullptr;
    TimerThread thread(w.clockSample(), interval, [&] {
        shownLap = formatTimeText(w.lapElapsed(), u':');
        shownTotal = formatTimeText(w.elapsed(), u':');
        refresh->pause(); // one sample only: the stop comes right after it
    });
    refresh = &thread;
    if (lapDuringSample)
        clock.duringFirstReading = [&] { w.lap(at(2)); };
    else
        w.lap(at(2));
    thread.resume();
    QVERIFY(processEventsUntil([&] { return thread.updateCount() > 0; }));
    QCOMPARE(thread.sampleCount(), quint64(1));
    w.stop();

    QCOMPARE(w.stopTime(), at(frozenSeconds));
    QCOMPARE(shownLap, lapText);
    QCOMPARE(shownTotal, totalText);
    QCOMPARE(w.laps().size(), 1);
    QCOMPARE(formatTimeText(w.laps().at(0), u':'), u"00:00:02.00"_s);
}

void TestTimerThread::clientsShareRoundsAndEachRoundEndsOnce_data()
{
    QTest::addColumn<int>("fastMs");
    QTest::addColumn<int>("slowMs");
    QTest::addColumn<int>("slowStartsLaterMs");
    QTest::newRow("a row beside the 10 ms digits") << 10 << 100 << 3;
    QTest::newRow("due just before the next frame") << 10 << 100 << 8;
    QTest::newRow("a row beside the 40 ms digits") << 40 << 100 << 5;
    QTest::newRow("a row beside the 60 ms digits") << 60 << 100 << 25;
}

// Clients with different pauses share their wake-ups: a slow client started between two frames
// of a fast one is sampled with the fast one from then on (a little early or, when its pause is
// no multiple of the other's, a little late), so that there are no more rounds than the fast
// client's samples. The round's end runs once per round, after all its updates.
void TestTimerThread::clientsShareRoundsAndEachRoundEndsOnce()
{
    QFETCH(int, fastMs);
    QFETCH(int, slowMs);
    QFETCH(int, slowStartsLaterMs);
    TimerThread thread;
    std::atomic<DateTime> fastTime{0};
    std::atomic<DateTime> slowTime{0};
    std::atomic<int> fastPause{fastMs};
    std::atomic<int> slowPause{slowMs};
    int pendingUpdates = 0;
    int emptyEnds = 0;
    int ends = 0;
    const int fast = thread.addClient(fastTime, fastPause, [&] { ++pendingUpdates; });
    const int slow = thread.addClient(slowTime, slowPause, [&] { ++pendingUpdates; });
    thread.setRoundEnd([&] {
        ++ends;
        emptyEnds += pendingUpdates == 0 ? 1 : 0;
        pendingUpdates = 0;
    });
    thread.resumeClient(fast);
    QVERIFY(processEventsUntil([&] { return thread.clientUpdateCount(fast) >= 2; }));
    QTest::qWait(slowStartsLaterMs);
    thread.resumeClient(slow);
    QVERIFY(processEventsUntil([&] { return thread.clientUpdateCount(slow) >= 6; }));
    thread.pauseClient(fast);
    thread.pauseClient(slow);
    const quint64 fastSamples = thread.clientUpdateCount(fast);
    // The slow client's first sample (at once when it starts) may take a round of its own.
    QVERIFY2(thread.sampleCount() <= fastSamples + 1,
             qPrintable(u"%1 rounds for %2 fast and %3 slow samples"_s.arg(thread.sampleCount()).arg(fastSamples)
                            .arg(thread.clientUpdateCount(slow))));
    QCOMPARE(quint64(ends), thread.sampleCount());
    QCOMPARE(emptyEnds, 0);
    QCOMPARE(pendingUpdates, 0);
}

QTEST_GUILESS_MAIN(TestTimerThread)
#include "tst_timerthread.moc"

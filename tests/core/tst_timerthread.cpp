#include "stopwatch/DateTime.h"
#include "stopwatch/TimerThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <thread>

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
};

namespace {

struct Fixture
{
    std::atomic<TDateTime> current{0};
    std::atomic<int> interval{10};
    int updates = 0;
    TDateTime lastSeen = -1;
    bool wrongThread = false;
    std::unique_ptr<TTimerThread> thread;

    Fixture()
    {
        thread = std::make_unique<TTimerThread>(current, interval, [this] {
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
    Fixture f;
    f.thread->resume();
    QTRY_VERIFY(f.updates >= 5);
    QVERIFY(!f.wrongThread);
    QVERIFY(f.current.load() > 40000); // a real clock value
    f.thread->pause();
    // One update per sample: the loop never samples again before its update ran.
    QCOMPARE(quint64(f.updates), f.thread->updateCount());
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
    const TDateTime frozen = f.current.load();
    QCOMPARE(f.lastSeen, frozen);
    const int updates = f.updates;
    QTest::qWait(60);
    QCOMPARE(f.current.load(), frozen);
    QCOMPARE(f.updates, updates);
}

void TestTimerThread::pauseAndResumeRepeatedly()
{
    Fixture f;
    f.interval = 1;
    for (int i = 0; i < 200; ++i) {
        f.thread->resume();
        if (i % 3 == 0)
            QCoreApplication::processEvents();
        f.thread->pause();
        QCOMPARE(f.lastSeen, f.lastSeen < 0 ? -1.0 : f.current.load());
    }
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
    DelayWithMessages(60, f.thread.get());
    QVERIFY(f.updates >= 2);
    f.thread->pause();
}

QTEST_GUILESS_MAIN(TestTimerThread)
#include "tst_timerthread.moc"

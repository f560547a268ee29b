#include "common/ThreadRelay.h"

#include <QCoreApplication>
#include <QObject>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Counts the events of the program's own types that the loop hands out.
class OwnEventCounter : public QObject
{
public:
    OwnEventCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~OwnEventCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() >= QEvent::User)
            ++count;
        return false;
    }
};

} // namespace

class TestThreadRelay : public QObject
{
    Q_OBJECT

private slots:
    void callsRunOnTheRelaysThreadInOrder();
    void oneWakeUpForManyCalls();
    void receiverGoneFirstDropsTheCalls();
    void senderOutlivesTheRelay();
};

// Four threads post 2,000 calls each: all run, on this thread, each thread's in the order posted.
void TestThreadRelay::callsRunOnTheRelaysThreadInOrder()
{
    ThreadRelay relay;
    constexpr int Threads = 4;
    constexpr int Calls = 2000;
    std::vector<std::vector<int>> seen(Threads);
    std::atomic<bool> wrongThread{false};
    QThread *const home = QThread::currentThread();
    std::vector<std::thread> posters;
    for (int t = 0; t < Threads; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < Calls; ++i) {
                relay.post([&, t, i] {
                    if (QThread::currentThread() != home)
                        wrongThread = true;
                    seen[size_t(t)].push_back(i);
                });
            }
        });
    }
    for (auto &poster : posters)
        poster.join();
    QTRY_VERIFY_WITH_TIMEOUT(seen[0].size() + seen[1].size() + seen[2].size() + seen[3].size()
                                 == size_t(Threads * Calls), 5000);
    QVERIFY(!wrongThread);
    for (const auto &calls : seen) {
        QCOMPARE(calls.size(), size_t(Calls));
        for (int i = 0; i < Calls; ++i)
            QCOMPARE(calls[size_t(i)], i);
    }
}

// However many calls come before the loop runs, one event is on its way: one pass of the posted
// events runs them all, and the relay is ready for the next at once.
void TestThreadRelay::oneWakeUpForManyCalls()
{
    ThreadRelay relay;
    int runs = 0;
    std::thread poster([&] {
        for (int i = 0; i < 500; ++i)
            relay.post([&runs] { ++runs; });
    });
    poster.join();
    OwnEventCounter events;
    QCoreApplication::sendPostedEvents();
    QCOMPARE(runs, 500);
    QCOMPARE(events.count, 1);
    relay.post([&runs] { ++runs; });
    QCoreApplication::sendPostedEvents();
    QCOMPARE(runs, 501);
    QCOMPARE(events.count, 2);
    // deliverPending runs what is queued without waiting for the event.
    relay.post([&runs] { ++runs; });
    relay.deliverPending();
    QCOMPARE(runs, 502);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(runs, 502);
}

void TestThreadRelay::receiverGoneFirstDropsTheCalls()
{
    auto receiver = std::make_unique<QObject>();
    ThreadRelay relay(receiver.get());
    int runs = 0;
    relay.post([&runs] { ++runs; });
    receiver.reset();
    std::thread poster([&] { relay.post([&runs] { ++runs; }); });
    poster.join();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(runs, 0);
}

void TestThreadRelay::senderOutlivesTheRelay()
{
    int runs = 0;
    std::optional<ThreadRelay::Sender> sender;
    {
        ThreadRelay relay;
        sender = relay.sender();
        (*sender)([&runs] { ++runs; });
        QCoreApplication::sendPostedEvents();
        QCOMPARE(runs, 1);
        (*sender)([&runs] { ++runs; }); // pending when the relay goes: dropped
    }
    std::thread poster([&] { (*sender)([&runs] { ++runs; }); });
    poster.join();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(runs, 1);
}

QTEST_GUILESS_MAIN(TestThreadRelay)
#include "tst_threadrelay.moc"

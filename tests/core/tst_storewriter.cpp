// The store's writer: once it runs, a write on the thread that started it only puts the value in
// memory, and the writer's own thread makes Data.ini from a snapshot of everything recorded and
// writes it. The table drives options (written the moment they change), placements (a batch) and
// state saves (a worker that waits for its outcome) against a disk that can be held in the middle
// of a write or be full, and checks the file against a store that made the same writes one after
// another on the calling thread, as the program did before: byte for byte the same, so no value
// lost to an older one and the state's and the options' values never to each other.

#include "common/AtomicFile.h"
#include "settings/AppIniClass.h"
#include "stopwatch/StatePersistence.h"
#include "stopwatch/StateSaver.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Writes the real file through the program's atomic write, notes the thread of each write, and
// can hold a write at its start (a slow disk) or fail it (a full one).
class Disk
{
public:
    AppIni::FileWriter writer()
    {
        return [this](const QString &fileName, const QByteArray &bytes, QString *error) {
            std::unique_lock lock(m_mutex);
            ++m_entered;
            m_threads.append(std::this_thread::get_id());
            m_changed.notify_all();
            m_changed.wait_for(lock, 5s, [this] { return !m_held; }); // never for ever, whatever goes wrong
            if (m_full) {
                *error = u"Cannot save \"%1\": No space left on device"_s.arg(fileName);
                return false;
            }
            lock.unlock();
            return writeFileAtomically(fileName, bytes, error);
        };
    }
    void hold(bool held)
    {
        const std::lock_guard lock(m_mutex);
        m_held = held;
        m_changed.notify_all();
    }
    void fill(bool full)
    {
        const std::lock_guard lock(m_mutex);
        m_full = full;
    }
    bool waitEntered(int writes)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 10s, [&] { return m_entered >= writes; });
    }
    QList<std::thread::id> threads()
    {
        const std::lock_guard lock(m_mutex);
        return m_threads;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_full = false;
    int m_entered = 0;
    QList<std::thread::id> m_threads;
};

// The outcomes told by the writer and by the state saver, each in its order.
class Outcomes
{
public:
    void store(bool written, bool report)
    {
        const std::lock_guard lock(m_mutex);
        m_store.append(written ? u"written"_s : report ? u"failed, shown"_s : u"failed"_s);
    }
    void state(bool written, const QString &error)
    {
        const std::lock_guard lock(m_mutex);
        m_state.append(written ? u"written"_s : error.contains(u"No space left"_s) ? u"failed"_s : u"failed: "_s + error);
    }
    QStringList storeOutcomes()
    {
        const std::lock_guard lock(m_mutex);
        return m_store;
    }
    QStringList stateOutcomes()
    {
        const std::lock_guard lock(m_mutex);
        return m_state;
    }

private:
    std::mutex m_mutex;
    QStringList m_store;
    QStringList m_state;
};

StoredStopwatch stateOf(int laps)
{
    StoredStopwatch state;
    state.startTime = 46013.25;
    state.startTimeLap = 46013.25 + laps * 0.001;
    state.stopTime = 46013.5;
    state.isClear = false;
    state.isStopped = true;
    for (int i = 1; i <= laps; ++i)
        state.laps.append(46013.25 + i * 0.001 - 46013.25);
    return state;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

} // namespace

class TestStoreWriter : public QObject
{
    Q_OBJECT

private slots:
    void writesKeepTheirOrder_data();
    void writesKeepTheirOrder();
    void theEndWritesWhatIsPending();
};

void TestStoreWriter::writesKeepTheirOrder_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("writes");
    QTest::addColumn<QStringList>("storeOutcomes");
    QTest::addColumn<QStringList>("stateOutcomes");

    // An option written while its write is under way; the state recorded meanwhile goes with the next.
    QTest::newRow("option, then state during its write")
        << QStringList{u"hold"_s, u"option StayOnTop 1"_s, u"entered 1"_s, u"state 2"_s, u"release"_s}
        << 2 << QStringList{u"written"_s, u"written"_s} << QStringList{u"written"_s};
    // The state's write under way: options changed meanwhile are not lost to it.
    QTest::newRow("state, then options during its write")
        << QStringList{u"hold"_s, u"state 3"_s, u"entered 1"_s, u"option StayOnTop 1"_s, u"option LapsHeight 200"_s,
                       u"release"_s}
        << 2 << QStringList{u"written"_s, u"written"_s} << QStringList{u"written"_s};
    // A burst of changes while one write is under way: one more write holds all of them, the last
    // value of each.
    QTest::newRow("burst")
        << QStringList{u"hold"_s,           u"option Language 7"_s, u"entered 1"_s,          u"option Language 9"_s,
                       u"option StayOnTop 1"_s, u"placement TMainFormTop 40"_s, u"option Language 10"_s,
                       u"option StayOnTop 0"_s, u"state 4"_s,            u"option Language 12"_s, u"release"_s}
        << 2 << QStringList{u"written"_s, u"written"_s} << QStringList{u"written"_s};
    // A full disk: an option's failure and a placement's are to be shown, the state's is told to
    // its saver only (once); the next write once there is room holds everything.
    QTest::newRow("failure reported")
        << QStringList{u"fill"_s,  u"option StayOnTop 1"_s, u"wait"_s,   u"placement TMainFormTop 5"_s, u"wait"_s,
                       u"state 5"_s, u"wait"_s, u"room"_s,               u"option MetronomeOn 1"_s}
        << 4 << QStringList{u"failed, shown"_s, u"failed, shown"_s, u"failed"_s, u"written"_s}
        << QStringList{u"failed"_s};
}

void TestStoreWriter::writesKeepTheirOrder()
{
    QFETCH(QStringList, steps);
    QFETCH(int, writes);
    QFETCH(QStringList, storeOutcomes);
    QFETCH(QStringList, stateOutcomes);

    QTemporaryDir dir;
    const QString path = dir.filePath(u"Data.ini"_s);
    const QString mirrorPath = dir.filePath(u"Mirror.ini"_s);
    Disk disk; // outlives the store, whose end still writes
    Outcomes outcomes;
    // The same writes, one after another on this thread.
    AppIni mirror;
    mirror.setDecimalSeparator(u'.');
    QVERIFY(mirror.setIniFileName(mirrorPath));
    std::thread::id saverThread;
    {
        AppIni store;
        store.setDecimalSeparator(u'.');
        QVERIFY(store.setIniFileName(path));
        store.startWriter();
        QVERIFY(store.writesInBackground());
        store.setOutcomeHandler([&](bool written, const QString &, bool report) { outcomes.store(written, report); });
        store.setFileWriter(disk.writer());
        StateSaver saver(
            [&](const StoredStopwatch &state, QString *error) {
                saverThread = std::this_thread::get_id();
                return writeStoredStopwatch(store, state, error);
            },
            [&](bool written, const QString &error, bool) { outcomes.state(written, error); });

        for (const QString &step : std::as_const(steps)) {
            const QStringList words = step.split(u' ');
            const QString &what = words.at(0);
            if (what == u"hold"_s) {
                disk.hold(true);
            } else if (what == u"release"_s) {
                disk.hold(false);
            } else if (what == u"fill"_s) {
                disk.fill(true);
            } else if (what == u"room"_s) {
                disk.fill(false);
            } else if (what == u"entered"_s) {
                QVERIFY(disk.waitEntered(words.at(1).toInt()));
            } else if (what == u"wait"_s) {
                store.waitForWrites();
            } else if (what == u"option"_s) {
                // Returns with the value in memory, however long the disk takes.
                QVERIFY(store.writeInteger(words.at(1), words.at(2).toInt()));
                QCOMPARE(store.readInteger(words.at(1), -1), words.at(2).toInt());
                mirror.writeInteger(words.at(1), words.at(2).toInt());
            } else if (what == u"placement"_s) {
                AppIni::Batch batch(store);
                store.writeInteger(words.at(1), words.at(2).toInt());
                QVERIFY(batch.commit());
                AppIni::Batch mirrored(mirror);
                mirror.writeInteger(words.at(1), words.at(2).toInt());
                QVERIFY(mirrored.commit());
            } else if (what == u"state"_s) {
                const int laps = words.at(1).toInt();
                saver.submit(stateOf(laps), true);
                // On to the next step once the worker's values are in memory (its write asked for).
                QTRY_COMPARE_WITH_TIMEOUT(store.readInteger(u"LapsCount"_s, -1), laps, 10000);
                QVERIFY(writeStoredStopwatch(mirror, stateOf(laps)));
            } else {
                QFAIL(qPrintable(u"unknown step "_s + step));
            }
        }
        disk.hold(false);
        saver.waitUntilIdle();
        store.waitForWrites();
        QCOMPARE(store.fileWriteCount(), writes);
        QCOMPARE(outcomes.storeOutcomes(), storeOutcomes);
        QCOMPARE(outcomes.stateOutcomes(), stateOutcomes);
    }
    QCOMPARE(fileBytes(path), fileBytes(mirrorPath));
    // Every write ran on one thread: neither this one nor the state saver's.
    const QList<std::thread::id> threads = disk.threads();
    QCOMPARE(threads.size(), writes);
    for (const std::thread::id id : threads) {
        QCOMPARE(id, threads.first());
        QVERIFY(id != std::this_thread::get_id());
        QVERIFY(id != saverThread);
    }
}

// The store's end waits for the writes asked for: the file holds the last value, even when the
// disk is slow.
void TestStoreWriter::theEndWritesWhatIsPending()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Data.ini"_s);
    Disk disk;
    std::thread release;
    {
        AppIni store;
        store.setDecimalSeparator(u'.');
        QVERIFY(store.setIniFileName(path));
        store.startWriter();
        store.setFileWriter(disk.writer());
        disk.hold(true);
        QVERIFY(store.writeInteger(u"Language"_s, 7));
        QVERIFY(disk.waitEntered(1));
        QVERIFY(store.writeInteger(u"Language"_s, 9));
        QVERIFY(store.writeBool(u"StayOnTop"_s, true));
        release = std::thread([&] {
            std::this_thread::sleep_for(200ms);
            disk.hold(false);
        });
    }
    release.join();
    const QByteArray bytes = fileBytes(path);
    QVERIFY2(bytes.contains("Language=9\r\nStayOnTop=1\r\n"), bytes.constData());
}

QTEST_GUILESS_MAIN(TestStoreWriter)
#include "tst_storewriter.moc"

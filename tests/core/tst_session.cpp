#include "export/ResultsText.h"
#include "settings/AppIniClass.h"
#include "common/AtomicFile.h"
#include "common/LapLimit.h"
#include "stopwatch/StateSaver.h"
#include "stopwatch/StopwatchSession.h"
#include "stopwatch/TimeText.h"
#include "stopwatch/TimerThread.h"
#include "tests/ManualClock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <latch>
#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;

// The stopwatch session without any window: commands, display texts, title and stored state.
class TestSession : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void commandsFollowTheStateTable();
    void refreshShowsTheClockAndTicksEachSecond();
    void stopFreezesAtTheLastSampleShown();
    void lapRestartsTheSaveTimer();
    void streamOfCommandsIsSavedByTheDeadline_data();
    void streamOfCommandsIsSavedByTheDeadline();
    void titleComesFromTheModel_data();
    void titleComesFromTheModel();
    void restoreResumesARunningState();
    void loadedResultsGiveAStoppedRun();
    void failedSaveIsReportedOncePerSave();
    void successfulSaveIsToldAfterAFailure();
    void lapAtTheLimitKeepsTheLaps_data();
    void lapAtTheLimitKeepsTheLaps();
    void saveAtShutdownIsOnDisk();
    void instanceThatDoesNotOwnTheStateWritesNothing();
    void saverWritesTheNewestAndKeepsOrder();
    void optionsWrittenWhileTheStateIsSaved();

private:
    QByteArray fileBytes() const
    {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void writeFile(const QByteArray &bytes) const
    {
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    std::unique_ptr<StopwatchSession> makeSession()
    {
        auto session = std::make_unique<StopwatchSession>();
        session->setStore(m_store.get());
        session->setOwnsState(true);
        return session;
    }
    // Lets the refresh thread sample the clock and runs the updates it asks for.
    static void runUpdates(StopwatchSession &s)
    {
        const quint64 before = s.refreshThread()->updateCount();
        QTRY_VERIFY(s.refreshThread()->updateCount() > before + 1);
    }
    static DateTime sec(double s) { return s * 1000.0 / MSecsPerDay; }

    ManualClock m_clock{46013.5};
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AppIni> m_store;
    QString m_path;
};

void TestSession::init()
{
    setTimeSeparator(u':');
    Clock::setInstance(&m_clock);
    m_clock.set(46013.5);
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = m_dir->filePath(u"Data.ini"_s);
    m_store = std::make_unique<AppIni>();
    m_store->setDecimalSeparator(u'.');
    QVERIFY(m_store->setIniFileName(m_path));
}

void TestSession::cleanup()
{
    m_store.reset();
    Clock::setInstance(nullptr);
}

void TestSession::commandsFollowTheStateTable()
{
    auto s = makeSession();
    QSignalSpy running(s.get(), &StopwatchSession::runningChanged);
    QVERIFY(s->isClear());
    s->stop(); // does not apply while stopped
    s->lap();
    QCOMPARE(running.count(), 0);
    QVERIFY(s->laps().isEmpty());

    s->start();
    QVERIFY(s->isRunning());
    QVERIFY(!s->isClear());
    s->start(); // no second start while running
    QCOMPARE(running.count(), 1);
    m_clock.advanceMSecs(1500);
    s->lap();
    m_clock.advanceMSecs(500);
    s->lap();
    QCOMPARE(s->laps().size(), 2);
    QCOMPARE(qRound64(s->laps().at(0) * MSecsPerDay), 1500);
    QCOMPARE(qRound64(s->laps().at(1) * MSecsPerDay), 2000);
    QCOMPARE(s->lapText(), u"00:00:00.00"_s);

    s->stop();
    QVERIFY(!s->isRunning());
    QCOMPARE(running.count(), 2);
    QCOMPARE(running.at(1).at(0).toBool(), false);

    QSignalSpy reset(s.get(), &StopwatchSession::lapsReset);
    s->reset();
    QVERIFY(s->isClear());
    QVERIFY(s->laps().isEmpty());
    QCOMPARE(reset.count(), 1);
    QCOMPARE(s->totalText(), u"00:00:00.00"_s);
    QCOMPARE(s->titleText(), u"Lapsmith"_s);
}

void TestSession::refreshShowsTheClockAndTicksEachSecond()
{
    auto s = makeSession();
    QSignalSpy seconds(s.get(), &StopwatchSession::secondChanged);
    QSignalSpy titles(s.get(), &StopwatchSession::titleChanged);
    s->start();
    runUpdates(*s);
    QCOMPARE(s->totalText(), u"00:00:00.00"_s);
    QCOMPARE(seconds.count(), 0);
    m_clock.advanceMSecs(1250);
    runUpdates(*s);
    QCOMPARE(s->totalText(), u"00:00:01.25"_s);
    QCOMPARE(s->lapText(), u"00:00:01.25"_s);
    QCOMPARE(seconds.count(), 1);
    QCOMPARE(titles.last().at(0).toString(), u"00:00:01 - Lapsmith"_s);
    m_clock.advanceMSecs(300);
    runUpdates(*s);
    QCOMPARE(seconds.count(), 1); // still the same second
    m_clock.advanceMSecs(3000);
    runUpdates(*s);
    QCOMPARE(seconds.count(), 2);
    QCOMPARE(s->totalText(), u"00:00:04.55"_s);
}

// The frozen display and the stored stop time are the last sample shown, not a later clock
// reading: Start resumes exactly from what the user saw.
void TestSession::stopFreezesAtTheLastSampleShown()
{
    auto s = makeSession();
    s->start();
    m_clock.advanceMSecs(2000);
    runUpdates(*s);
    s->setRefreshInterval(100000); // no further sample until the stop
    const quint64 before = s->refreshThread()->updateCount();
    QTRY_VERIFY(s->refreshThread()->updateCount() > before);
    const QString shown = s->totalText();
    QCOMPARE(shown, u"00:00:02.00"_s);
    m_clock.advanceMSecs(700); // the clock moves on past the last sample
    s->stop();
    QCOMPARE(s->totalText(), shown);
    QCOMPARE(formatTimeText(s->stopwatch().stopTime() - s->stopwatch().startTime()), shown);
    m_clock.advanceMSecs(5000);
    s->setRefreshInterval(10);
    s->start();
    runUpdates(*s);
    QCOMPARE(s->totalText(), u"00:00:02.00"_s);
}

void TestSession::lapRestartsTheSaveTimer()
{
    auto s = makeSession();
    s->start();
    QTRY_VERIFY_WITH_TIMEOUT(fileBytes().contains("IsStopped=0\r\n"), 5000);
    QVERIFY(!s->saveTimer()->isActive());
    m_clock.advanceMSecs(1000);
    s->lap();
    QVERIFY(s->saveTimer()->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(fileBytes().contains("LapsCount=1\r\n"), 5000);
    // Deleting a lap schedules no save of its own.
    QVERIFY(!s->saveTimer()->isActive());
    QVERIFY(s->deleteLap(0));
    QVERIFY(!s->saveTimer()->isActive());
}

void TestSession::streamOfCommandsIsSavedByTheDeadline_data()
{
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<int>("longestWaitMs"); // from a change to the write that holds it
    // Faster than one a second: the deadline writes every 2 s while the laps keep coming.
    QTest::newRow("18 ms apart") << 18 << 2000;
    QTest::newRow("100 ms apart") << 100 << 2000;
    QTest::newRow("400 ms apart") << 400 << 2000;
    QTest::newRow("800 ms apart") << 800 << 2000;
    // Slower: each lap is written one second after it, as before.
    QTest::newRow("1200 ms apart") << 1200 << 1000;
}

// Laps given faster than the save timer's second never let it run out; the state is written all
// the same at most 2 s after the first change the file lacks, and still one second after the
// last command once they stop. Real timers, real time: the margin covers a busy machine.
void TestSession::streamOfCommandsIsSavedByTheDeadline()
{
    QFETCH(int, gapMs);
    QFETCH(int, longestWaitMs);
#ifdef LAPSMITH_SANITIZED
    constexpr int margin = 1500; // timers run late in a build many times slower; a missed deadline is seconds late
#else
    constexpr int margin = 600;
#endif
    struct Write
    {
        qint64 atMs;
        int laps;
    };
    std::mutex mutex;
    QList<Write> writes;
    QElapsedTimer clock;
    static const QRegularExpression lapsCount(u"\\r\\nLapsCount=(\\d+)\\r\\n"_s);
    m_store->setFileWriter([&](const QString &, const QByteArray &bytes, QString *) {
        const QRegularExpressionMatch m = lapsCount.match(QString::fromLatin1(bytes));
        std::lock_guard lock(mutex);
        writes.append({clock.elapsed(), m.hasMatch() ? m.captured(1).toInt() : -1});
        return true;
    });
    auto s = makeSession(); // ends, with its last save, before what the writer records into
    clock.start();
    s->start();
    QList<qint64> lapTimes; // when lap n + 1 was taken
    while (clock.elapsed() < 5000) {
        QTest::qWait(gapMs);
        m_clock.advanceMSecs(gapMs);
        s->lap();
        lapTimes.append(clock.elapsed());
    }
    const qint64 lastCommand = clock.elapsed();
    QTRY_VERIFY_WITH_TIMEOUT(!s->saveTimer()->isActive() && !s->saveDeadlineTimer()->isActive(), 3000);
    s->waitForSaves();
    const QList<Write> seen = [&] {
        std::lock_guard lock(mutex);
        return writes;
    }();
    QVERIFY(!seen.isEmpty());
    // The start itself is a change: written by the deadline at the latest.
    QVERIFY2(seen.first().atMs <= longestWaitMs + margin,
             qPrintable(u"first write at %1 ms"_s.arg(seen.first().atMs)));
    for (qsizetype i = 0; i < lapTimes.size(); ++i) {
        auto holding = std::find_if(seen.cbegin(), seen.cend(), [&](const Write &w) { return w.laps > i; });
        QVERIFY2(holding != seen.cend(), qPrintable(u"lap %1 never written"_s.arg(i + 1)));
        QVERIFY2(holding->atMs - lapTimes.at(i) <= longestWaitMs + margin,
                 qPrintable(u"lap %1 taken at %2 ms, first written at %3 ms"_s.arg(i + 1).arg(lapTimes.at(i)).arg(holding->atMs)));
    }
    // Once the laps stop, the last one is written a second after it, not at the deadline.
    QCOMPARE(seen.last().laps, int(lapTimes.size()));
    QVERIFY2(seen.last().atMs - lastCommand <= 1000 + margin,
             qPrintable(u"last lap at %1 ms written at %2 ms"_s.arg(lastCommand).arg(seen.last().atMs)));
    // No more writes than the deadline and the one second after each slow command call for.
    const qsizetype most = gapMs < 1000 ? lastCommand / 2000 + 2 : lapTimes.size() + 2;
    QVERIFY2(seen.size() <= most, qPrintable(u"%1 writes"_s.arg(seen.size())));
}

void TestSession::titleComesFromTheModel_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("title");
    QTest::newRow("clear") << QByteArray("IsClear=1\r\n") << u"Lapsmith"_s;
    // 60 s: the seconds field is 0, so no second change would set the title.
    QTest::newRow("stopped at a whole minute")
        << QByteArray("StartTime=46013.4\r\nStopTime=46013.400694444444\r\nIsClear=0\r\nIsStopped=1\r\n")
        << u"00:01:00 - Lapsmith"_s;
    QTest::newRow("more than a day")
        << QByteArray("StartTime=46012.0\r\nStopTime=46013.041666666667\r\nIsClear=0\r\nIsStopped=1\r\n")
        << u"01:00:00 - Lapsmith"_s;
}

void TestSession::titleComesFromTheModel()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, title);
    writeFile("[Main]\r\n" + stored);
    QVERIFY(m_store->setIniFileName(QString()));
    QVERIFY(m_store->setIniFileName(m_path));
    auto s = makeSession();
    QSignalSpy titles(s.get(), &StopwatchSession::titleChanged);
    s->restoreState();
    QCOMPARE(s->titleText(), title);
    QVERIFY(!titles.isEmpty());
    QCOMPARE(titles.last().at(0).toString(), title);
}

void TestSession::restoreResumesARunningState()
{
    // Started 10 s before the clock's present, with one lap at 4 s, and running when it ended.
    writeFile("[Main]\r\nStartTime=46013.499884259259\r\nStartTimeLap=46013.499930555556\r\n"
              "StopTime=46013.499884259259\r\nIsClear=0\r\nIsStopped=0\r\nLapsCount=1\r\nLap0=4.6296296296E-5\r\n");
    QVERIFY(m_store->setIniFileName(QString()));
    QVERIFY(m_store->setIniFileName(m_path));
    auto s = makeSession();
    s->restoreState();
    QVERIFY(s->isRunning());
    QCOMPARE(s->laps().size(), 1);
    runUpdates(*s);
    QCOMPARE(s->totalText(), u"00:00:10.00"_s);
    QCOMPARE(s->lapText(), u"00:00:06.00"_s);
}

void TestSession::loadedResultsGiveAStoppedRun()
{
    auto s = makeSession();
    s->start();
    m_clock.advanceMSecs(3000);
    s->lap();
    const LoadedResults loaded = parseLoadedResults({u"Lap 3\t00:00:04.10\t00:00:15.52"_s,
                                                     u"Lap 2\t00:00:06.20\t00:00:11.42"_s,
                                                     u"Lap 1\t00:00:05.22\t00:00:05.22"_s});
    QVERIFY(loaded.valid);
    s->applyLoadedResults(loaded);
    QVERIFY(!s->isRunning());
    QVERIFY(!s->isClear());
    QCOMPARE(s->laps().size(), 2);
    QCOMPARE(s->totalText(), u"00:00:15.52"_s);
    QCOMPARE(s->lapText(), u"00:00:04.10"_s);
    QCOMPARE(s->titleText(), u"00:00:15 - Lapsmith"_s);
    QVERIFY(s->saveTimer()->isActive());
}

void TestSession::failedSaveIsReportedOncePerSave()
{
    auto s = makeSession();
    int writes = 0;
    m_store->setFileWriter([&writes](const QString &, const QByteArray &, QString *error) {
        ++writes;
        *error = u"disk full"_s;
        return false;
    });
    QSignalSpy failed(s.get(), &StopwatchSession::saveFailed);
    s->start();
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 5000);
    QCOMPARE(writes, 1);
    QVERIFY(failed.first().at(0).toString().contains(u"disk full"_s));
    // A save at the end of the program says nothing.
    s.reset();
    QCOMPARE(writes, 2);
    QCOMPARE(failed.count(), 1);
}

// The window removes its report of a failed save when the next save is on disk: each save tells
// its outcome, a failure or a success, in the order the saves were made.
void TestSession::successfulSaveIsToldAfterAFailure()
{
    QStringList outcomes; // outlives the session, whose last save at its end still reports
    auto s = makeSession();
    // Shared with the writer, which the session's last save at its end still calls.
    auto full = std::make_shared<bool>(true);
    m_store->setFileWriter([full](const QString &fileName, const QByteArray &bytes, QString *error) {
        if (*full) {
            *error = u"disk full"_s;
            return false;
        }
        return writeFileAtomically(fileName, bytes, error);
    });
    connect(s.get(), &StopwatchSession::saveFailed, this, [&outcomes] { outcomes << u"failed"_s; });
    connect(s.get(), &StopwatchSession::stateSaved, this, [&outcomes] { outcomes << u"saved"_s; });
    s->start();
    s->saveState(true);
    QTRY_COMPARE(outcomes, QStringList{u"failed"_s});
    m_clock.advanceMSecs(1000);
    s->lap();
    s->saveState(true);
    QTRY_COMPARE(outcomes, (QStringList{u"failed"_s, u"failed"_s}));
    *full = false;
    m_clock.advanceMSecs(1000);
    s->lap();
    s->saveState(true);
    QTRY_COMPARE(outcomes, (QStringList{u"failed"_s, u"failed"_s, u"saved"_s}));
    // Every lap taken while the disk was full is in the file written once there was room.
    QVERIFY(fileBytes().contains("LapsCount=2\r\n"));
}

// A stopwatch holds at most kMaxLaps laps: Lap at the limit adds none, schedules no save (nothing
// changed) and says so; the laps there stay.
void TestSession::lapAtTheLimitKeepsTheLaps_data()
{
    QTest::addColumn<qsizetype>("before");
    QTest::addColumn<qsizetype>("after");
    QTest::addColumn<int>("refusals");
    QTest::newRow("one below") << kMaxLaps - 1 << kMaxLaps << 1;
    QTest::newRow("at the limit") << kMaxLaps << kMaxLaps << 2;
}

void TestSession::lapAtTheLimitKeepsTheLaps()
{
    QFETCH(qsizetype, before);
    QFETCH(qsizetype, after);
    QFETCH(int, refusals);
    auto s = makeSession();
    LoadedResults loaded;
    loaded.valid = true;
    loaded.lapTime = sec(1);
    loaded.total = sec(2);
    loaded.laps = QList<DateTime>(before, sec(1));
    s->applyLoadedResults(loaded);
    QCOMPARE(s->laps().size(), before);
    QSignalSpy refused(s.get(), &StopwatchSession::lapLimitReached);
    QSignalSpy added(s.get(), &StopwatchSession::lapAdded);
    s->start();
    s->saveTimer()->stop();
    m_clock.advanceMSecs(1000);
    s->lap();
    m_clock.advanceMSecs(1000);
    s->lap();
    QCOMPARE(s->laps().size(), after);
    QCOMPARE(refused.size(), refusals);
    QCOMPARE(added.size(), 2 - refusals);
    QCOMPARE(s->laps().first(), sec(1));
}

void TestSession::saveAtShutdownIsOnDisk()
{
    auto s = makeSession();
    s->start();
    for (int i = 0; i < 2000; ++i) {
        m_clock.advanceMSecs(10);
        s->lap();
    }
    s->shutdown(); // no event loop runs between the last lap and the end
    QVERIFY(fileBytes().contains("LapsCount=2000\r\nLap0="));
    QVERIFY(fileBytes().contains("\r\nLap1999="));
    QVERIFY(fileBytes().contains("IsStopped=0\r\n"));
}

void TestSession::instanceThatDoesNotOwnTheStateWritesNothing()
{
    writeFile("[Main]\r\nIsClear=0\r\nIsStopped=1\r\nLapsCount=1\r\nLap0=0.01\r\n");
    QVERIFY(m_store->setIniFileName(QString()));
    QVERIFY(m_store->setIniFileName(m_path));
    const QByteArray before = fileBytes();
    auto s = std::make_unique<StopwatchSession>();
    s->setStore(m_store.get());
    s->restoreState();
    QVERIFY(s->isClear());
    QVERIFY(s->laps().isEmpty());
    s->start();
    s->lap();
    s->saveState(true);
    s.reset();
    QCOMPARE(fileBytes(), before);
    QCOMPARE(m_store->fileWriteCount(), 0);
}

// While one save is being written, further ones wait; of those, only the newest is written.
void TestSession::saverWritesTheNewestAndKeepsOrder()
{
    std::latch firstStarted(1);
    std::latch releaseFirst(1);
    QList<qsizetype> written;
    std::mutex mutex;
    {
        StateSaver saver(
            [&](const StoredStopwatch &state, QString *) {
                if (state.laps.size() == 1) {
                    firstStarted.count_down();
                    releaseFirst.wait();
                }
                std::lock_guard lock(mutex);
                written.append(state.laps.size());
                return true;
            },
            {});
        StoredStopwatch state;
        state.laps = {0.1};
        saver.submit(state, false);
        firstStarted.wait();
        for (int n = 2; n <= 5; ++n) {
            state.laps.append(0.1 * n);
            saver.submit(state, false);
        }
        releaseFirst.count_down();
        saver.waitUntilIdle();
        QCOMPARE(saver.writtenCount(), 2);
        state.laps.append(0.6);
        saver.submit(state, false); // written before the saver ends
    }
    QCOMPARE(written, (QList<qsizetype>{1, 5, 6}));
}

// The state is written on the worker while the user-interface thread writes options to the same
// store: neither write is lost and the file is whole after each.
void TestSession::optionsWrittenWhileTheStateIsSaved()
{
    auto s = makeSession();
    s->start();
    for (int i = 0; i < 20000; ++i) {
        m_clock.advanceMSecs(10);
        s->lap();
    }
    for (int i = 0; i < 50; ++i) {
        s->saveState(true);
        QVERIFY(m_store->writeInteger(u"LapsHeight"_s, i));
        QVERIFY(m_store->writeBool(u"MetronomeOn"_s, i % 2 == 1));
    }
    s->waitForSaves();
    const QByteArray bytes = fileBytes();
    QVERIFY(bytes.contains("LapsHeight=49\r\n"));
    QVERIFY(bytes.contains("MetronomeOn=1\r\n"));
    QVERIFY(bytes.contains("LapsCount=20000\r\n"));
    QVERIFY(bytes.contains("\r\nLap19999="));
    QVERIFY(bytes.endsWith("\r\n\r\n"));
}

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"

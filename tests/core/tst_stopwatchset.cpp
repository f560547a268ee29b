/*
 * Checks how several stopwatches live in one set: they share an ini file, a save, a refresh thread
 * and a limit on their number. The storing tests let a set write into a temporary directory, then
 * compare the bytes or read them with a new store. The store has to outlive the set, which gets a
 * plain pointer to it. Saves are finished by waitForSaves, so it comes between saveState and a
 * look at the file, and setOwnsState(false) keeps the end of a set from writing once more.
 */
#include "settings/AppIniClass.h"
#include "tests/ManualClock.h"
#include "settings/IniFile.h"
#include "stopwatch/StatePersistence.h"
#include "stopwatch/StopwatchSession.h"
#include "stopwatch/StopwatchSet.h"
#include "stopwatch/TimeText.h"
#include "stopwatch/TimerThread.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Each reading 20 ms later than the one before (a difference the time text shows), counted.
class CountingClock : public Clock
{
public:
    // Reading the clock moves it, so two readings never agree: a sample taken in excess shows as a
    // difference of two hundredths in the text.
    DateTime now() const override { return 46013.5 + 20.0 * double(++m_reads) / MSecsPerDay; }
    int reads() const { return m_reads.load(); }

private:
    // Atomic because the refresh thread reads the clock while the test looks at the count; mutable
    // because now() is const.
    mutable std::atomic<int> m_reads{0};
};

// Laps as the file keeps them: 15 significant digits.
QStringList stored(const QList<DateTime> &laps)
{
    // Laps are compared as these texts, since a value that went through the file may differ from
    // the one in memory in its last bits.
    QStringList texts;
    for (const DateTime lap : laps)
        texts.append(formatIniFloat(lap, u'.'));
    return texts;
}

DateTime sec(double s)
{
    return s * 1000.0 / MSecsPerDay;
}

} // namespace

class TestStopwatchSet : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void severalComeBackAsTheyWere();
    void oneStopwatchWritesTheFileAsBefore();
    void removingOneDropsItsSection();
    void previousReaderSeesTheFirstStopwatch();
    void oneSaveOneWriteForAll();
    void badSections_data();
    void badSections();
    void namesAndLimits();
    void oneRefreshThreadServesTheRunningOnes();
    void eachKeepsItsOwnPause();

private:
    // A set without ownership of the state writes nothing, so the tests that save depend on
    // setOwnsState(true). The caller keeps the store and declares it before the set, so that it is
    // destroyed after it.
    std::unique_ptr<StopwatchSet> makeSet(AppIni *store)
    {
        auto set = std::make_unique<StopwatchSet>();
        set->setStore(store);
        set->setOwnsState(true);
        return set;
    }
    std::unique_ptr<AppIni> openStore() const
    {
        // A new store for each call, so what it returns comes from the file and not from values an
        // earlier store still holds. The result is null if the file name is refused.
        auto store = std::make_unique<AppIni>();
        store->setDecimalSeparator(u'.');
        if (!store->setIniFileName(m_path))
            return nullptr;
        return store;
    }
    QByteArray fileBytes() const
    {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void writeFile(const QByteArray &bytes) const
    {
        // The file object closes at the end of the function, so the bytes are complete before a
        // store opens the path.
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    ManualClock m_clock{46013.5};
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void TestStopwatchSet::init()
{
    setTimeSeparator(u':');
    Clock::setInstance(&m_clock);
    // The test functions share one fixture object, so the clock still stands where the test before
    // left it and has to be set back.
    m_clock.set(46013.5);
    // Replacing the directory object deletes the one before with its contents; no test finds a
    // file left by another.
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = m_dir->filePath(u"Data.ini"_s);
}

void TestStopwatchSet::cleanup()
{
    Clock::setInstance(nullptr);
}

void TestStopwatchSet::severalComeBackAsTheyWere()
{
    QList<QList<DateTime>> laps;
    QList<DateTime> totals;
    {
        auto store = openStore();
        auto set = makeSet(store.get());
        QVERIFY(set->add() && set->add(u"Round two"_s));
        QCOMPARE(set->count(), 3);
        QCOMPARE(set->name(1), u"Stopwatch 2"_s);
        // The first and the second run, the third is stopped; each has laps of its own.
        for (int i = 0; i < 3; ++i) {
            StopwatchSession *s = set->session(i);
            s->start();
            for (int lap = 0; lap <= i; ++lap) {
                // Stopwatch i takes i + 1 laps, i + 1 seconds apart: the third gets totals of 3, 6
                // and 9 s. Different counts and times would reveal laps restored to the wrong
                // stopwatch.
                m_clock.advanceMSecs(1000.0 * (i + 1));
                s->lap();
            }
        }
        m_clock.advanceMSecs(250);
        set->session(2)->stop();
        QVERIFY(set->select(2));
        QVERIFY(set->rename(0, u"Main run"_s));
        for (int i = 0; i < 3; ++i) {
            laps.append(set->session(i)->laps());
            const Stopwatch &w = set->session(i)->stopwatch();
            // Two kinds of value in one list: the start time for a running stopwatch, whose total
            // still grows, and the finished total for a stopped one.
            totals.append(w.isRunning() ? w.startTime() : w.stopTime() - w.startTime());
        }
        set->saveState(false);
        set->waitForSaves();
        // The program is gone for a minute without a last save (killed).
        set->session(0)->setSaveHandler({});
        // Claims success and drops the bytes, so whatever the set saves while it is destroyed
        // leaves the file as the save above wrote it.
        store->setFileWriter([](const QString &, const QByteArray &, QString *) { return true; });
    }
    m_clock.advanceMSecs(60000);

    auto store = openStore();
    auto set = makeSet(store.get());
    // The window takes a moment to be built before it restores: the stopwatches made by the
    // restore read the clock later than the first one did.
    m_clock.advanceMSecs(80);
    QSignalSpy added(set.get(), &StopwatchSet::stopwatchAdded);
    set->restoreState();
    // Two signals for three stopwatches: a new set already holds its first one, and the restore
    // adds the others.
    QCOMPARE(added.count(), 2);
    QCOMPARE(set->count(), 3);
    QCOMPARE(set->name(0), u"Main run"_s);
    QCOMPARE(set->name(1), u"Stopwatch 2"_s);
    QCOMPARE(set->name(2), u"Round two"_s);
    QCOMPARE(set->selectedIndex(), 2);
    for (int i = 0; i < 3; ++i) {
        StopwatchSession *s = set->session(i);
        QCOMPARE(stored(s->laps()), stored(laps.at(i)));
        QCOMPARE(s->isRunning(), i < 2);
        QVERIFY(!s->isClear());
    }
    // The running ones ran on while the program was closed (from the restore's clock reading, as
    // the first stopwatch always has: the 80 ms the window took to be built are not counted); the
    // stopped one kept its time exactly.
    const DateTime now = Clock::reading() - 80 / MSecsPerDay;
    // Compared in whole milliseconds: with 15 digits, a time near 46013 keeps ten decimals of a
    // day, about 0.009 ms, so it may not come back bit for bit.
    QCOMPARE(qRound64(set->session(0)->stopwatch().elapsed() * MSecsPerDay),
             qRound64((now - totals.at(0)) * MSecsPerDay));
    QCOMPARE(qRound64(set->session(1)->stopwatch().elapsed() * MSecsPerDay),
             qRound64((now - totals.at(1)) * MSecsPerDay));
    QVERIFY(set->session(1)->stopwatch().elapsed() > sec(60));
    QCOMPARE(set->session(2)->totalText(), formatTimeText(totals.at(2)));
    QCOMPARE(qRound64(set->session(2)->stopwatch().elapsed() * MSecsPerDay), qRound64(totals.at(2) * MSecsPerDay));
    set->shutdown();
}

void TestStopwatchSet::oneStopwatchWritesTheFileAsBefore()
{
    // What the single stopwatch wrote before there were several: the session alone.
    const QString single = m_dir->filePath(u"Single.ini"_s);
    {
        AppIni store;
        store.setDecimalSeparator(u'.');
        QVERIFY(store.setIniFileName(single));
        store.writeInteger(u"Left"_s, 10);
        StopwatchSession s;
        s.setStore(&store);
        s.setOwnsState(true);
        s.start();
        m_clock.advanceMSecs(1234);
        s.lap();
        m_clock.advanceMSecs(2000);
        s.lap();
        s.saveState(false);
        s.waitForSaves();
        // Given up before the session ends, so that its end adds no further write to the file used
        // for comparison.
        s.setOwnsState(false);
    }
    QFile singleFile(single);
    QVERIFY(singleFile.open(QIODevice::ReadOnly));
    const QByteArray expected = singleFile.readAll();

    // Both runs have to start at the same clock time, or the stored start times would make the
    // files differ.
    m_clock.set(46013.5);
    auto store = openStore();
    store->writeInteger(u"Left"_s, 10);
    auto set = makeSet(store.get());
    StopwatchSession *s = set->session(0);
    s->start();
    m_clock.advanceMSecs(1234);
    s->lap();
    m_clock.advanceMSecs(2000);
    s->lap();
    set->saveState(false);
    set->waitForSaves();
    QCOMPARE(fileBytes(), expected);

    // A stopwatch added, saved and removed again leaves the file as one stopwatch writes it.
    QVERIFY(set->add());
    set->select(1);
    set->saveState(false);
    set->waitForSaves();
    QVERIFY(fileBytes().contains("[Stopwatches]"));
    QVERIFY(set->remove(1));
    // The removed stopwatch was the selected one and the last in the list, so the selection falls
    // back to the one before it.
    QCOMPARE(set->selectedIndex(), 0);
    set->saveState(false);
    set->waitForSaves();
    QCOMPARE(fileBytes(), expected);
    set->setOwnsState(false);
}

void TestStopwatchSet::removingOneDropsItsSection()
{
    auto store = openStore();
    auto set = makeSet(store.get());
    // The set starts with one stopwatch, so three more make four. Positions 1 to 3 get the numbers
    // 2 to 4, which name their sections.
    for (int i = 0; i < 3; ++i) {
        StopwatchSession *s = set->add();
        s->start();
        m_clock.advanceMSecs(500);
        s->lap();
    }
    set->saveState(false);
    set->waitForSaves();
    const QByteArray before = fileBytes();
    for (const char *section : {"[Stopwatch2]", "[Stopwatch3]", "[Stopwatch4]"})
        QVERIFY2(before.contains(section), section);
    const QList<DateTime> kept = set->session(3)->laps();

    QSignalSpy removed(set.get(), &StopwatchSet::stopwatchRemoved);
    QVERIFY(!set->remove(0)); // the first stays
    // Position 2 holds number 3, so it is [Stopwatch3] that has to go while [Stopwatch4] keeps its
    // name.
    QVERIFY(set->remove(2));
    QCOMPARE(removed.count(), 1);
    QVERIFY(set->saveTimer()->isActive()); // saved with the next save
    set->saveState(false);
    set->waitForSaves();
    const QByteArray after = fileBytes();
    QVERIFY(!after.contains("[Stopwatch3]"));
    QVERIFY(after.contains("[Stopwatch2]") && after.contains("[Stopwatch4]"));
    // Count leaves out the first stopwatch, whose keys are not in a numbered section: three
    // remain, and two are listed.
    QVERIFY(after.contains("Count=2\r\n"));
    QVERIFY(!after.contains("Stopwatch3=")); // the list has no number past its count

    // A stopwatch added now takes a section no earlier one had.
    QCOMPARE(set->add()->laps().size(), 0);
    QCOMPARE(set->number(3), 5);
    set->setOwnsState(false);

    auto again = openStore();
    auto restored = makeSet(again.get());
    restored->restoreState();
    // The one with number 5 was added after the last save, so it is not in the file. Number 4 now
    // stands at position 2.
    QCOMPARE(restored->count(), 3);
    QCOMPARE(stored(restored->session(2)->laps()), stored(kept));
    restored->setOwnsState(false);
}

void TestStopwatchSet::previousReaderSeesTheFirstStopwatch()
{
    auto store = openStore();
    auto set = makeSet(store.get());
    StopwatchSession *first = set->session(0);
    first->start();
    m_clock.advanceMSecs(700);
    first->lap();
    for (int i = 0; i < 5; ++i) {
        StopwatchSession *s = set->add();
        s->start();
        m_clock.advanceMSecs(300);
        s->lap();
        s->lap();
    }
    set->select(3);
    set->saveState(false);
    set->waitForSaves();
    // The first stopwatch is still running, but its start times and laps no longer change, so a
    // snapshot taken after the save matches the file.
    const StoredStopwatch expected = first->snapshot();
    set->setOwnsState(false);

    // The reader of the first stopwatch, as a version that knows one stopwatch calls it, reads
    // the first stopwatch's keys alone.
    AppIni reread;
    reread.setDecimalSeparator(u'.');
    QVERIFY(reread.setIniFileName(m_path));
    const StoredStopwatch back = readStoredStopwatch(reread, 46020);
    QCOMPARE(stored(back.laps), stored(expected.laps));
    QCOMPARE(back.startTime, expected.startTime);
    QCOMPARE(back.startTimeLap, expected.startTimeLap);
    QCOMPARE(back.isStopped, false);
    QCOMPARE(back.isClear, false);
}

void TestStopwatchSet::oneSaveOneWriteForAll()
{
    auto store = openStore();
    auto set = makeSet(store.get());
    for (int i = 0; i < 4; ++i) {
        StopwatchSession *s = set->add();
        s->start();
        s->lap();
    }
    set->saveState(false);
    set->waitForSaves();
    // The count is taken once the worker is idle; a write still on its way would otherwise be
    // counted as the one caused by the lap below.
    const int writes = store->fileWriteCount();
    // A lap on one of them: its session's own save timer asks the set, which writes all at once.
    set->session(2)->lap();
    QVERIFY(set->session(2)->saveTimer()->isActive());
    QTRY_COMPARE_WITH_TIMEOUT(store->fileWriteCount(), writes + 1, 5000);
    set->waitForSaves();
    // Checked again after the worker is idle: a second write, by another session for itself, would
    // show here.
    QCOMPARE(store->fileWriteCount(), writes + 1);
    QCOMPARE(set->session(2)->laps().size(), 2);
    set->setOwnsState(false);
    auto again = openStore();
    // extras leaves out the first stopwatch, so position 2 of the set is extras.at(1).
    QCOMPARE(readStoredStopwatchSet(*again, 46020).extras.at(1).state.laps.size(), 2);
}

void TestStopwatchSet::badSections_data()
{
    QTest::addColumn<QByteArray>("extra");      // what follows the first stopwatch's keys
    QTest::addColumn<QStringList>("names");     // every stopwatch's name after the restore
    QTest::addColumn<int>("selected");
    QTest::addColumn<QList<int>>("lapCounts");  // laps of each further stopwatch

    const QByteArray two = "[Stopwatch2]\r\nName=A\r\nStartTime=46013\r\nStartTimeLap=46013\r\n"
                           "StopTime=46013.25\r\nIsClear=0\r\nIsStopped=1\r\nLapsCount=1\r\nLap0=0.1\r\n";
    const QByteArray three = "[Stopwatch3]\r\nName=B\r\nIsClear=0\r\nLapsCount=2\r\nLap0=0.1\r\nLap1=0.2\r\n";

    // Selected holds a section number, not a position: 3 is the section of B, which stands at
    // position 2.
    QTest::newRow("as written") << "[Stopwatches]\r\nCount=2\r\nSelected=3\r\nStopwatch1=2\r\nStopwatch2=3\r\n" + two + three
                                << QStringList{u"Stopwatch 1"_s, u"A"_s, u"B"_s} << 2 << QList<int>{1, 2};
    // Section 7 does not exist. It is passed over, the ones listed after it still load, and a
    // selection that names it falls back to the first stopwatch.
    QTest::newRow("a section missing") << "[Stopwatches]\r\nCount=3\r\nSelected=7\r\nStopwatch1=2\r\nStopwatch2=7\r\nStopwatch3=3\r\n" + two + three
                                       << QStringList{u"Stopwatch 1"_s, u"A"_s, u"B"_s} << 0 << QList<int>{1, 2};
    QTest::newRow("a number twice") << "[Stopwatches]\r\nCount=3\r\nStopwatch1=2\r\nStopwatch2=2\r\nStopwatch3=3\r\n" + two + three
                                    << QStringList{u"Stopwatch 1"_s, u"A"_s, u"B"_s} << 0 << QList<int>{1, 2};
    // Number 1 belongs to the first stopwatch, -3 is out of range and x is no number; 3 is the one
    // entry left.
    QTest::newRow("numbers out of range") << "[Stopwatches]\r\nCount=4\r\nStopwatch1=1\r\nStopwatch2=-3\r\nStopwatch3=x\r\nStopwatch4=3\r\n" + two + three
                                          << QStringList{u"Stopwatch 1"_s, u"B"_s} << 0 << QList<int>{2};
    // The count is the largest 32-bit int with a single entry behind it: the restore has to end
    // soon and without room set aside for that many.
    QTest::newRow("a huge count") << "[Stopwatches]\r\nCount=2147483647\r\nStopwatch1=3\r\n" + two + three
                                  << QStringList{u"Stopwatch 1"_s, u"B"_s} << 0 << QList<int>{2};
    QTest::newRow("a negative count") << "[Stopwatches]\r\nCount=-5\r\nStopwatch1=3\r\n" + two + three
                                      << QStringList{u"Stopwatch 1"_s} << 0 << QList<int>{};
    // Sections that no list names are not loaded, however complete they are.
    QTest::newRow("no list") << two + three << QStringList{u"Stopwatch 1"_s} << 0 << QList<int>{};
    // Names are compared without regard to case: A collides with the first stopwatch's a and gets
    // the default name. The spaces around B are cut off, and a section without LapsCount has no
    // laps.
    QTest::newRow("the same name twice") << "[Stopwatches]\r\nCount=2\r\nName=a\r\nStopwatch1=2\r\nStopwatch2=3\r\n" + two
                                                + "[Stopwatch3]\r\nName=  B  \r\n"
                                         << QStringList{u"a"_s, u"Stopwatch 2"_s, u"B"_s} << 0 << QList<int>{1, 0};
    // An unreadable value does not cost the stopwatch: the empty name becomes the default, and the
    // three laps counted are there although one is unreadable and one is absent.
    QTest::newRow("damaged values") << QByteArray("[Stopwatches]\r\nCount=1\r\nSelected=2\r\nStopwatch1=2\r\n[Stopwatch2]\r\nName=\r\n"
                                       "StartTime=never\r\nIsClear=maybe\r\nIsStopped=1\r\nLapsCount=3\r\nLap0=0.1\r\nLap1=oops\r\n")
                                    << QStringList{u"Stopwatch 1"_s, u"Stopwatch 2"_s} << 1 << QList<int>{3};
    QTest::newRow("a name too long") << "[Stopwatches]\r\nCount=1\r\nStopwatch1=2\r\n[Stopwatch2]\r\nName=" + QByteArray(500, 'x') + "\r\n"
                                     << QStringList{u"Stopwatch 1"_s, QString(kMaxStopwatchNameLength, u'x')} << 0 << QList<int>{0};

    // Ten thousand sections, all listed: the first 99 are kept.
    QByteArray many = "[Stopwatches]\r\nCount=10000\r\n";
    // Entry i names section i + 1, because the sections of further stopwatches begin at 2.
    for (int i = 1; i <= 10000; ++i)
        many += "Stopwatch" + QByteArray::number(i) + "=" + QByteArray::number(i + 1) + "\r\n";
    for (int i = 2; i <= 10001; ++i)
        many += "[Stopwatch" + QByteArray::number(i) + "]\r\nLapsCount=1\r\nLap0=0.5\r\n";
    QStringList manyNames{u"Stopwatch 1"_s};
    for (int i = 2; i <= kMaxStopwatches; ++i)
        manyNames.append(u"Stopwatch %1"_s.arg(i));
    // kMaxStopwatches counts the first stopwatch too, so one fewer is taken from the sections,
    // each with its single lap.
    QTest::newRow("ten thousand sections") << many << manyNames << 0 << QList<int>(kMaxStopwatches - 1, 1);

    // Counts far beyond the stored laps fill in no more laps for all together than for one.
    QByteArray counts = "[Stopwatches]\r\nCount=3\r\nStopwatch1=2\r\nStopwatch2=3\r\nStopwatch3=4\r\n";
    for (int i = 2; i <= 4; ++i)
        counts += "[Stopwatch" + QByteArray::number(i) + "]\r\nLapsCount=300000\r\n";
    // The limit on laps holds for the further stopwatches together: the first of them takes
    // 300000, the second what is left of kMaxLaps, the third none.
    QTest::newRow("laps counts beyond the file") << counts << QStringList{u"Stopwatch 1"_s, u"Stopwatch 2"_s, u"Stopwatch 3"_s, u"Stopwatch 4"_s}
                                                 << 0 << QList<int>{300000, int(kMaxLaps) - 300000, 0};
}

void TestStopwatchSet::badSections()
{
    QFETCH(QByteArray, extra);
    QFETCH(QStringList, names);
    QFETCH(int, selected);
    QFETCH(QList<int>, lapCounts);

    // The laps are 1/16 and 1/8 of a day, exact in binary, so they can be compared as numbers
    // without stored().
    const QByteArray first = "[Main]\r\nStartTime=46013.25\r\nStartTimeLap=46013.375\r\nStopTime=46013.5\r\n"
                             "IsClear=0\r\nIsStopped=1\r\nLapsCount=2\r\nLap0=0.0625\r\nLap1=0.125\r\n";
    // The three bytes are the UTF-8 byte order mark; the section name right behind it still has to
    // be recognised.
    writeFile("\xEF\xBB\xBF" + first + extra);
    auto store = openStore();
    QVERIFY(store);
    auto set = makeSet(store.get());
    set->restoreState();
    // The first stopwatch comes back whatever the others' sections hold.
    QCOMPARE(set->session(0)->laps(), (QList<DateTime>{0.0625, 0.125}));
    QVERIFY(!set->session(0)->isRunning());
    QStringList got;
    QList<int> counts;
    for (int i = 0; i < set->count(); ++i) {
        got.append(set->name(i));
        if (i > 0)
            counts.append(int(set->session(i)->laps().size()));
    }
    QCOMPARE(got, names);
    QCOMPARE(set->selectedIndex(), selected);
    QCOMPARE(counts, lapCounts);
    // The reader itself keeps no more than the set takes.
    QCOMPARE(readStoredStopwatchSet(*store, 46020).extras.size(), names.size() - 1);
    set->setOwnsState(false);
}

void TestStopwatchSet::namesAndLimits()
{
    // This set has no store, so names and limits are checked in memory alone.
    StopwatchSet set;
    QCOMPARE(set.count(), 1);
    QCOMPARE(set.name(0), u"Stopwatch 1"_s);
    QSignalSpy renamed(&set, &StopwatchSet::stopwatchRenamed);
    QCOMPARE(set.add()->isClear(), true);
    QCOMPARE(set.add(u"Stopwatch 2"_s) != nullptr, true); // a taken name gets the default
    QCOMPARE(set.name(1), u"Stopwatch 2"_s);
    QCOMPARE(set.name(2), u"Stopwatch 3"_s);
    QVERIFY(!set.rename(2, u"stopwatch 2"_s)); // another has it
    // Nothing is left of this name once the white space is gone, and an empty name is refused.
    QVERIFY(!set.rename(2, u" \n "_s));
    // Runs of white space, line breaks included, become one space and the ends are trimmed; a line
    // break kept in a name would split its line in the ini file.
    QVERIFY(set.rename(2, u"  Lap\r\n race  "_s));
    QCOMPARE(set.name(2), u"Lap race"_s);
    // One signal for three calls: the two refused renames tell nothing.
    QCOMPARE(renamed.count(), 1);
    QVERIFY(set.remove(1));
    QCOMPARE(set.add()->isClear(), true);
    QCOMPARE(set.name(2), u"Stopwatch 2"_s); // the lowest free default
    while (set.count() < kMaxStopwatches)
        QVERIFY(set.add());
    QVERIFY(!set.add());
    QCOMPARE(set.count(), kMaxStopwatches);
    // Positions run from 0, so the count itself is one past the last.
    QVERIFY(!set.select(kMaxStopwatches));
    QVERIFY(set.select(kMaxStopwatches - 1));
    QVERIFY(set.remove(kMaxStopwatches - 1));
    // One fewer remains, so the last position is now kMaxStopwatches - 2, and the selection moves
    // there from the removed end.
    QCOMPARE(set.selectedIndex(), kMaxStopwatches - 2);
}

void TestStopwatchSet::oneRefreshThreadServesTheRunningOnes()
{
    // Declared before the set, so it is destroyed after the set and the thread that reads it.
    CountingClock clock;
    Clock::setInstance(&clock);
    StopwatchSet set;
    StopwatchSession *a = set.session(0);
    StopwatchSession *b = set.add();
    StopwatchSession *c = set.add();
    QCOMPARE(a->refreshThread(), set.refreshThread());
    QCOMPARE(c->refreshThread(), set.refreshThread());
    TimerThread *thread = set.refreshThread();
    QVERIFY(thread->isPaused());
    a->start();
    b->start();
    const quint64 before = thread->updateCount();
    QTRY_VERIFY(thread->updateCount() > before + 5);
    // Nothing for the stopped one.
    QCOMPARE(thread->clientUpdateCount(c->refreshClient()), quint64(0));
    QCOMPARE(c->totalText(), u"00:00:00.00"_s);

    // The two running ones share each reading of the clock: one reading per round for both.
    const int reads = clock.reads();
    const quint64 samples = thread->sampleCount();
    QTest::qWait(200);
    const int readsTaken = clock.reads() - reads;
    const int rounds = int(thread->sampleCount() - samples);
    QVERIFY(rounds > 3);
    // The two counters are read one after the other while the thread runs, so a round may be half
    // counted; hence the one reading more. A reading for each stopwatch would give about 8 in 4
    // rounds, well over the 5 allowed.
    QVERIFY2(readsTaken <= rounds + 1, qPrintable(u"%1 readings in %2 rounds"_s.arg(readsTaken).arg(rounds)));

    // Stop freezes each at the last sample it showed, while the other runs on; with no pause
    // between the samples, an update is nearly always waiting when the stop comes.
    b->setRefreshInterval(0);
    // Whether an update is waiting at the stop depends on timing, so a single try could miss it.
    for (int round = 0; round < 20; ++round) {
        if (!b->isRunning())
            b->start();
        // Counted per stopwatch, since the other one's updates would raise the thread's total. Two
        // new updates show that samples reach this one again after its start.
        const quint64 bBefore = thread->clientUpdateCount(b->refreshClient());
        QTRY_VERIFY(thread->clientUpdateCount(b->refreshClient()) > bBefore + 1);
        b->stop();
        QCOMPARE(b->totalText(), formatTimeText(b->stopwatch().stopTime() - b->stopwatch().startTime()));
    }
    const QString frozen = b->totalText();
    const quint64 bUpdates = thread->clientUpdateCount(b->refreshClient());
    const quint64 aUpdates = thread->clientUpdateCount(a->refreshClient());
    // Several updates of the running stopwatch give a late one for the stopped stopwatch time to
    // arrive; without this wait the next two checks would pass too early.
    QTRY_VERIFY(thread->clientUpdateCount(a->refreshClient()) > aUpdates + 3);
    QCOMPARE(b->totalText(), frozen);
    QCOMPARE(thread->clientUpdateCount(b->refreshClient()), bUpdates);
    a->stop();
    // The thread pauses with the stop of the last running stopwatch, not with the first stop.
    QVERIFY(thread->isPaused());
    const quint64 parkedAt = thread->sampleCount();
    QTest::qWait(100);
    QCOMPARE(thread->sampleCount(), parkedAt); // parked while none runs
    Clock::setInstance(&m_clock);
}

void TestStopwatchSet::eachKeepsItsOwnPause()
{
    Clock::setInstance(nullptr);
    StopwatchSet set;
    StopwatchSession *fast = set.session(0);
    StopwatchSession *slow = set.add();
    fast->setRefreshInterval(10);
    slow->setRefreshInterval(60);
    fast->start();
    slow->start();
    QTest::qWait(1200);
    const quint64 f = set.refreshThread()->clientUpdateCount(fast->refreshClient());
    const quint64 s = set.refreshThread()->clientUpdateCount(slow->refreshClient());
    fast->stop();
    slow->stop();
    // About 100 and 20 updates; loose bounds, as a busy machine makes every pause longer.
    qDebug("%llu updates at a 10 ms pause, %llu at 60 ms", f, s);
    // 1200 ms hold 20 pauses of 60 ms. If the slow stopwatch were updated at the fast one's pace,
    // the count would be near 100 and break the upper bound.
    QVERIFY2(s >= 5 && s <= 23, qPrintable(QString::number(s)));
    // A ratio instead of a fixed count, as a busy machine slows both: 20 slow updates ask for at
    // least 60 fast ones.
    QVERIFY2(f >= 3 * s, qPrintable(u"%1 against %2"_s.arg(f).arg(s)));
    Clock::setInstance(&m_clock);
}

// Runs with a QCoreApplication and no display; the save timers and the updates from the refresh
// thread need its event loop.
QTEST_GUILESS_MAIN(TestStopwatchSet)
#include "tst_stopwatchset.moc"

/*
 * Writes the state of a stopwatch to an ini file and reads it back, checking the exact bytes, the
 * number of rewrites and what happens with damaged counts. Each test has its own temporary folder
 * and opens its own stores there. Values are mostly read through a second store, so that they come
 * from the file and not from what the first one holds. Readers are given a fallback time, which
 * stands in for values the file lacks; the tests use it to tell stored laps from filled-in ones.
 */
#include "settings/AppIniClass.h"
#include "common/LapLimit.h"
#include "stopwatch/StatePersistence.h"
#include "stopwatch/Stopwatch.h"
#include "tests/SizeRows.h"

#include <QFile>
#include <limits>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestPersistence : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void writesEveryValueInOrderInOneRewrite();
    void roundTripKeepsValuesExactly();
    void emptyFileGivesClear();
    void lapCountGuard_data();
    void lapCountGuard();
    void countBeyondTheFileStaysReadable_data();
    void countBeyondTheFileStaysReadable();
    void shorterListLeavesOldLapValues();
    void longestStateFitsTheReadLimit();
    void tenThousandLapsOneWrite();
    void lapsAroundOtherOptionsKeepTheirPlaces();
    void restoredLapsAreHeldOnce();

private:
    QString path() const { return m_dir->filePath(u"Data.ini"_s); }
    // The file is closed, and so flushed, when the QFile goes out of scope. A store that is
    // already open is not told of the change; it has to open the file again.
    void writeFile(const QByteArray &bytes) const
    {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    std::unique_ptr<QTemporaryDir> m_dir;
    // The fallback handed to most reads. It differs from the times in the test files, so a value
    // equal to it was missing from the file.
    const DateTime now = 46013.5;
};

void TestPersistence::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
}

void TestPersistence::writesEveryValueInOrderInOneRewrite()
{
    AppIni ini;
    ini.setDecimalSeparator(u'.');
    QVERIFY(ini.setIniFileName(path()));
    Stopwatch w;
    // The times are sums of binary fractions and so exact as doubles: the lap is 46013.375 -
    // 46013.25 = 0.125, and the text can be compared byte by byte.
    w.start(46013.25);
    w.lap(46013.375);
    // stop() takes no time of its own here: the time set on this line is the one found as
    // StopTime.
    w.setCurrentTime(46013.5);
    w.stop();
    QVERIFY(writeStoredStopwatch(ini, w));
    // All values go out in one rewrite of the file. One rewrite a value would give seven.
    QCOMPARE(ini.fileWriteCount(), 1);
    QFile file(path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("\xEF\xBB\xBF[Main]\r\nStartTime=46013.25\r\nStartTimeLap=46013.375\r\n"
                                        "StopTime=46013.5\r\nIsClear=0\r\nIsStopped=1\r\nLapsCount=1\r\n"
                                        "Lap0=0.125\r\n\r\n"));
}

void TestPersistence::roundTripKeepsValuesExactly()
{
    AppIni ini;
    QVERIFY(ini.setIniFileName(path()));
    Stopwatch w;
    w.start(46013.123456789);
    w.lap(46013.123456789 + 5.22 / 86400);
    w.lap(46013.123456789 + 11.42 / 86400);
    QVERIFY(writeStoredStopwatch(ini, w));

    // A second store knows only what is in the file; the first could answer from memory.
    AppIni reread;
    QVERIFY(reread.setIniFileName(path()));
    const StoredStopwatch s = readStoredStopwatch(reread, now);
    QVERIFY(!s.isClear);
    QVERIFY(!s.isStopped);
    QCOMPARE(s.laps.size(), 2);
    // 15 significant digits: well under a microsecond for present-day day counts.
    QVERIFY(qAbs(s.startTime - w.startTime()) * 86400e6 < 10);
    // The factor 86400e6 turns days into microseconds. A start time with five digits before the
    // point keeps ten after it, so rounding may cost 5e-11 days or about 4 microseconds, hence the
    // limit of 10. A lap is a small fraction of a day, keeps more decimals and has to be within 1.
    QVERIFY(qAbs(s.laps.at(1) - w.laps().at(1)) * 86400e6 < 1);
}

void TestPersistence::emptyFileGivesClear()
{
    writeFile(QByteArray());
    AppIni ini;
    QVERIFY(ini.setIniFileName(path()));
    const StoredStopwatch s = readStoredStopwatch(ini, now);
    // Without any values the stopwatch is clear and stopped, and both times take the fallback. A
    // clear state and no laps must go together.
    QVERIFY(s.isClear);
    QVERIFY(s.isStopped);
    QCOMPARE(s.startTime, now);
    QCOMPARE(s.stopTime, now);
    QVERIFY(s.laps.isEmpty());
}

void TestPersistence::lapCountGuard_data()
{
    QTest::addColumn<QByteArray>("count");
    QTest::addColumn<int>("laps");
    QTest::newRow("stored two") << QByteArray("2") << 2;
    // The file holds two lap lines. A higher count is believed, and the laps without a line are
    // filled in.
    QTest::newRow("more than stored, fewer than lines") << QByteArray("4") << 4;
    QTest::newRow("negative") << QByteArray("-5") << 0;
    // Larger than a 32-bit integer can hold, so it counts as no number and gives 0 laps. The next
    // large rows still fit and are cut to the cap instead.
    QTest::newRow("too large to hold") << QByteArray("99999999999") << 0;
    QTest::newRow("file cut short") << QByteArray("20") << 20;
    QTest::newRow("absurd count is capped") << QByteArray("2000000000") << 400'000;
    QTest::newRow("largest count is capped") << QByteArray("2147483647") << 400'000;
    QTest::newRow("hex") << QByteArray("0x2") << 2;
    QTest::newRow("garbage") << QByteArray("two") << 0;
}

void TestPersistence::lapCountGuard()
{
    QFETCH(QByteArray, count);
    QFETCH(int, laps);
    LAPSMITH_SKIP_SIZE_ONLY_ROW(laps);
    writeFile("\xEF\xBB\xBF[Main]\r\nIsClear=0\r\nIsStopped=1\r\nStartTime=46013\r\nStopTime=46013.25\r\n"
              "LapsCount=" + count + "\r\nLap0=0.01\r\nLap1=0.02\r\n");
    AppIni ini;
    ini.setDecimalSeparator(u'.');
    QVERIFY(ini.setIniFileName(path()));
    const StoredStopwatch s = readStoredStopwatch(ini, now);
    QCOMPARE(s.laps.size(), laps);
    // The rows that expect 0 laps have nothing to look at; for the others, Lap0 and Lap1 must be
    // the values of the file.
    if (laps >= 2) {
        // The stored laps are never dropped for a wrong count.
        QCOMPARE(s.laps.at(0), 0.01);
        QCOMPARE(s.laps.at(1), 0.02);
    }
    // From index 2 on there is no line in the file. The fourth lap and the last one stand for the
    // filled-in part, up to 400,000 laps.
    if (laps >= 4) {
        QCOMPARE(s.laps.at(3), now); // missing values default to the present clock value
        QCOMPARE(s.laps.last(), now);
    }
    QCOMPARE(s.stopTime, 46013.25); // the rest of the state is read as usual
}

// A small file whose count asks for far more laps than it holds: the laps filled in are written
// back, and the file written must be one the store still reads (else the state is lost for good).
void TestPersistence::countBeyondTheFileStaysReadable_data()
{
    QTest::addColumn<QByteArray>("count");
    QTest::newRow("six digits") << QByteArray("999999");
    QTest::newRow("largest count") << QByteArray("2147483647");
}

void TestPersistence::countBeyondTheFileStaysReadable()
{
    QFETCH(QByteArray, count);
    LAPSMITH_SKIP_SIZE_ONLY_ROW(count.toLongLong());
    writeFile("\xEF\xBB\xBF[Main]\r\nIsClear=0\r\nStartTime=46013.4610621296\r\nLapsCount=" + count
              + "\r\nLap0=0.01\r\n");
    StoredStopwatch stored;
    {
        // The inner block closes the first store before the file is measured and opened again.
        AppIni ini;
        ini.setDecimalSeparator(u'.');
        QVERIFY(ini.setIniFileName(path()));
        // This fallback is picked for its length: 22 characters with sign, 15 digits and exponent.
        // As it fills every missing lap, the file written back becomes about as large as such a
        // count can make it.
        stored = readStoredStopwatch(ini, -1.23456789012345e-300);
        QVERIFY(stored.laps.size() > 1);
        QVERIFY(writeStoredStopwatch(ini, stored));
    }
    QVERIFY(QFileInfo(path()).size() <= AppIni::kMaxFileBytes);
    AppIni again;
    again.setDecimalSeparator(u'.');
    QVERIFY2(again.setIniFileName(path()), qPrintable(again.errorString()));
    // The fallback is 0 this time. A lap lost on the way would read as 0, and the check of the
    // last lap would fail.
    const StoredStopwatch back = readStoredStopwatch(again, 0);
    QCOMPARE(back.laps.size(), stored.laps.size());
    QCOMPARE(back.laps.first(), 0.01);
    QCOMPARE(back.laps.last(), -1.23456789012345e-300);
    QCOMPARE(back.startTime, 46013.4610621296);
}

// The file limit is derived from the lap limit: a state of kMaxLaps laps, each written as the
// longest value the program writes, with every option and placement beside it, is read back whole.
void TestPersistence::longestStateFitsTheReadLimit()
{
    {
        AppIni ini;
        ini.setDecimalSeparator(u'.');
        QVERIFY(ini.setIniFileName(path()));
        // The values written while the batch is open are put in the file by its commit, which has
        // to come before the bytes are read below.
        AppIni::Batch batch(ini);
        // The lowest int is used for its text, -2147483648, the longest an int can have.
        for (const char *name : {"TMainFormTop", "TMainFormLeft", "TMainFormHeight", "TMainFormWidth",
                                 "TMainFormState", "TFloatingFormTop", "TFloatingFormLeft", "TFloatingFormHeight",
                                 "TFloatingFormWidth", "TFloatingFormState", "LapsHeight", "Language"})
            ini.writeInteger(QString::fromLatin1(name), std::numeric_limits<int>::min());
        for (const char *name : {"ShowFloatingWindow", "MetronomeOn", "StayOnTop", "FloatingOnTop"})
            ini.writeBool(QString::fromLatin1(name), true);
        // The room beside the laps taken by keys the program does not know, but for 8 KB.
        ini.writeDateTime(u"Unknown"_s, 0);
        QVERIFY(batch.commit());
        QFile file(path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray text = file.readAll();
        file.close();
        // The short placeholder gets its key into the file in the store's own layout; its value is
        // then blown up in the raw text, past the store.
        text.replace("Unknown=0", "Unknown=" + QByteArray(kSettingsRoomBytes - 8192, 'x'));
        writeFile(text);
        // Leaving the file and opening it again makes the store read the enlarged text. Otherwise
        // it would go on with the content from before.
        QVERIFY(ini.setIniFileName(QString()));
        QVERIFY(ini.setIniFileName(path()));
        StoredStopwatch state;
        state.startTime = state.startTimeLap = state.stopTime = -std::numeric_limits<double>::max();
        state.isClear = false;
        state.laps = QList<DateTime>(kMaxLaps, -std::numeric_limits<double>::max());
        QString error;
        QVERIFY2(writeStoredStopwatch(ini, state, &error), qPrintable(error));
    }
    const qint64 size = QFileInfo(path()).size();
    QVERIFY2(size <= AppIni::kMaxFileBytes, qPrintable(QString::number(size)));
    // A lower bound, so that the test can't pass with short lines. Low lap numbers such as Lap0
    // make shorter lines than high ones, so the average may fall up to three bytes below the
    // longest.
    QVERIFY(size > kMaxLaps * (kMaxLapLineBytes - 3)); // the lap lines were the longest ones
    AppIni again;
    again.setDecimalSeparator(u'.');
    QVERIFY2(again.setIniFileName(path()), qPrintable(again.errorString()));
    const StoredStopwatch back = readStoredStopwatch(again, now);
    QCOMPARE(back.laps.size(), kMaxLaps);
    QCOMPARE(back.laps.last(), -std::numeric_limits<double>::max());
}

void TestPersistence::shorterListLeavesOldLapValues()
{
    AppIni ini;
    QVERIFY(ini.setIniFileName(path()));
    Stopwatch w;
    w.start(46013.0);
    for (int i = 1; i <= 3; ++i)
        w.lap(46013.0 + i / 86400.0);
    QVERIFY(writeStoredStopwatch(ini, w));
    // Three laps less two: after the first call the old lap 1 is lap 0, so the same index is
    // deleted twice.
    w.deleteLap(0);
    w.deleteLap(0);
    QVERIFY(writeStoredStopwatch(ini, w));
    QFile file(path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The count decides how many laps are read. The lines of Lap1 and Lap2 stay in the file
    // unused, so reading by the lines present instead of the count would bring deleted laps back.
    QVERIFY(bytes.contains("LapsCount=1\r\n"));
    QVERIFY(bytes.contains("Lap2="));
    QCOMPARE(readStoredStopwatch(ini, now).laps.size(), 1);
}

void TestPersistence::tenThousandLapsOneWrite()
{
    AppIni ini;
    QVERIFY(ini.setIniFileName(path()));
    Stopwatch w;
    w.start(46013.0);
    for (int i = 1; i <= 10000; ++i)
        w.lap(46013.0 + i / 86400.0);
    QVERIFY(writeStoredStopwatch(ini, w));
    // The number of rewrites must not grow with the number of laps.
    QCOMPARE(ini.fileWriteCount(), 1);
    AppIni reread;
    QVERIFY(reread.setIniFileName(path()));
    const StoredStopwatch s = readStoredStopwatch(reread, now);
    QCOMPARE(s.laps.size(), 10000);
    // 1e-10 days is 8.64 microseconds. Neighbouring doubles near 46013 are about 7e-12 days apart,
    // so taking the lap as a difference of two times stays well within it.
    QVERIFY(qAbs(s.laps.last() - 10000 / 86400.0) < 1e-10); // below 10 microseconds
}

void TestPersistence::lapsAroundOtherOptionsKeepTheirPlaces()
{
    AppIni ini;
    ini.setDecimalSeparator(u'.');
    QVERIFY(ini.setIniFileName(path()));
    Stopwatch w;
    w.start(46013.25);
    w.lap(46013.375);
    w.lap(46013.5);
    QVERIFY(writeStoredStopwatch(ini, w));
    // Puts a foreign key right after Lap1, so the lap taken next can't be added directly behind
    // the other laps.
    QVERIFY(ini.writeBool(u"StayOnTop"_s, true));
    w.lap(46013.625);
    QVERIFY(writeStoredStopwatch(ini, w));
    // Keys already in the file are changed where they stand, such as LapsCount, now 3. Lap2 is new
    // and goes to the end of the section, behind StayOnTop. The stopwatch still runs, so IsStopped
    // is 0 and StopTime stays at the start time.
    const QByteArray expected("\xEF\xBB\xBF[Main]\r\nStartTime=46013.25\r\nStartTimeLap=46013.625\r\n"
                              "StopTime=46013.25\r\nIsClear=0\r\nIsStopped=0\r\nLapsCount=3\r\n"
                              "Lap0=0.125\r\nLap1=0.25\r\nStayOnTop=1\r\nLap2=0.375\r\n\r\n");
    QFile file(path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), expected);

    // Read back and written again unchanged, the file stays byte for byte the same.
    AppIni reread;
    reread.setDecimalSeparator(u'.');
    QVERIFY(reread.setIniFileName(path()));
    const StoredStopwatch s = readStoredStopwatch(reread, now);
    QCOMPARE(s.laps, (QList<DateTime>{0.125, 0.25, 0.375}));
    QVERIFY(writeStoredStopwatch(reread, s));
    // Closed and opened again, so that the second readAll starts at the first byte of the file now
    // on disk.
    file.close();
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), expected);
}

// The restored lap list and the store's copy of it are one list until the stopwatch changes it.
void TestPersistence::restoredLapsAreHeldOnce()
{
    AppIni ini;
    QVERIFY(ini.setIniFileName(path()));
    Stopwatch w;
    w.start(46013.0);
    for (int i = 1; i <= 1000; ++i)
        w.lap(46013.0 + i / 86400.0);
    QVERIFY(writeStoredStopwatch(ini, w));
    AppIni reread;
    QVERIFY(reread.setIniFileName(path()));
    const StoredStopwatch first = readStoredStopwatch(reread, now);
    const StoredStopwatch second = readStoredStopwatch(reread, now);
    QCOMPARE(first.laps.size(), 1000);
    // Equal contents would not be enough: both lists have to use the same memory, so that a long
    // list of laps is not held twice. They are const, so looking at them does not detach a copy.
    QVERIFY(first.laps.isSharedWith(second.laps));
    QCOMPARE(first.laps, second.laps);
}

QTEST_GUILESS_MAIN(TestPersistence)
#include "tst_persistence.moc"

/*
 * Checks AppIni, a settings store that keeps its values in an INI file once it has a file name and
 * in QSettings without one. The usual path is to lay down a file byte by byte, point a store at it
 * with setIniFileName(), read or write values, then compare the bytes on disk or reopen the file
 * with a second store, which cannot see the first one's memory. A replaced file writer plays the
 * full or slow disk. Every test row works in its own temporary folder, while the 8-bit encoding
 * and the QSettings path belong to the whole process and outlast a test.
 */
#include "common/TextEncoding.h"
#include "common/AtomicFile.h"
#include "settings/AppIniClass.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <latch>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Qt Test runs the private slots in the order declared. A slot ending in _data fills the rows of
// its namesake and runs once, before init() has made the folder for the first row, so rows must
// hold no path taken from m_dir.
class TestAppIni : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void missingFileGivesDefaultsAndFirstWriteCreatesIt();
    void typedReads_data();
    void typedReads();
    void dateTimeUsesTheDecimalSeparator();
    void otherSectionsAndCommentsAtTheFirstWrite();
    void conversionOnOpen_data();
    void conversionOnOpen();
    void conversionKeepsEveryCharacter_data();
    void conversionKeepsEveryCharacter();
    void sameNameDoesNothing();
    void batchWritesOnce();
    void batchEndedWithoutCommitKeepsItsWrites();
    void storeIsFreeWhileTheFileIsWritten();
    void valueAsStoredLeavesTheFileAlone_data();
    void valueAsStoredLeavesTheFileAlone();
    void failedWriteKeepsTheFileAndIsReported();
    void failedWriteInABatchLeavesThePreviousStateWhole();
    void atomicWriteFailsCleanly();
    void unreadableFileIsNotOverwritten_data();
    void unreadableFileIsNotOverwritten();
    void sizeLimit_data();
    void sizeLimit();
    void noWriteGoesBeyondTheReadLimit();
    void staleSaveFilesRemovedAtTheFirstWrite_data();
    void staleSaveFilesRemovedAtTheFirstWrite();
    void staleSaveFilesLookedForOncePerFileName();
    void registryBackend();

private:
    QString path() const { return m_dir->filePath(u"Data.ini"_s); }
    // A missing file and an empty one both give an empty array, so tests that care about the
    // difference ask QFile::exists() as well.
    QByteArray fileBytes() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Overwrites the file in place, behind the back of a store already open on it. The QFile
    // closes on return, which flushes the bytes before a store reads them. A failed QVERIFY here
    // leaves only this helper; the calling test records the failure and runs on.
    void writeFile(const QByteArray &bytes) const
    {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Owns the folder of the current row; replacing or destroying it deletes the folder with its
    // contents.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestAppIni::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // Fixes the encoding for files without a byte order mark, so that results do not depend on the
    // locale of the machine. With Latin-1 the byte EB reads as ë.
    setAnsiEncoding(QStringConverter::Latin1);
}

void TestAppIni::init()
{
    // The new folder is made before the old one is deleted, so two rows in a row never share a
    // path.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Naming a file that does not exist succeeds and creates nothing, and neither do reads that fall
// back to their defaults. The first write lays down the whole form: UTF-8 mark, section, CRLF
// lines and a blank line after the section.
void TestAppIni::missingFileGivesDefaultsAndFirstWriteCreatesIt()
{
    AppIni ini;
    QVERIFY(ini.usesRegistry());
    QVERIFY(ini.setIniFileName(path()));
    QVERIFY(!ini.usesRegistry());
    QCOMPARE(ini.readInteger(u"LapsHeight"_s, 268), 268);
    QCOMPARE(ini.readBool(u"StayOnTop"_s, true), true);
    QCOMPARE(ini.readDateTime(u"StartTime"_s, 1.25), 1.25);
    QVERIFY(!QFile::exists(path()));
    QVERIFY(ini.writeBool(u"MetronomeOn"_s, true));
    QCOMPARE(fileBytes(), QByteArray("\xEF\xBB\xBF[Main]\r\nMetronomeOn=1\r\n\r\n"));
}

// Each stored text goes through both readers. An asInteger of 77 means that the text was refused
// as a number; readBool() goes by the number too, so 2 and 0x1F are true.
void TestAppIni::typedReads_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("asInteger");
    QTest::addColumn<bool>("asBool");
    // Defaults: 77 and false.
    QTest::newRow("hex") << QByteArray("0x1F") << 31 << true;
    QTest::newRow("hex letters without prefix") << QByteArray("1F") << 77 << false;
    QTest::newRow("two is true") << QByteArray("2") << 2 << true;
    QTest::newRow("zero") << QByteArray("0") << 0 << false;
    QTest::newRow("yes is no number") << QByteArray("yes") << 77 << false;
    // The word does not count as true: readBool() comes back with false, the default that
    // typedReads() passes.
    QTest::newRow("word true") << QByteArray("true") << 77 << false;
    QTest::newRow("12a") << QByteArray("12a") << 77 << false;
    QTest::newRow("empty") << QByteArray("") << 77 << false;
    QTest::newRow("blanks around") << QByteArray("   5   ") << 5 << true;
}

void TestAppIni::typedReads()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, asInteger);
    QFETCH(bool, asBool);
    writeFile("\xEF\xBB\xBF[Main]\r\nValue=" + stored + "\r\n");
    AppIni ini;
    QVERIFY(ini.setIniFileName(path()));
    // The file spells the key "Value"; reading it as "value" and "VALUE" shows that letter case is
    // ignored in key names.
    QCOMPARE(ini.readInteger(u"value"_s, 77), asInteger);
    QCOMPARE(ini.readBool(u"VALUE"_s, false), asBool);
}

// The separator set on the store decides how numbers are written, but reading takes a comma or a
// point whichever is set.
void TestAppIni::dateTimeUsesTheDecimalSeparator()
{
    AppIni ini;
    ini.setDecimalSeparator(u',');
    QVERIFY(ini.setIniFileName(path()));
    QVERIFY(ini.writeDateTime(u"StartTime"_s, 42370.5));
    QCOMPARE(fileBytes(), QByteArray("\xEF\xBB\xBF[Main]\r\nStartTime=42370,5\r\n\r\n"));
    QCOMPARE(ini.readDateTime(u"StartTime"_s, 0), 42370.5);
    // The same file read under a locale with a decimal point still gives the clock value, so a
    // change of locale does not lose a running stopwatch.
    ini.setDecimalSeparator(u'.');
    QCOMPARE(ini.readDateTime(u"StartTime"_s, 7.0), 42370.5);
    QVERIFY(ini.writeDateTime(u"StopTime"_s, 42370.25));
    QVERIFY(fileBytes().contains("StopTime=42370.25\r\n"));
    // Text that is no number under either separator gives the default.
    writeFile("\xEF\xBB\xBF[Main]\r\nStartTime=4,5.6\r\nStopTime=soon\r\n");
    // A new store is needed, since the first one would not notice that the file was replaced under
    // it. "4,5.6" holds both separators, so exchanging one for the other still leaves no number.
    AppIni damaged;
    QVERIFY(damaged.setIniFileName(path()));
    QCOMPARE(damaged.readDateTime(u"StartTime"_s, 7.0), 7.0);
    QCOMPARE(damaged.readDateTime(u"StopTime"_s, 7.0), 7.0);
}

// The first write puts the whole file into the store's own form. The comment line and the blanks
// around "Colour = blue" go, the foreign section and its value stay in their place, and a new key
// lands at the end of [Main].
void TestAppIni::otherSectionsAndCommentsAtTheFirstWrite()
{
    writeFile("\xEF\xBB\xBF; written by hand\r\n\r\n[Other]\r\n  Colour = blue \r\n\r\n[Main]\r\nLapsHeight=300\r\n");
    AppIni ini;
    QVERIFY(ini.setIniFileName(path()));
    QCOMPARE(ini.readInteger(u"LapsHeight"_s, 0), 300);
    QVERIFY(ini.writeInteger(u"LapsHeight"_s, 310));
    QVERIFY(ini.writeInteger(u"TMainFormTop"_s, -20));
    QCOMPARE(fileBytes(), QByteArray("\xEF\xBB\xBF[Other]\r\nColour=blue\r\n\r\n"
                                     "[Main]\r\nLapsHeight=310\r\nTMainFormTop=-20\r\n\r\n"));
}

void TestAppIni::conversionOnOpen_data()
{
    QTest::addColumn<QByteArray>("original");
    const QString text = u"[Main]\r\nName=Zoë\r\nLapsCount=1\r\n"_s;
    // The same text in each encoding, behind the byte order mark that tells them apart. For ë,
    // U+00EB, little endian gives EB 00 and big endian 00 EB.
    QByteArray utf16le("\xFF\xFE");
    for (const QChar c : text) {
        utf16le += char(c.unicode() & 0xff);
        utf16le += char(c.unicode() >> 8);
    }
    QByteArray utf16be("\xFE\xFF");
    for (const QChar c : text) {
        utf16be += char(c.unicode() >> 8);
        utf16be += char(c.unicode() & 0xff);
    }
    QTest::newRow("UTF-16 LE") << utf16le;
    QTest::newRow("UTF-16 BE") << utf16be;
    QTest::newRow("8-bit") << text.toLatin1();
    // Has bare LF line ends and no line end after the last value, yet must come out as the same
    // bytes as the other rows: each line gets its CRLF, the last one included.
    QTest::newRow("8-bit with LF lines") << QByteArray("[Main]\nName=Zo\xEB\nLapsCount=1");
}

// Conversion changes encoding and line ends only. It does not add the blank line after the section
// that a write of a value does, which is why the expected bytes end after LapsCount.
void TestAppIni::conversionOnOpen()
{
    QFETCH(QByteArray, original);
    writeFile(original);
    AppIni ini;
    QVERIFY(ini.setIniFileName(path()));
    // Converted the moment the store is pointed at it, before any value is read or written.
    QCOMPARE(fileBytes(), QByteArray("\xEF\xBB\xBF[Main]\r\nName=Zo\xC3\xAB\r\nLapsCount=1\r\n"));
    QCOMPARE(ini.readInteger(u"LapsCount"_s, 0), 1);
}

void TestAppIni::conversionKeepsEveryCharacter_data()
{
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<QByteArray>("converted");
    QTest::addColumn<QString>("otherName");
    QTest::newRow("Latin-1, another program's section")
        << QByteArray("[Other]\r\nName=Caf\xE9\r\n\r\n[Main]\r\nLapsCount=2\r\nStayOnTop=1\r\n")
        << QByteArray("\xEF\xBB\xBF[Other]\r\nName=Caf\xC3\xA9\r\n\r\n[Main]\r\nLapsCount=2\r\nStayOnTop=1\r\n")
        << u"Café"_s;
    // In Latin-1 the bytes 80, 84 and 93 are control characters; in Windows-1252 they are €, „ and
    // “. The row must give the Windows-1252 characters even when the encoding is set to Latin-1,
    // so the euro becomes E2 82 AC in UTF-8.
    QTest::newRow("Windows-1252 euro and quotes")
        << QByteArray("[Other]\r\nName=\x80 \x84x\x93\r\n[Main]\r\nLapsCount=2\r\n")
        << QByteArray("\xEF\xBB\xBF[Other]\r\nName=\xE2\x82\xAC \xE2\x80\x9Ex\xE2\x80\x9C\r\n[Main]\r\nLapsCount=2\r\n")
        << u"€ „x“"_s;
    // Valid UTF-8 without a mark is taken as UTF-8: only the mark is added.
    QTest::newRow("UTF-8 without a mark")
        << QByteArray("[Other]\r\nName=Caf\xC3\xA9 \xE2\x82\xAC\r\n[Main]\r\nLapsCount=2\r\n")
        << QByteArray("\xEF\xBB\xBF[Other]\r\nName=Caf\xC3\xA9 \xE2\x82\xAC\r\n[Main]\r\nLapsCount=2\r\n")
        << u"Café €"_s;
}

void TestAppIni::conversionKeepsEveryCharacter()
{
    QFETCH(QByteArray, original);
    QFETCH(QByteArray, converted);
    QFETCH(QString, otherName);
    // The same whatever the locale's 8-bit encoding (UTF-8 on most Linux systems).
    for (const auto ansi : {QStringConverter::Utf8, QStringConverter::Latin1}) {
        setAnsiEncoding(ansi);
        // Put back for each pass, because the pass before has converted the file and changed
        // LapsCount.
        writeFile(original);
        {
            AppIni ini;
            QVERIFY(ini.setIniFileName(path()));
            QCOMPARE(fileBytes(), converted);
            QCOMPARE(ini.readInteger(u"LapsCount"_s, 0), 2);
            QVERIFY(ini.writeInteger(u"LapsCount"_s, 3));
        }
        // Another program's section is written back with its characters as they were.
        IniFile written;
        // Read through IniFile, which takes a section name; the read methods of AppIni take only a
        // key.
        written.setText(decodeText(fileBytes()));
        QString name;
        QVERIFY(written.readValue(u"Other"_s, u"Name"_s, &name));
        QCOMPARE(name, otherName);
        QVERIFY(fileBytes().startsWith("\xEF\xBB\xBF[Other]\r\n"));
    }
    // The encoding is not tied to one store, so it goes back to the value that initTestCase()
    // chose.
    setAnsiEncoding(QStringConverter::Latin1);
}

// A second call with the name already in use succeeds without reading the file again. The store
// goes on with the 1 in its memory although the file now says 2.
void TestAppIni::sameNameDoesNothing()
{
    writeFile("\xEF\xBB\xBF[Main]\r\nLapsCount=1\r\n");
    AppIni ini;
    QVERIFY(ini.setIniFileName(path()));
    writeFile("\xEF\xBB\xBF[Main]\r\nLapsCount=2\r\n");
    QVERIFY(ini.setIniFileName(path()));
    QCOMPARE(ini.readInteger(u"LapsCount"_s, 0), 1);
}

void TestAppIni::batchWritesOnce()
{
    AppIni ini;
    QVERIFY(ini.setIniFileName(path()));
    AppIni::Batch batch(ini);
    // Dividing by 86400.0 gives i seconds as a part of a day, 999 being about 0.01156. With an
    // integer divisor every lap would be 0.
    for (int i = 0; i < 1000; ++i)
        QVERIFY(ini.writeDateTime(u"Lap"_s + QString::number(i), i / 86400.0));
    QCOMPARE(ini.fileWriteCount(), 0);
    QVERIFY(!QFile::exists(path()));
    QVERIFY(batch.commit());
    QCOMPARE(ini.fileWriteCount(), 1);
    QVERIFY(fileBytes().contains("Lap999="));
    // Outside a batch each write reaches the file at once.
    QVERIFY(ini.writeInteger(u"LapsCount"_s, 1000));
    // The batch object is still in scope here, but its commit() has ended it, so this write is no
    // longer collected.
    QCOMPARE(ini.fileWriteCount(), 2);
    QVERIFY(fileBytes().contains("LapsCount=1000"));
}

// Leaving a batch is neither a commit nor a rollback: the file is not written, but the values stay
// in memory and go out with the next write that reaches the file.
void TestAppIni::batchEndedWithoutCommitKeepsItsWrites()
{
    AppIni ini;
    QVERIFY(ini.setIniFileName(path()));
    {
        AppIni::Batch batch(ini);
        ini.writeInteger(u"LapsCount"_s, 7);
        // Left without commit(), as on an early return.
    }
    QCOMPARE(ini.fileWriteCount(), 0);
    QCOMPARE(ini.readInteger(u"LapsCount"_s, 0), 7);
    // The store is free again: another thread's write is not held up.
    std::unique_ptr<QThread> other(QThread::create([&ini] { ini.writeBool(u"StayOnTop"_s, true); }));
    other->start();
    // The time limit turns a store still held by the finished batch into a failed check instead of
    // a test that hangs.
    QVERIFY(other->wait(5000));
    // That write took the batch's value to the file as well.
    QCOMPARE(ini.fileWriteCount(), 1);
    AppIni reread;
    QVERIFY(reread.setIniFileName(path()));
    QCOMPARE(reread.readInteger(u"LapsCount"_s, 0), 7);
    QCOMPARE(reread.readBool(u"StayOnTop"_s, false), true);
}

void TestAppIni::storeIsFreeWhileTheFileIsWritten()
{
    AppIni ini;
    QVERIFY(ini.setIniFileName(path()));
    // The saver opens this latch from inside the file writer, so passing writing.wait() proves
    // that the disk write has begun. The second latch holds it there until this test lets it go.
    std::latch writing(1);
    std::latch release(1);
    int calls = 0;
    ini.setFileWriter([&](const QString &fileName, const QByteArray &bytes, QString *error) {
        // Blocks the first write alone, or the last write of the test would meet the same code.
        // The counter needs no lock: the saver uses it first, this thread only after
        // saver->wait(), and the reader never commits.
        if (++calls == 1) {
            writing.count_down();
            release.wait();
        }
        return writeFileAtomically(fileName, bytes, error);
    });
    std::unique_ptr<QThread> saver(QThread::create([&ini] {
        AppIni::Batch batch(ini);
        ini.writeInteger(u"LapsCount"_s, 1);
        (void)batch.commit();
    }));
    saver->start();
    writing.wait();
    // The saver is in its disk write: reads, and writes into a batch, go on meanwhile.
    std::unique_ptr<QThread> reader(QThread::create([&ini] {
        (void)ini.readInteger(u"LapsCount"_s, 0);
        // Left without commit(), so this thread changes memory only and has no reason to wait for
        // the disk.
        AppIni::Batch batch(ini);
        ini.writeInteger(u"LapsHeight"_s, 120);
    }));
    reader->start();
    // The result is kept and checked later. A QVERIFY here would return while the saver still
    // waits on latches that live in this stack frame.
    const bool readerDone = reader->wait(3000);
    release.count_down();
    QVERIFY(saver->wait(5000));
    QVERIFY(reader->wait(5000));
    QVERIFY2(readerDone, "the store stayed locked while another thread wrote its file");
    // The newest text is the one on disk.
    QVERIFY(ini.writeInteger(u"StayOnTop"_s, 1));
    // LapsHeight was never committed by the reader. Finding 120 on disk shows that the last write
    // took the whole memory along, not only its own value.
    AppIni reread;
    QVERIFY(reread.setIniFileName(path()));
    QCOMPARE(reread.readInteger(u"LapsCount"_s, 0), 1);
    QCOMPARE(reread.readInteger(u"LapsHeight"_s, 0), 120);
    QCOMPARE(reread.readInteger(u"StayOnTop"_s, 0), 1);
}

void TestAppIni::valueAsStoredLeavesTheFileAlone_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("failFirst"); // the first write fails as on a full disk
    // How much fileWriteCount() must grow when the test writes StayOnTop as false.
    QTest::addColumn<int>("rewrites");
    QTest::newRow("as stored") << QByteArray("\xEF\xBB\xBF[Main]\r\nStayOnTop=0\r\nLapsHeight=268\r\n") << false << 0;
    QTest::newRow("as stored, name spelled otherwise")
        << QByteArray("\xEF\xBB\xBF[Main]\r\nstayontop=0\r\nLapsHeight=268\r\n") << false << 0;
    // "00" is the same number as "0" but another text, and the text decides, so the file is
    // rewritten.
    QTest::newRow("stored otherwise") << QByteArray("\xEF\xBB\xBF[Main]\r\nStayOnTop=00\r\nLapsHeight=268\r\n") << false
                                      << 1;
    // A missing key counts as a change even when the value written is false.
    QTest::newRow("missing") << QByteArray("\xEF\xBB\xBF[Main]\r\nLapsHeight=268\r\n") << false << 1;
    // The failed write is still owed to the file: the next one makes it, even of the same value.
    QTest::newRow("after a failed write") << QByteArray("\xEF\xBB\xBF[Main]\r\nStayOnTop=0\r\nLapsHeight=268\r\n")
                                          << true << 1;
}

// A value written as the file holds it (the window writes its options at every start) does not
// rewrite the file.
void TestAppIni::valueAsStoredLeavesTheFileAlone()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, failFirst);
    QFETCH(int, rewrites);
    writeFile(stored);
    AppIni ini;
    QVERIFY(ini.setIniFileName(path()));
    if (failFirst) {
        ini.setFileWriter([](const QString &, const QByteArray &, QString *error) {
            *error = u"No space left on device"_s;
            return false;
        });
        QVERIFY(!ini.writeInteger(u"LapsHeight"_s, 300));
        // An empty function brings the store's own writer back.
        ini.setFileWriter({});
    }
    // Taken after the failed write, so the difference covers only the writeBool() below.
    const int before = ini.fileWriteCount();
    QVERIFY(ini.writeBool(u"StayOnTop"_s, false));
    QCOMPARE(ini.fileWriteCount() - before, rewrites);
    if (rewrites == 0) {
        QCOMPARE(fileBytes(), stored);
        return;
    }
    // The line end belongs to the search: "StayOnTop=00" would contain "tayOnTop=0" as well, but
    // not followed directly by CRLF.
    QVERIFY(fileBytes().contains("tayOnTop=0\r\n"));
    if (failFirst)
        QVERIFY(fileBytes().contains("LapsHeight=300\r\n"));
}

// The replaced writer touches no file, so unchanged bytes show that the store itself does nothing
// to the old file before it calls the writer. The writer's text becomes errorString().
void TestAppIni::failedWriteKeepsTheFileAndIsReported()
{
    AppIni ini;
    QVERIFY(ini.setIniFileName(path()));
    QVERIFY(ini.writeInteger(u"LapsHeight"_s, 200));
    const QByteArray before = fileBytes();
    ini.setFileWriter([](const QString &, const QByteArray &, QString *error) {
        *error = u"No space left on device"_s;
        return false;
    });
    QVERIFY(!ini.writeInteger(u"LapsHeight"_s, 300));
    QCOMPARE(ini.errorString(), u"No space left on device"_s);
    QCOMPARE(fileBytes(), before);
    // The value is kept in memory and reaches the file with the next write that succeeds.
    QCOMPARE(ini.readInteger(u"LapsHeight"_s, 0), 300);
    ini.setFileWriter({});
    QVERIFY(ini.writeBool(u"StayOnTop"_s, false));
    QVERIFY(fileBytes().contains("LapsHeight=300"));
}

// LapsCount and the Lap values belong together: a count of 3 with no Lap2 would be a state that
// was never saved. The batch goes out as one text, so it arrives whole or not at all.
void TestAppIni::failedWriteInABatchLeavesThePreviousStateWhole()
{
    AppIni ini;
    QVERIFY(ini.setIniFileName(path()));
    AppIni::Batch batch2(ini);
    ini.writeInteger(u"LapsCount"_s, 2);
    ini.writeDateTime(u"Lap0"_s, 0.5);
    ini.writeDateTime(u"Lap1"_s, 0.75);
    QVERIFY(batch2.commit());
    const QByteArray before = fileBytes();
    int calls = 0;
    ini.setFileWriter([&calls](const QString &, const QByteArray &, QString *error) {
        ++calls;
        *error = u"disk full"_s;
        return false;
    });
    AppIni::Batch batch3(ini);
    ini.writeInteger(u"LapsCount"_s, 3);
    ini.writeDateTime(u"Lap2"_s, 0.875);
    QVERIFY(!batch3.commit());
    // One attempt for the whole batch, with neither a try for each value nor a repeat after the
    // failure.
    QCOMPARE(calls, 1);
    QCOMPARE(fileBytes(), before);
}

void TestAppIni::atomicWriteFailsCleanly()
{
    QString error;
    const QString missingFolder = m_dir->filePath(u"no/such/folder/Data.ini"_s);
    QVERIFY(!writeFileAtomically(missingFolder, "x", &error));
    // The message must name the file, so that a user can tell which save failed.
    QVERIFY(error.contains(u"Data.ini"_s));
    QVERIFY(!QFile::exists(missingFolder));

    // A folder where the file should be: nothing is replaced.
    QVERIFY(QDir(m_dir->path()).mkdir(u"Data.ini"_s));
    QVERIFY(!writeFileAtomically(path(), "x", &error));
    QVERIFY(QFileInfo(path()).isDir());
    QVERIFY(!error.isEmpty());

    // No room for the temporary name beside the file (as a full disk leaves none): the old file
    // stays whole. This fails for root too.
    const QString longName = m_dir->filePath(QString(250, u'd'));
    {
        QFile old(longName);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // A file name may have 255 bytes on the usual Linux file systems. The 250 letters fit, but the
    // temporary name adds a dot and six letters, 257 in all, and cannot be created.
    QVERIFY(!writeFileAtomically(longName, "new", &error));
    QFile kept(longName);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("old"));

    // Without write access to the folder (not enforced for root).
    if (geteuid() != 0) {
        const QString folder = m_dir->filePath(u"locked"_s);
        QVERIFY(QDir().mkdir(folder));
        const QString file = folder + u"/Data.ini"_s;
        // The file has to exist before the folder is locked, so that there is old content to keep.
        QVERIFY(writeFileAtomically(file, "old", &error));
        // The folder can still be searched, but no entry can be created or renamed in it. The file
        // itself stays writable, so a writer that changed it in place would get through and fail
        // this test.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QVERIFY(!writeFileAtomically(file, "new", &error));
        // Write access comes back so that QTemporaryDir can delete the folder.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile check(file);
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(check.readAll(), QByteArray("old"));
    }
}

void TestAppIni::unreadableFileIsNotOverwritten_data()
{
    QTest::addColumn<QString>("kind");
    // A folder in the file's place cannot be replaced anyway; a pipe can, so only the store's
    // own refusal keeps it.
    QTest::newRow("folder") << u"folder"_s;
    QTest::newRow("pipe") << u"pipe"_s;
}

// After a failed open the store must stay harmless: reads give defaults, writes are refused with a
// reason, and the thing on disk keeps its kind. A pipe with no writer would block a plain open for
// reading, so the store may not simply open whatever it finds.
void TestAppIni::unreadableFileIsNotOverwritten()
{
    QFETCH(QString, kind);
    if (kind == u"folder")
        QVERIFY(QDir(m_dir->path()).mkdir(u"Data.ini"_s));
    else
        QCOMPARE(mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
    AppIni ini;
    QVERIFY(!ini.setIniFileName(path()));
    QVERIFY(!ini.errorString().isEmpty());
    QCOMPARE(ini.readInteger(u"LapsCount"_s, 4), 4);
    QVERIFY(!ini.writeInteger(u"LapsCount"_s, 1));
    const QFileInfo info(path());
    QCOMPARE(info.isDir(), kind == u"folder");
    QVERIFY(info.isDir() || !info.isFile()); // still the pipe, not a file written in its place
    QVERIFY(ini.errorString().contains(u"left as it is"_s));
}

void TestAppIni::sizeLimit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("readable");
    // The limit is inclusive: a file of exactly kMaxFileBytes is still read.
    QTest::newRow("at the limit") << AppIni::kMaxFileBytes << true;
    QTest::newRow("a byte more") << AppIni::kMaxFileBytes + 1 << false;
    QTest::newRow("far more") << AppIni::kMaxFileBytes * 2 << false;
}

void TestAppIni::sizeLimit()
{
    QFETCH(qint64, size);
    QFETCH(bool, readable);
    // A value, then a comment line that pads the file to its size.
    QByteArray bytes("\xEF\xBB\xBF[Main]\r\nLapsCount=5\r\n;");
    // The 2 leaves room for the closing CRLF, so the total comes to exactly the size asked for.
    bytes += QByteArray(qsizetype(size) - bytes.size() - 2, 'x');
    bytes += "\r\n";
    QCOMPARE(bytes.size(), size);
    writeFile(bytes);

    AppIni ini;
    QCOMPARE(ini.setIniFileName(path()), readable);
    if (readable) {
        QCOMPARE(ini.readInteger(u"LapsCount"_s, 0), 5);
        return;
    }
    QCOMPARE(ini.errorString(), u"Cannot open file \"%1\": the file is too large (more than %2 bytes)"_s.arg(
                                    QDir::toNativeSeparators(path()), QString::number(AppIni::kMaxFileBytes)));
    // The default, not the 5 in the file: nothing is taken from a file that was refused.
    QCOMPARE(ini.readInteger(u"LapsCount"_s, 0), 0);
    QVERIFY(!ini.writeInteger(u"LapsCount"_s, 6));
    QVERIFY(ini.errorString().contains(QDir::toNativeSeparators(path())));
    QVERIFY(fileBytes() == bytes);
}

// The store never writes a file it would refuse to read at the next start: such a write fails
// with its reason and the file on disk stays the one that is read.
void TestAppIni::noWriteGoesBeyondTheReadLimit()
{
    const QByteArray head("\xEF\xBB\xBF[Main]\r\nLapsCount=5\r\nPad=");
    // The padding leaves 12 bytes free and the CRLF takes 2 of them, so the file starts 10 bytes
    // below the limit. The first write adds the blank line after the section, which leaves 8.
    QByteArray bytes = head + QByteArray(qsizetype(AppIni::kMaxFileBytes) - head.size() - 12, 'x') + "\r\n";
    writeFile(bytes);
    AppIni ini;
    QVERIFY(ini.setIniFileName(path()));
    QVERIFY(ini.writeInteger(u"LapsCount"_s, 6)); // the same length: still within the limit
    bytes = fileBytes();
    QVERIFY(bytes.contains("LapsCount=6\r\n"));
    // The lower bound makes the next check meaningful: from any size above the limit less 15, the
    // 15 bytes of "MetronomeOn=1" and its CRLF go past the limit.
    QVERIFY(bytes.size() <= AppIni::kMaxFileBytes && bytes.size() > AppIni::kMaxFileBytes - 15);
    QVERIFY(!ini.writeInteger(u"MetronomeOn"_s, 1)); // 15 bytes more
    QVERIFY2(ini.errorString().contains(QString::number(AppIni::kMaxFileBytes)), qPrintable(ini.errorString()));
    QVERIFY(ini.errorString().contains(QDir::toNativeSeparators(path())));
    QVERIFY(fileBytes() == bytes);
    AppIni again;
    QVERIFY(again.setIniFileName(path()));
    QCOMPARE(again.readInteger(u"LapsCount"_s, 0), 6);
}

namespace {

// Sets the modification time of a file, a folder or a link, so that a test can make them look old
// without waiting.
void setModified(const QString &fileName, const QDateTime &when)
{
    QFileInfo info(fileName);
    // isFile() follows links, so a link to a file has to be excluded by its own test.
    if (info.isFile() && !info.isSymLink()) {
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
        return;
    }
    // Folders and links: QFile opens neither.
    const timespec times[2] = {{when.toSecsSinceEpoch(), 0}, {when.toSecsSinceEpoch(), 0}};
    // The first time is for access, the second for modification. AT_SYMLINK_NOFOLLOW dates the
    // link itself; following it would fail here, since the link made by the test points at
    // nothing.
    QVERIFY(utimensat(AT_FDCWD, QFile::encodeName(fileName).constData(), times, AT_SYMLINK_NOFOLLOW) == 0);
}

} // namespace

// A leftover is removed only if all of this holds: the exact file name, a dot, six letters whose
// capitals do not look like a word, a regular file, and enough age. The rows place the age limit
// between 30 and 120 seconds.
void TestAppIni::staleSaveFilesRemovedAtTheFirstWrite_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<QString>("kind"); // "file", "folder" or "link"
    QTest::addColumn<bool>("removed");
    const QString file = u"file"_s;
    // What a save cut short between link and rename leaves: the name, "." and six letters.
    QTest::newRow("two minutes old") << u"Data.ini.AbCdEf"_s << 120 << file << true;
    QTest::newRow("a day old") << u"Data.ini.xkSZYB"_s << 86400 << file << true;
    QTest::newRow("mostly lower case") << u"Data.ini.qwErty"_s << 3600 << file << true;
    // Another copy's save in progress.
    QTest::newRow("fresh") << u"Data.ini.AbCdEf"_s << 0 << file << false;
    QTest::newRow("half a minute old") << u"Data.ini.AbCdEf"_s << 30 << file << false;
    // Not the writer's.
    QTest::newRow("backup") << u"Data.ini.bak"_s << 3600 << file << false;
    // Six letters that read as a word: the user's own copy, however old.
    QTest::newRow("word in lower case") << u"Data.ini.backup"_s << 3600 << file << false;
    QTest::newRow("word in upper case") << u"Data.ini.BACKUP"_s << 3600 << file << false;
    QTest::newRow("capitalised word") << u"Data.ini.Backup"_s << 3600 << file << false;
    QTest::newRow("seven digits") << u"Data.ini.1234567"_s << 3600 << file << false;
    QTest::newRow("three letters") << u"Data.ini.abc"_s << 3600 << file << false;
    QTest::newRow("six with digits") << u"Data.ini.abc123"_s << 3600 << file << false;
    QTest::newRow("five letters") << u"Data.ini.AbCdE"_s << 3600 << file << false;
    QTest::newRow("seven letters") << u"Data.ini.AbCdEfG"_s << 3600 << file << false;
    QTest::newRow("other letter case") << u"data.ini.AbCdEf"_s << 3600 << file << false;
    QTest::newRow("another file's") << u"Other.ini.AbCdEf"_s << 3600 << file << false;
    QTest::newRow("longer name") << u"MyData.ini.AbCdEf"_s << 3600 << file << false;
    // Differs from a real leftover only by "?" in place of the second dot, so a pattern with an
    // unescaped dot would wrongly match it.
    QTest::newRow("wildcard-like") << u"Data.ini?AbCdEf"_s << 3600 << file << false;
    // Name and age fit in this row and the next, so only the kind of entry keeps them.
    QTest::newRow("folder") << u"Data.ini.AbCdEf"_s << 3600 << u"folder"_s << false;
    QTest::newRow("link") << u"Data.ini.AbCdEf"_s << 3600 << u"link"_s << false;
}

void TestAppIni::staleSaveFilesRemovedAtTheFirstWrite()
{
    QFETCH(QString, name);
    QFETCH(int, ageSeconds);
    QFETCH(QString, kind);
    QFETCH(bool, removed);
    const QString other = m_dir->filePath(name);
    if (kind == u"folder") {
        QVERIFY(QDir().mkdir(other));
    } else if (kind == u"link") {
        // The target is never created. QFileInfo::exists() follows the link and says false, which
        // is why the checks below ask isSymLink() too.
        QVERIFY(QFile::link(m_dir->filePath(u"target"_s), other));
    } else {
        QFile file(other);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\xEF\xBB\xBF[Main]\r\nLapsCount=1\r\n\r\n");
    }
    setModified(other, QDateTime::currentDateTime().addSecs(-ageSeconds));

    AppIni ini;
    QVERIFY(ini.setIniFileName(path()));
    // Data.ini does not exist yet, so pointing the store at it writes nothing and must not clean
    // up either.
    QVERIFY(QFileInfo(other).exists() || QFileInfo(other).isSymLink());
    QVERIFY(ini.writeInteger(u"LapsCount"_s, 2));
    QCOMPARE(!QFileInfo(other).exists() && !QFileInfo(other).isSymLink(), removed);
    QVERIFY(fileBytes().contains("LapsCount=2"));
}

void TestAppIni::staleSaveFilesLookedForOncePerFileName()
{
    const QString leftover = path() + u".QwErTy"_s;
    auto leaveOne = [&leftover] {
        QFile file(leftover);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Nothing is written after the time is set, as a later write would make the file look
        // fresh again.
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    };
    leaveOne();
    AppIni ini;
    QVERIFY(ini.setIniFileName(path()));
    QVERIFY(ini.writeInteger(u"LapsCount"_s, 1));
    QVERIFY(!QFile::exists(leftover));
    // Not at every save.
    leaveOne();
    QVERIFY(ini.writeInteger(u"LapsCount"_s, 2));
    QVERIFY(QFile::exists(leftover));
    // Again at the first write after the store is pointed at the file anew.
    QVERIFY(ini.setIniFileName(m_dir->filePath(u"Other.ini"_s)));
    // The detour over another name is needed, because naming the current file again does nothing.
    QVERIFY(ini.setIniFileName(path()));
    // The file already has its mark and needs no conversion, so opening it is no write and the
    // leftover stays for now.
    QVERIFY(QFile::exists(leftover));
    QVERIFY(ini.writeInteger(u"LapsCount"_s, 3));
    QVERIFY(!QFile::exists(leftover));
    // The conversion of an 8-bit file on opening is such a write.
    writeFile("[Main]\r\nLapsCount=4\r\n");
    leaveOne();
    // A new store, since the old one already has this name and would not open the file again. The
    // text is plain ASCII, but it lacks the mark, and adding that is the write that cleans up.
    AppIni converting;
    QVERIFY(converting.setIniFileName(path()));
    QVERIFY(fileBytes().startsWith("\xEF\xBB\xBF"));
    QVERIFY(!QFile::exists(leftover));
}

void TestAppIni::registryBackend()
{
    // Sends the native user settings into the temporary folder. It affects only QSettings objects
    // created afterwards, so it has to come before the first store.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir->path());
    {
        AppIni ini;
        QVERIFY(ini.usesRegistry());
        QVERIFY(ini.writeBool(u"StayOnTop"_s, true));
        QVERIFY(ini.writeInteger(u"LapsHeight"_s, -3));
        QVERIFY(ini.writeDateTime(u"StartTime"_s, 46000.123456789));
    }
    // The store that wrote is gone by now, so these values come from what it left in the settings.
    AppIni ini;
    QCOMPARE(ini.readBool(u"StayOnTop"_s, false), true);
    QCOMPARE(ini.readInteger(u"LapsHeight"_s, 0), -3);
    // QCOMPARE allows doubles a relative difference of 1e-12, here about 0.00000005, so the
    // fraction has to survive to about the seventh decimal.
    QCOMPARE(ini.readDateTime(u"StartTime"_s, 0), 46000.123456789);
    QCOMPARE(ini.readDateTime(u"LapsHeight"_s, 9.0), 9.0); // not an 8-byte value
    QCOMPARE(ini.readInteger(u"Missing"_s, 12), 12);
    // Pointing it at a file switches to the file; an empty name switches back.
    QVERIFY(ini.setIniFileName(path()));
    // The file does not exist, so the default comes back: the true in the registry does not show
    // through while a file is set.
    QCOMPARE(ini.readBool(u"StayOnTop"_s, false), false);
    QVERIFY(ini.setIniFileName(QString()));
    // The time spent on the file left the registry value as it was.
    QCOMPARE(ini.readBool(u"StayOnTop"_s, false), true);
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc file has to be
// included below because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestAppIni)
#include "tst_appini.moc"

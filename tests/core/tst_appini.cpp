#include "common/TextEncoding.h"
#include "common/AtomicFile.h"
#include "settings/AppIniClass.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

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
    void sameNameDoesNothing();
    void batchWritesOnce();
    void failedWriteKeepsTheFileAndIsReported();
    void failedWriteInABatchLeavesThePreviousStateWhole();
    void atomicWriteFailsCleanly();
    void unreadableFileIsNotOverwritten();
    void registryBackend();

private:
    QString path() const { return m_dir->filePath(u"Data.ini"_s); }
    QByteArray fileBytes() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void writeFile(const QByteArray &bytes) const
    {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestAppIni::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    SetAnsiEncoding(QStringConverter::Latin1);
}

void TestAppIni::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestAppIni::missingFileGivesDefaultsAndFirstWriteCreatesIt()
{
    TAppIni ini;
    QVERIFY(ini.UsesRegistry());
    QVERIFY(ini.SetIniFileName(path()));
    QVERIFY(!ini.UsesRegistry());
    QCOMPARE(ini.ReadInteger(u"LapsHeight"_s, 268), 268);
    QCOMPARE(ini.ReadBool(u"StayOnTop"_s, true), true);
    QCOMPARE(ini.ReadDateTime(u"StartTime"_s, 1.25), 1.25);
    QVERIFY(!QFile::exists(path()));
    QVERIFY(ini.WriteBool(u"MetronomeOn"_s, true));
    QCOMPARE(fileBytes(), QByteArray("\xEF\xBB\xBF[Main]\r\nMetronomeOn=1\r\n\r\n"));
}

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
    TAppIni ini;
    QVERIFY(ini.SetIniFileName(path()));
    QCOMPARE(ini.ReadInteger(u"value"_s, 77), asInteger);
    QCOMPARE(ini.ReadBool(u"VALUE"_s, false), asBool);
}

void TestAppIni::dateTimeUsesTheDecimalSeparator()
{
    TAppIni ini;
    ini.setDecimalSeparator(u',');
    QVERIFY(ini.SetIniFileName(path()));
    QVERIFY(ini.WriteDateTime(u"StartTime"_s, 42370.5));
    QCOMPARE(fileBytes(), QByteArray("\xEF\xBB\xBF[Main]\r\nStartTime=42370,5\r\n\r\n"));
    QCOMPARE(ini.ReadDateTime(u"StartTime"_s, 0), 42370.5);
    // The same file read under a locale with a decimal point still gives the clock value, so a
    // change of locale does not lose a running stopwatch.
    ini.setDecimalSeparator(u'.');
    QCOMPARE(ini.ReadDateTime(u"StartTime"_s, 7.0), 42370.5);
    QVERIFY(ini.WriteDateTime(u"StopTime"_s, 42370.25));
    QVERIFY(fileBytes().contains("StopTime=42370.25\r\n"));
    // Text that is no number under either separator gives the default.
    writeFile("\xEF\xBB\xBF[Main]\r\nStartTime=4,5.6\r\nStopTime=soon\r\n");
    TAppIni damaged;
    QVERIFY(damaged.SetIniFileName(path()));
    QCOMPARE(damaged.ReadDateTime(u"StartTime"_s, 7.0), 7.0);
    QCOMPARE(damaged.ReadDateTime(u"StopTime"_s, 7.0), 7.0);
}

void TestAppIni::otherSectionsAndCommentsAtTheFirstWrite()
{
    writeFile("\xEF\xBB\xBF; written by hand\r\n\r\n[Other]\r\n  Colour = blue \r\n\r\n[Main]\r\nLapsHeight=300\r\n");
    TAppIni ini;
    QVERIFY(ini.SetIniFileName(path()));
    QCOMPARE(ini.ReadInteger(u"LapsHeight"_s, 0), 300);
    QVERIFY(ini.WriteInteger(u"LapsHeight"_s, 310));
    QVERIFY(ini.WriteInteger(u"TMainFormTop"_s, -20));
    QCOMPARE(fileBytes(), QByteArray("\xEF\xBB\xBF[Other]\r\nColour=blue\r\n\r\n"
                                     "[Main]\r\nLapsHeight=310\r\nTMainFormTop=-20\r\n\r\n"));
}

void TestAppIni::conversionOnOpen_data()
{
    QTest::addColumn<QByteArray>("original");
    const QString text = u"[Main]\r\nName=Zoë\r\nLapsCount=1\r\n"_s;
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
    QTest::newRow("8-bit with LF lines") << QByteArray("[Main]\nName=Zo\xEB\nLapsCount=1");
}

void TestAppIni::conversionOnOpen()
{
    QFETCH(QByteArray, original);
    writeFile(original);
    TAppIni ini;
    QVERIFY(ini.SetIniFileName(path()));
    // Converted the moment the store is pointed at it, before any value is read or written.
    QCOMPARE(fileBytes(), QByteArray("\xEF\xBB\xBF[Main]\r\nName=Zo\xC3\xAB\r\nLapsCount=1\r\n"));
    QCOMPARE(ini.ReadInteger(u"LapsCount"_s, 0), 1);
}

void TestAppIni::sameNameDoesNothing()
{
    writeFile("\xEF\xBB\xBF[Main]\r\nLapsCount=1\r\n");
    TAppIni ini;
    QVERIFY(ini.SetIniFileName(path()));
    writeFile("\xEF\xBB\xBF[Main]\r\nLapsCount=2\r\n");
    QVERIFY(ini.SetIniFileName(path()));
    QCOMPARE(ini.ReadInteger(u"LapsCount"_s, 0), 1);
}

void TestAppIni::batchWritesOnce()
{
    TAppIni ini;
    QVERIFY(ini.SetIniFileName(path()));
    ini.BeginBatch();
    for (int i = 0; i < 1000; ++i)
        QVERIFY(ini.WriteDateTime(u"Lap"_s + QString::number(i), i / 86400.0));
    QCOMPARE(ini.fileWriteCount(), 0);
    QVERIFY(!QFile::exists(path()));
    QVERIFY(ini.CommitBatch());
    QCOMPARE(ini.fileWriteCount(), 1);
    QVERIFY(fileBytes().contains("Lap999="));
    // Outside a batch each write reaches the file at once.
    QVERIFY(ini.WriteInteger(u"LapsCount"_s, 1000));
    QCOMPARE(ini.fileWriteCount(), 2);
    QVERIFY(fileBytes().contains("LapsCount=1000"));
}

void TestAppIni::failedWriteKeepsTheFileAndIsReported()
{
    TAppIni ini;
    QVERIFY(ini.SetIniFileName(path()));
    QVERIFY(ini.WriteInteger(u"LapsHeight"_s, 200));
    const QByteArray before = fileBytes();
    ini.setFileWriter([](const QString &, const QByteArray &, QString *error) {
        *error = u"No space left on device"_s;
        return false;
    });
    QVERIFY(!ini.WriteInteger(u"LapsHeight"_s, 300));
    QCOMPARE(ini.errorString(), u"No space left on device"_s);
    QCOMPARE(fileBytes(), before);
    // The value is kept in memory and reaches the file with the next write that succeeds.
    QCOMPARE(ini.ReadInteger(u"LapsHeight"_s, 0), 300);
    ini.setFileWriter({});
    QVERIFY(ini.WriteBool(u"StayOnTop"_s, false));
    QVERIFY(fileBytes().contains("LapsHeight=300"));
}

void TestAppIni::failedWriteInABatchLeavesThePreviousStateWhole()
{
    TAppIni ini;
    QVERIFY(ini.SetIniFileName(path()));
    ini.BeginBatch();
    ini.WriteInteger(u"LapsCount"_s, 2);
    ini.WriteDateTime(u"Lap0"_s, 0.5);
    ini.WriteDateTime(u"Lap1"_s, 0.75);
    QVERIFY(ini.CommitBatch());
    const QByteArray before = fileBytes();
    int calls = 0;
    ini.setFileWriter([&calls](const QString &, const QByteArray &, QString *error) {
        ++calls;
        *error = u"disk full"_s;
        return false;
    });
    ini.BeginBatch();
    ini.WriteInteger(u"LapsCount"_s, 3);
    ini.WriteDateTime(u"Lap2"_s, 0.875);
    QVERIFY(!ini.CommitBatch());
    QCOMPARE(calls, 1);
    QCOMPARE(fileBytes(), before);
}

void TestAppIni::atomicWriteFailsCleanly()
{
    QString error;
    const QString missingFolder = m_dir->filePath(u"no/such/folder/Data.ini"_s);
    QVERIFY(!WriteFileAtomically(missingFolder, "x", &error));
    QVERIFY(error.contains(u"Data.ini"_s));
    QVERIFY(!QFile::exists(missingFolder));

    // A folder where the file should be: nothing is replaced.
    QVERIFY(QDir(m_dir->path()).mkdir(u"Data.ini"_s));
    QVERIFY(!WriteFileAtomically(path(), "x", &error));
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
    QVERIFY(!WriteFileAtomically(longName, "new", &error));
    QFile kept(longName);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("old"));

    // Without write access to the folder (not enforced for root).
    if (geteuid() != 0) {
        const QString folder = m_dir->filePath(u"locked"_s);
        QVERIFY(QDir().mkdir(folder));
        const QString file = folder + u"/Data.ini"_s;
        QVERIFY(WriteFileAtomically(file, "old", &error));
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QVERIFY(!WriteFileAtomically(file, "new", &error));
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile check(file);
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(check.readAll(), QByteArray("old"));
    }
}

void TestAppIni::unreadableFileIsNotOverwritten()
{
    // A folder named Data.ini exists but cannot be read as a file.
    QVERIFY(QDir(m_dir->path()).mkdir(u"Data.ini"_s));
    TAppIni ini;
    QVERIFY(!ini.SetIniFileName(path()));
    QVERIFY(!ini.errorString().isEmpty());
    QCOMPARE(ini.ReadInteger(u"LapsCount"_s, 4), 4);
    QVERIFY(!ini.WriteInteger(u"LapsCount"_s, 1));
    QVERIFY(QFileInfo(path()).isDir());
}

void TestAppIni::registryBackend()
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir->path());
    {
        TAppIni ini;
        QVERIFY(ini.UsesRegistry());
        QVERIFY(ini.WriteBool(u"StayOnTop"_s, true));
        QVERIFY(ini.WriteInteger(u"LapsHeight"_s, -3));
        QVERIFY(ini.WriteDateTime(u"StartTime"_s, 46000.123456789));
    }
    TAppIni ini;
    QCOMPARE(ini.ReadBool(u"StayOnTop"_s, false), true);
    QCOMPARE(ini.ReadInteger(u"LapsHeight"_s, 0), -3);
    QCOMPARE(ini.ReadDateTime(u"StartTime"_s, 0), 46000.123456789);
    QCOMPARE(ini.ReadDateTime(u"LapsHeight"_s, 9.0), 9.0); // not an 8-byte value
    QCOMPARE(ini.ReadInteger(u"Missing"_s, 12), 12);
    // Pointing it at a file switches to the file; an empty name switches back.
    QVERIFY(ini.SetIniFileName(path()));
    QCOMPARE(ini.ReadBool(u"StayOnTop"_s, false), false);
    QVERIFY(ini.SetIniFileName(QString()));
    QCOMPARE(ini.ReadBool(u"StayOnTop"_s, false), true);
}

QTEST_GUILESS_MAIN(TestAppIni)
#include "tst_appini.moc"

/*
 * Checks where Data.ini is kept: in the program's folder or in a per-user folder, with the
 * program's copy as a seed for the user's. The decision is tested first on plain facts and then on
 * real folders with real permissions; after that AppIni reads and writes through locations built
 * by hand. initTestCase has to come first, because the permission checks mean nothing for root.
 * The last test starts a copy of this very executable with an environment variable set, which
 * makes main run probeFolder instead of the tests, and then judges the child by its exit code, its
 * output and the files it left.
 */
#include "settings/AppIniClass.h"
#include "settings/DataFileLocation.h"
#include "tests/instances/SpawnedProcess.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

using Kind = DataFileLocation::Kind;
Q_DECLARE_METATYPE(DataFileLocation::Kind)

namespace {

// What the program folder holds in a row of the table.
enum class Portable { None, Writable, ReadOnly, Unreadable, Folder, LinkToWritable, LinkToReadOnly };

// Serves as both the user id and the group id in initTestCase.
constexpr uid_t kNobody = 65534;

// A file that cannot be opened gives an empty array, just as an empty file does, so a failure
// shows up in the caller's check of the contents.
QByteArray readAll(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces an existing file but makes no folders, so callers create the folder first. The file is
// closed on return, and the bytes can be read back at once.
bool writeAll(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Starts with the UTF-8 byte order mark and uses CRLF line ends. Language is 7 here, while the
// tests read with a fallback of 0 and write 2 or 3, so the value read back tells which source it
// came from.
const QByteArray AdminDefaults = "\xEF\xBB\xBF[Main]\r\nLanguage=7\r\nLapsCount=1\r\nLap0=0.25\r\n";

} // namespace

// The file permissions in these tests only hold for an ordinary user: run as root, the test
// becomes the user nobody before anything else, as the program would be run by one.
class TestDataFileLocation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void choice_data();
    void choice();
    void onRealFolders_data();
    void onRealFolders();
    void unknownProgramFolderNeverMeansTheRoot();
    void userFolder_data();
    void userFolder();
    void seedIsReadAndNeverWritten();
    void perUserFolderIsMadeAtTheFirstWrite();
    void saveErrorNamesThePerUserFile();
    void unreadableSeedGivesDefaults();
    void portableStoreIsUnchanged();
    void programFolderWithAnInvalidName();

private:
    // The bytes of this test's executable, filled by initTestCase and written out again by
    // programFolderWithAnInvalidName.
    QByteArray m_ownProgram;
};

void TestDataFileLocation::initTestCase()
{
    // Read while the test may still read anything: its build folder may be closed to nobody.
    m_ownProgram = readAll(QCoreApplication::applicationFilePath());
    // readAll gives an empty array on failure, so this size check is what catches an executable
    // that could not be read.
    QVERIFY(m_ownProgram.size() > 1000);
    if (::geteuid() == 0) {
        // The order matters: groups can only be changed while still root, so the user id goes
        // last. Called by root, setuid replaces the real, effective and saved ids together, and
        // there is no way back.
        QVERIFY(::setgroups(0, nullptr) == 0);
        QVERIFY(::setgid(kNobody) == 0);
        QVERIFY(::setuid(kNobody) == 0);
    }
    QVERIFY(::geteuid() != 0);
}

// The rows follow one rule. Portable needs a writable folder and a Data.ini that is either absent
// or writable; all else is PerUser. A seed is expected only for PerUser, when the program's file
// exists and the user's does not.
void TestDataFileLocation::choice_data()
{
    QTest::addColumn<bool>("known");
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("fileWritable");
    QTest::addColumn<bool>("perUserExists");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("seed");

    //                                        known folderW exists fileW  user   kind            seed
    QTest::newRow("writable folder, no file") << true << true << false << false << false << Kind::Portable << false;
    QTest::newRow("writable folder and file") << true << true << true << true << false << Kind::Portable << false;
    // An existing per-user file does not draw the program away from a writable folder.
    QTest::newRow("writable, per-user file too") << true << true << true << true << true << Kind::Portable << false;
    QTest::newRow("read-only folder, no file") << true << false << false << false << false << Kind::PerUser << false;
    QTest::newRow("read-only folder, admin copy") << true << false << true << false << false << Kind::PerUser << true;
    // A writable file is not enough on its own: with the folder closed, the choice is still
    // PerUser, and the file only serves as the seed.
    QTest::newRow("read-only folder, writable file") << true << false << true << true << false << Kind::PerUser << true;
    QTest::newRow("read-only Data.ini") << true << true << true << false << false << Kind::PerUser << true;
    // The user's own file wins over the admin copy, so there is no seed; compare the admin copy
    // row above.
    QTest::newRow("admin copy, per-user file present") << true << false << true << false << true << Kind::PerUser << false;
    QTest::newRow("unknown program folder") << false << false << false << false << false << Kind::PerUser << false;
}

void TestDataFileLocation::choice()
{
    QFETCH(bool, known);
    QFETCH(bool, folderWritable);
    QFETCH(bool, exists);
    QFETCH(bool, fileWritable);
    QFETCH(bool, perUserExists);
    QFETCH(Kind, kind);
    QFETCH(bool, seed);
    // The facts are filled in by hand, so combinations can be tested without building folders for
    // them.
    DataFileLocation::Facts facts;
    facts.programFolderKnown = known;
    facts.programFolderWritable = folderWritable;
    facts.portableExists = exists;
    facts.portableWritable = fileWritable;
    facts.perUserExists = perUserExists;
    const DataFileLocation::Choice choice = DataFileLocation::choose(facts);
    QCOMPARE(choice.kind, kind);
    QCOMPARE(choice.seedFromPortable, seed);
}

// folderWritable speaks of the program folder only; for the link rows, the state of the link's
// target is part of the Portable value.
void TestDataFileLocation::onRealFolders_data()
{
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<Portable>("portable");
    QTest::addColumn<bool>("perUserExists");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("seed");

    QTest::newRow("writable folder") << true << Portable::None << false << Kind::Portable << false;
    QTest::newRow("writable folder and Data.ini") << true << Portable::Writable << true << Kind::Portable << false;
    QTest::newRow("read-only folder") << false << Portable::None << false << Kind::PerUser << false;
    QTest::newRow("read-only folder, admin copy") << false << Portable::ReadOnly << false << Kind::PerUser << true;
    QTest::newRow("read-only folder, per-user file present") << false << Portable::ReadOnly << true << Kind::PerUser << false;
    QTest::newRow("read-only Data.ini in a writable folder") << true << Portable::ReadOnly << false << Kind::PerUser << true;
    // Read in place of the user's file, so that its read error is told once.
    QTest::newRow("unreadable admin copy") << false << Portable::Unreadable << false << Kind::PerUser << true;
    // A link to a file elsewhere: the save goes there, so that folder and file decide.
    QTest::newRow("read-only folder, Data.ini a link to a writable place") << false << Portable::LinkToWritable << false << Kind::Portable << false;
    // The reverse of the row above: the program folder is open, but the folder the link leads to
    // is not, so the link's file becomes the seed.
    QTest::newRow("writable folder, Data.ini a link to a read-only place") << true << Portable::LinkToReadOnly << false << Kind::PerUser << true;
    // Not the user's data in either case: it stays where it is, and its error is reported.
    QTest::newRow("a folder named Data.ini") << true << Portable::Folder << false << Kind::Portable << false;
}

void TestDataFileLocation::onRealFolders()
{
    QFETCH(bool, folderWritable);
    QFETCH(Portable, portable);
    QFETCH(bool, perUserExists);
    QFETCH(Kind, kind);
    QFETCH(bool, seed);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = dir.filePath(u"program"_s);
    // Only a path at this point. The folder is made further down if the row asks for it, and the
    // last check relies on that.
    const QString user = dir.filePath(u"config/Lapsmith"_s);
    QVERIFY(QDir().mkpath(program));
    const QString portableFile = program + u"/Data.ini"_s;
    if (portable == Portable::Folder) {
        QVERIFY(QDir().mkpath(portableFile));
    } else if (portable == Portable::LinkToWritable || portable == Portable::LinkToReadOnly) {
        const QString elsewhere = dir.filePath(u"var"_s);
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(writeAll(elsewhere + u"/Data.ini"_s, AdminDefaults));
        QVERIFY(QFile::link(elsewhere + u"/Data.ini"_s, portableFile));
        // Closed only after the target file is written, since a folder of mode 0555 takes no new
        // entries from an ordinary user, not even from its owner.
        if (portable == Portable::LinkToReadOnly)
            QVERIFY(::chmod(QFile::encodeName(elsewhere).constData(), 0555) == 0);
    } else if (portable != Portable::None) {
        QVERIFY(writeAll(portableFile, AdminDefaults));
        // Unreadable ends up with no permission bits at all, so even the owner cannot open the
        // file.
        const QFileDevice::Permissions mode = portable == Portable::Writable
                                                  ? QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                              : portable == Portable::ReadOnly ? QFileDevice::ReadOwner
                                                                               : QFileDevice::Permissions();
        QVERIFY(QFile::setPermissions(portableFile, mode));
    }
    // A bare section header will do, as only the existence of the user's file matters here.
    if (perUserExists) {
        QVERIFY(QDir().mkpath(user));
        QVERIFY(writeAll(user + u"/Data.ini"_s, "\xEF\xBB\xBF[Main]\r\n"));
    }
    // Comes after Data.ini or the link has been put in place, because nothing could be added to
    // the folder afterwards.
    if (!folderWritable)
        QVERIFY(::chmod(QFile::encodeName(program).constData(), 0555) == 0);

    // Has to run while the restricted modes are in force; they are lifted right after it.
    const DataFileLocation location = DataFileLocation::find(program, user);
    // So that the folders can be removed.
    ::chmod(QFile::encodeName(program).constData(), 0755);
    ::chmod(QFile::encodeName(dir.filePath(u"var"_s)).constData(), 0755);
    // The comparisons wait until the modes are restored, because a failing QCOMPARE leaves the
    // function at once and the closed folders would stay behind.
    QCOMPARE(location.kind(), kind);
    // For a link the expected path is the link itself in the program folder, not the file it leads
    // to.
    QCOMPARE(location.filePath(), kind == Kind::Portable ? portableFile : user + u"/Data.ini"_s);
    QCOMPARE(location.folderPath(), kind == Kind::Portable ? program : user);
    QCOMPARE(location.seedFilePath(), seed ? portableFile : QString());
    QCOMPARE(location.displayPath(), QDir::toNativeSeparators(location.filePath()));
    // Deciding touches nothing.
    QCOMPARE(QFileInfo::exists(user), perUserExists);
}

void TestDataFileLocation::unknownProgramFolderNeverMeansTheRoot()
{
    QTemporaryDir dir;
    // An empty string stands for a program folder that could not be found. Simply joined with
    // "/Data.ini" it would name a file in the root folder, so the per-user path is expected
    // instead.
    const DataFileLocation location = DataFileLocation::find(QString(), dir.filePath(u"Lapsmith"_s));
    QCOMPARE(location.kind(), Kind::PerUser);
    QCOMPARE(location.filePath(), dir.filePath(u"Lapsmith/Data.ini"_s));
    QVERIFY(location.seedFilePath().isEmpty());
    QVERIFY(DataFileLocation::find(u"/"_s, QString()).filePath() == u"/Data.ini"_s); // only when named
}

void TestDataFileLocation::userFolder_data()
{
    QTest::addColumn<QByteArray>("configHome");
    QTest::addColumn<QString>("expected"); // "~" stands for $HOME
    QTest::newRow("XDG_CONFIG_HOME") << QByteArray("/tmp/cfg") << u"/tmp/cfg/Lapsmith"_s;
    QTest::newRow("with a trailing slash") << QByteArray("/tmp/cfg/") << u"/tmp/cfg/Lapsmith"_s;
    // A null array means the variable is removed before the call; userFolder() tests for it with
    // isNull.
    QTest::newRow("unset") << QByteArray() << u"~/.config/Lapsmith"_s;
    QTest::newRow("relative, so ignored") << QByteArray("cfg") << u"~/.config/Lapsmith"_s;
}

void TestDataFileLocation::userFolder()
{
    QFETCH(QByteArray, configHome);
    QFETCH(QString, expected);
    // qgetenv returns an empty array both for an unset and for an empty variable, so whether it
    // was set is kept separately.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    if (configHome.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", configHome);
    // The result is held until the environment is restored, since a failing QCOMPARE would return
    // early and leave the changed variable to later tests.
    const QString folder = DataFileLocation::userConfigFolder();
    if (wasSet)
        qputenv("XDG_CONFIG_HOME", saved);
    else
        qunsetenv("XDG_CONFIG_HOME");
    QCOMPARE(folder, QString(expected).replace(u"~"_s, QDir::homePath()));
}

void TestDataFileLocation::seedIsReadAndNeverWritten()
{
    QTemporaryDir dir;
    const QString seed = dir.filePath(u"Data.ini"_s);
    QVERIFY(writeAll(seed, AdminDefaults));
    const QString user = dir.filePath(u"config/Lapsmith"_s);
    AppIni ini;
    // The location is built directly with perUser, so no permissions are involved and the seed may
    // stay writable; that it keeps its bytes is then down to AppIni.
    QVERIFY2(ini.setDataFile(DataFileLocation::perUser(user, seed)), qPrintable(ini.errorString()));
    QCOMPARE(ini.readInteger(u"Language"_s, 0), 7);
    QCOMPARE(ini.readInteger(u"LapsCount"_s, 0), 1);
    // Writing what the defaults hold already writes nothing.
    QVERIFY(ini.writeInteger(u"Language"_s, 7));
    // Neither reading through the seed nor the unchanged write has created the user's folder.
    QVERIFY(!QFileInfo::exists(user));
    // The store already names the user's file as its own, although the values still come from the
    // seed.
    QCOMPARE(ini.dataFile().filePath(), user + u"/Data.ini"_s);
    QVERIFY(ini.dataFile().isPerUser());

    // The first real change, from 7 to 3, creates the folder and the file.
    QVERIFY2(ini.writeInteger(u"Language"_s, 3), qPrintable(ini.errorString()));
    const QByteArray written = readAll(user + u"/Data.ini"_s);
    QVERIFY(written.contains("Language=3\r\n"));
    QVERIFY(written.contains("Lap0=0.25\r\n")); // a copy of the defaults, with the change
    QCOMPARE(readAll(seed), AdminDefaults);

    // Once the user's file exists, it is the one read.
    AppIni again;
    QVERIFY(again.setDataFile(DataFileLocation::perUser(user, seed)));
    // The same seed is passed again and still says 7, so reading 3 proves that the user's file was
    // used.
    QCOMPARE(again.readInteger(u"Language"_s, 0), 3);
}

void TestDataFileLocation::perUserFolderIsMadeAtTheFirstWrite()
{
    QTemporaryDir dir;
    // Several levels are missing, so the first write has to create the whole path and not just the
    // last folder.
    const QString user = dir.filePath(u"a/b/Lapsmith"_s);
    AppIni ini;
    QVERIFY(ini.setDataFile(DataFileLocation::perUser(user)));
    // Checking the topmost level is enough: without it none of the folders below can exist.
    QVERIFY(!QFileInfo::exists(dir.filePath(u"a"_s)));
    QVERIFY2(ini.writeBool(u"StayOnTop"_s, true), qPrintable(ini.errorString()));
    QVERIFY(readAll(user + u"/Data.ini"_s).contains("StayOnTop=1\r\n"));
}

void TestDataFileLocation::saveErrorNamesThePerUserFile()
{
    QTemporaryDir dir;
    const QString locked = dir.filePath(u"locked"_s);
    QVERIFY(QDir().mkpath(locked));
    // Closed before the store is set up, so that the Lapsmith folder cannot be made inside it.
    QVERIFY(::chmod(QFile::encodeName(locked).constData(), 0555) == 0);
    const QString user = locked + u"/Lapsmith"_s;
    AppIni ini;
    // A missing per-user file is no error in itself; the trouble appears only at the write.
    QVERIFY(ini.setDataFile(DataFileLocation::perUser(user)));
    QVERIFY(!ini.writeBool(u"StayOnTop"_s, true));
    // Looks only for the quoted path within the message, leaving the rest of the wording free. The
    // folder is opened again afterwards so that it can be removed.
    QVERIFY2(ini.errorString().contains(QDir::toNativeSeparators(user + u"/Data.ini"_s)), qPrintable(ini.errorString()));
    ::chmod(QFile::encodeName(locked).constData(), 0755);
}

void TestDataFileLocation::unreadableSeedGivesDefaults()
{
    QTemporaryDir dir;
    const QString seed = dir.filePath(u"Data.ini"_s);
    QVERIFY(writeAll(seed, AdminDefaults));
    // Removes all permission bits. This stops an ordinary user from reading the file, but it would
    // not stop root.
    QVERIFY(QFile::setPermissions(seed, QFileDevice::Permissions()));
    const QString user = dir.filePath(u"config/Lapsmith"_s);
    AppIni ini;
    QVERIFY(!ini.setDataFile(DataFileLocation::perUser(user, seed))); // said at start-up
    // The message has to name the seed, the file that failed, and not the user's file.
    QVERIFY(ini.errorString().contains(QDir::toNativeSeparators(seed)));
    // Gives the fallback 0 and not the seed's 7: nothing was taken over from the unreadable file.
    QCOMPARE(ini.readInteger(u"Language"_s, 0), 0);
    // The user's own file is not at risk: saves go on.
    QVERIFY2(ini.writeInteger(u"Language"_s, 2), qPrintable(ini.errorString()));
    QVERIFY(readAll(user + u"/Data.ini"_s).contains("Language=2\r\n"));
}

void TestDataFileLocation::portableStoreIsUnchanged()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(u"gone"_s);
    AppIni ini;
    // A folder that does not exist is accepted here, and only the write below fails. The per-user
    // store differs there, as it makes its folder.
    QVERIFY(ini.setDataFile(DataFileLocation::portable(missing)));
    QVERIFY(!ini.writeBool(u"StayOnTop"_s, true)); // the program's own folder is never made anew
    QVERIFY(!QFileInfo::exists(missing));
    // Naming a file directly replaces the earlier location and counts as portable.
    QVERIFY(ini.setIniFileName(dir.filePath(u"x.ini"_s)));
    QCOMPARE(ini.dataFile().filePath(), dir.filePath(u"x.ini"_s));
    QCOMPARE(ini.dataFile().kind(), Kind::Portable);
}

// The program copied into a folder whose name holds the byte 0xE9 (Latin-1 "é", no UTF-8): its
// folder is found, and Data.ini is written there and nowhere else.
void TestDataFileLocation::programFolderWithAnInvalidName()
{
    if (qEnvironmentVariableIsSet("LAPSMITH_PROBE_FOLDER"))
        QSKIP("the probe run");
    QTemporaryDir dir;
    // A lone byte 0xE9 is not valid UTF-8 and would not survive the way through a QString and
    // back. The path therefore stays a QByteArray and goes to the POSIX and C calls as it is.
    const QByteArray folder = QFile::encodeName(dir.path()) + "/caf\xe9";
    QVERIFY(::mkdir(folder.constData(), 0755) == 0);
    const QByteArray copy = folder + "/probe";
    // QTemporaryDir cannot name them either.
    const auto removeFolder = qScopeGuard([&] {
        ::unlink((folder + "/Data.ini").constData());
        ::unlink(copy.constData());
        ::rmdir(folder.constData());
    });
    {
        // QFile cannot name the folder: the copy is written by its bytes.
        const QByteArray &program = m_ownProgram;
        FILE *out = ::fopen(copy.constData(), "wb");
        QVERIFY(out);
        QCOMPARE(::fwrite(program.constData(), 1, size_t(program.size()), out), size_t(program.size()));
        // Buffered bytes may fail to reach the disk only at this point, so the result is checked.
        // The file must also be closed before it is started, as Linux refuses to execute a file
        // that is open for writing.
        QCOMPARE(::fclose(out), 0);
        QVERIFY(::chmod(copy.constData(), 0755) == 0);
    }
    // Started through a link of a plain name: the program's own path is the one the link leads to.
    const QString link = dir.filePath(u"link"_s);
    QVERIFY(::symlink(copy.constData(), QFile::encodeName(link).constData()) == 0);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // This variable is what sends the child's main to probeFolder.
    env.insert(u"LAPSMITH_PROBE_FOLDER"_s, u"1"_s);
    // Points the per-user folder into the temporary one: a wrong fall back to it would show up
    // there and would not touch the real settings.
    env.insert(u"XDG_CONFIG_HOME"_s, dir.filePath(u"config"_s));
    SpawnedProcess probe(link, {}, env, dir.filePath(u"probe.txt"_s));
    QVERIFY(probe.started());
    probe.waitForEnd();
    // Read only after the child has ended, so that its output is complete.
    const QByteArray output = readAll(dir.filePath(u"probe.txt"_s));
    QVERIFY2(probe.exitCode() == 0, output.constData());
    QVERIFY2(output.contains("probe: written"), output.constData());
    // The path as the probe prints it, after a trip through QString: the byte 0xE9 becomes the
    // replacement character U+FFFD, written as the three bytes EF BF BD. It is good for comparing
    // text but does not name the folder on disk.
    const QByteArray shown = QFile::encodeName(QFile::decodeName(folder)) + "/Data.ini";
    QVERIFY2(output.contains("probe: display " + shown), output.constData());
    if (::geteuid() != 0) // the folder's mode does not stop root
        QVERIFY2(output.contains("probe: error Cannot save \"" + shown + "\": "), output.constData());
    // In the folder itself, found by its bytes.
    struct stat info {};
    QVERIFY2(::stat((folder + "/Data.ini").constData(), &info) == 0, output.constData());
    QVERIFY(S_ISREG(info.st_mode));
    // No per-user folder was made, so the probe did not fall back to it.
    QVERIFY(!QFileInfo::exists(dir.filePath(u"config"_s)));
    // A Data.ini that already lay in the root folder is tolerated if it is older than a minute:
    // one changed an hour ago passes, one changed five seconds ago counts as written by the probe.
    QVERIFY(!QFileInfo::exists(u"/Data.ini"_s) || QFileInfo(u"/Data.ini"_s).lastModified().secsTo(QDateTime::currentDateTime()) > 60);
}

// Run from the folder with the invalid name: finds its data file, writes it and says what it
// found on standard output.
static int probeFolder()
{
    const DataFileLocation location = DataFileLocation::findForProgram();
    printf("probe: path %s\n", QFile::encodeName(location.filePath()).constData());
    printf("probe: display %s\n", QFile::encodeName(location.displayPath()).constData());
    // An empty path or one in the root folder means that the program folder was not found; the
    // exit code 1 then fails the parent's test.
    if (location.filePath().isEmpty() || location.filePath() == u"/Data.ini")
        return 1;
    AppIni ini;
    if (!ini.setDataFile(location) || !ini.writeBool(u"StayOnTop"_s, true)) {
        printf("probe: %s\n", QFile::encodeName(ini.errorString()).constData());
        return 1;
    }
    printf("probe: written\n");
    // A save that fails names the file as people read it, not by the handle it is reached through.
    if (::chmod(QFile::encodeName(location.folderPath()).constData(), 0555) != 0)
        return 1;
    // The result is kept so that the folder can be opened again before anything is printed;
    // errorString still holds the message of this write.
    const bool failed = !ini.writeBool(u"StayOnTop"_s, false);
    ::chmod(QFile::encodeName(location.folderPath()).constData(), 0755);
    if (failed)
        printf("probe: error %s\n", QFile::encodeName(ini.errorString()).constData());
    // Zero even if the last save went through, as it may for root. The parent looks for the error
    // line itself, and only when it is not root.
    return 0;
}

// Written by hand in place of QTEST_GUILESS_MAIN because the choice between probe and tests has to
// be made before QTest starts. The application object comes first in both cases, as
// applicationFilePath needs it.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("LAPSMITH_PROBE_FOLDER"))
        return probeFolder();
    TestDataFileLocation test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_datafilelocation.moc"

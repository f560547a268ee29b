// Run at log-in as a desktop entry: against autostart folders of the test's own (XDG_CONFIG_HOME,
// XDG_CONFIG_DIRS), never the real ones. The entry runs exactly the program's path with
// "-autorun", whatever characters the path holds, passes desktop-file-validate, and only the
// user's entry is ever written or removed.

#include "settings/Autostart.h"
#include "settings/AutostartXdg.h"
#include "SpawnedProcess.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <memory>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Makes the missing parent folders first, because init() creates none of the autostart folders. A
// failed mkpath is not looked at here: opening the file then fails and the result is false.
bool writeFile(const QString &fileName, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// execValue() compares a registered entry with these bytes as a whole, so a change to the keys
// that registerAutostart writes has to be made here too. exec goes in as it is, without escaping.
// The line feed at the end lets callers append further lines, such as "Hidden=true", which then
// belong to the [Desktop Entry] group.
QByteArray entryWithExec(const QByteArray &exec)
{
    return "[Desktop Entry]\nType=Application\nName=Lapsmith\nExec=" + exec + '\n';
}

// desktop-file-validate's verdict; empty when it passes.
QString validatorComplaint(const QString &fileName, const QString &outputFile)
{
    SpawnedProcess validator(u"desktop-file-validate"_s, {fileName}, QProcessEnvironment::systemEnvironment(), outputFile);
    if (!validator.started())
        return u"desktop-file-validate did not start"_s;
    validator.waitForEnd();
    const QString output = QString::fromUtf8(validator.output());
    // The exit code and the text both count: a run with exit code 0 fails if its output contains
    // "error", while hints without that word pass. A failure without output returns the exit code
    // as text, since an empty string means success.
    if (validator.exitCode() != 0 || output.contains(u"error"_s))
        return output.isEmpty() ? u"exit code %1"_s.arg(validator.exitCode()) : output;
    return QString();
}

} // namespace

// Qt Test calls init() before and cleanup() after each test function, and for one with a _data
// function around each of its rows. So each row starts in a new temporary folder, and no entry
// carries over from the row before.
class TestAutostart : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void folders_data();
    void folders();
    void command();
    void execValue_data();
    void execValue();
    void parseExec_data();
    void parseExec();
    void registerAndTest();
    void programNameThatIsNotText();
    void otherEntryCountsAbsent_data();
    void otherEntryCountsAbsent();
    void machineEntry();
    void unregister();
    void registerFails();
    void fullDisk();

private:
    QString userEntry() const { return autostartKeyPath() + u"/Lapsmith.desktop"_s; }
    // The second of the two folders in XDG_CONFIG_DIRS. No test creates the first, so an entry
    // here is found only if the search goes on past a folder that does not exist.
    QString machineEntryPath() const { return m_dir->path() + u"/system2/autostart/Lapsmith.desktop"_s; }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_program;
};

void TestAutostart::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Set before a test asks for an autostart path. The folders themselves are not created, which
    // registerAndTest() and unregister() rely on when they first expect no autostart folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir->path() + u"/config"_s));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_dir->path() + u"/system1:"_s + m_dir->path() + u"/system2"_s));
    m_program = m_dir->path() + u"/Apps/Lapsmith/lapsmith"_s;
}

void TestAutostart::cleanup()
{
    m_dir.reset();
}

void TestAutostart::folders_data()
{
    QTest::addColumn<QString>("configHome");
    QTest::addColumn<QString>("configDirs");
    QTest::addColumn<QString>("userFolder");
    QTest::addColumn<QStringList>("machineFolders");

    const QString home = QDir::homePath();
    QTest::newRow("both set") << u"/x/config"_s << u"/etc/a:/etc/b"_s << u"/x/config/autostart"_s
                              << QStringList{u"/etc/a/autostart"_s, u"/etc/b/autostart"_s};
    QTest::newRow("unset") << QString() << QString() << home + u"/.config/autostart"_s
                           << QStringList{u"/etc/xdg/autostart"_s};
    // "rel:/etc/c::" splits into "rel", "/etc/c" and two empty parts, and just the absolute one
    // stays. The relative home falls back to ~/.config as if it were unset.
    QTest::newRow("relative ones are ignored") << u"config"_s << u"rel:/etc/c::"_s << home + u"/.config/autostart"_s
                                               << QStringList{u"/etc/c/autostart"_s};
    QTest::newRow("only relative machine folders") << u"/y"_s << u"a:b"_s << u"/y/autostart"_s
                                                   << QStringList{u"/etc/xdg/autostart"_s};
}

void TestAutostart::folders()
{
    QFETCH(QString, configHome);
    QFETCH(QString, configDirs);
    QFETCH(QString, userFolder);
    QFETCH(QStringList, machineFolders);
    if (configHome.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", configHome.toUtf8());
    if (configDirs.isNull())
        qunsetenv("XDG_CONFIG_DIRS");
    else
        qputenv("XDG_CONFIG_DIRS", configDirs.toUtf8());
    QCOMPARE(autostartKeyPath(), userFolder);
    QCOMPARE(autostartMachineFolders(), machineFolders);
}

void TestAutostart::command()
{
    QCOMPARE(autostartCommand(u"/opt/Lap smith/lapsmith"_s), u"\"/opt/Lap smith/lapsmith\" -autorun"_s);
    QCOMPARE(autostartEntryName(), u"Lapsmith.desktop"_s);
}

// Every path is written so that it reads back whole, and the entry is one desktop-file-validate
// accepts.
void TestAutostart::execValue_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("exec"); // the Exec value as written, where it is pinned

    QTest::newRow("plain") << u"/opt/lapsmith/lapsmith"_s << u"\"/opt/lapsmith/lapsmith\" -autorun"_s;
    QTest::newRow("blanks") << u"/home/Ann Lee/My Apps/lapsmith"_s << u"\"/home/Ann Lee/My Apps/lapsmith\" -autorun"_s;
    // Two layers of escaping add up. Within quotation marks the mark becomes \" and the string
    // escape of desktop files then doubles the backslash, so the file holds \\" for a single ".
    // The C++ literal doubles each backslash once more.
    QTest::newRow("quotation mark") << u"/a\"b/lapsmith"_s << u"\"/a\\\\\"b/lapsmith\" -autorun"_s;
    QTest::newRow("backtick") << u"/a`b/lapsmith"_s << u"\"/a\\\\`b/lapsmith\" -autorun"_s;
    QTest::newRow("dollar") << u"/a$HOME/lapsmith"_s << u"\"/a\\\\$HOME/lapsmith\" -autorun"_s;
    // One backslash becomes two by the quoting and four by the string escape; the literal shows
    // eight.
    QTest::newRow("backslash") << u"/a\\b/lapsmith"_s << u"\"/a\\\\\\\\b/lapsmith\" -autorun"_s;
    // A percent sign begins a field code in an Exec value, so a literal one is doubled: "%f" is
    // written as "%%f" and is not replaced by a file name.
    QTest::newRow("percent") << u"/100%/%f/lapsmith"_s << u"\"/100%%/%%f/lapsmith\" -autorun"_s;
    QTest::newRow("reserved characters") << u"/a;b&c|d<e>f~g#h*i?j(k)l'm/lapsmith"_s
                                         << u"\"/a;b&c|d<e>f~g#h*i?j(k)l'm/lapsmith\" -autorun"_s;
    // These control characters have a string escape of their own and need just that layer, so a
    // single backslash. A raw line feed would end the Exec line and cut the path.
    QTest::newRow("tab and line feed") << u"/a\tb\nc\rd/lapsmith"_s << u"\"/a\\tb\\nc\\rd/lapsmith\" -autorun"_s;
    QTest::newRow("not ASCII") << u"/home/j\u00FCrgen/\u6587\u4EF6/lapsmith"_s << QString();
    QTest::newRow("everything at once") << u"/ \"`$\\%;'\t\u00e9/x y"_s << QString();
    // The path's last backslash must be written escaped, or the closing quotation mark would be
    // read as part of the path.
    QTest::newRow("ends in a backslash") << u"/x\\"_s << QString();
}

void TestAutostart::execValue()
{
    QFETCH(QString, path);
    QFETCH(QString, exec);
    const QString value = autostartExecValue(path);
    if (!exec.isEmpty())
        QCOMPARE(value, exec);
    QCOMPARE(parseExecValue(value), std::optional<QStringList>(QStringList{path, u"-autorun"_s}));

    QVERIFY(registerAutostart(path));
    QCOMPARE(readFile(userEntry()), entryWithExec(value.toUtf8()));
    QVERIFY(isAutostartRegistered(path));
    // Comes last so that a machine without the validator still checks everything above; QSKIP ends
    // the row here.
    if (QStandardPaths::findExecutable(u"desktop-file-validate"_s).isEmpty())
        QSKIP("desktop-file-validate is not installed (Debian package desktop-file-utils); the entry is not validated.");
    const QString complaint = validatorComplaint(userEntry(), m_dir->path() + u"/validator.txt"_s);
    QVERIFY2(complaint.isEmpty(), qPrintable(complaint));
}

void TestAutostart::parseExec_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("valid");

    QTest::newRow("unquoted") << u"/usr/bin/lapsmith -autorun"_s << QStringList{u"/usr/bin/lapsmith"_s, u"-autorun"_s} << true;
    QTest::newRow("several blanks") << u"  \"a b\"   c "_s << QStringList{u"a b"_s, u"c"_s} << true;
    // String escapes are undone before the value is split: a\sb first becomes "a b" and then two
    // arguments. In the next row the quotation marks keep the same blank within one.
    QTest::newRow("string escape for a blank") << u"a\\sb"_s << QStringList{u"a"_s, u"b"_s} << true;
    QTest::newRow("escaped blank in quotes") << u"\"a\\sb\""_s << QStringList{u"a b"_s} << true;
    QTest::newRow("empty") << QString() << QStringList{} << true;
    QTest::newRow("open quotation mark") << u"\"/a/b -autorun"_s << QStringList{} << false;
    QTest::newRow("unknown string escape") << u"\"/a\\xb\""_s << QStringList{} << false;
    QTest::newRow("backslash at the end") << u"/a\\"_s << QStringList{} << false;
    // The value's text is "/a\\b". The string escape leaves "/a\b", and in quotation marks a
    // backslash may stand only before a quotation mark, a backtick, a dollar sign or another
    // backslash, so the value is refused.
    QTest::newRow("one backslash in quotes") << u"\"/a\\\\b\""_s << QStringList{} << false;
    QTest::newRow("reserved character outside quotes") << u"/a;b -autorun"_s << QStringList{} << false;
    QTest::newRow("quote in the middle") << u"/a\"b\""_s << QStringList{} << false;
    QTest::newRow("text after the closing mark") << u"\"/a\"b"_s << QStringList{} << false;
    QTest::newRow("field code") << u"\"/a/b\" %f"_s << QStringList{} << false;
    QTest::newRow("percent at the end") << u"/a/b%"_s << QStringList{} << false;
    QTest::newRow("double percent") << u"/a%%b"_s << QStringList{u"/a%b"_s} << true;
}

void TestAutostart::parseExec()
{
    QFETCH(QString, value);
    QFETCH(QStringList, arguments);
    QFETCH(bool, valid);
    const std::optional<QStringList> parsed = parseExecValue(value);
    QCOMPARE(parsed.has_value(), valid);
    if (valid)
        QCOMPARE(*parsed, arguments);
}

// Registered, re-tested; the program moved counts as absent, and registering again writes the
// new command over the old entry.
void TestAutostart::registerAndTest()
{
    QVERIFY(!isAutostartRegistered(m_program));
    QVERIFY(!QFile::exists(autostartKeyPath()));
    QVERIFY(registerAutostart(m_program));
    QVERIFY(isAutostartRegistered(m_program));
    QVERIFY(registerAutostart(m_program));
    QVERIFY(isAutostartRegistered(m_program));

    const QString moved = m_dir->path() + u"/Moved/lapsmith"_s;
    QVERIFY(!isAutostartRegistered(moved));
    QVERIFY(registerAutostart(moved));
    QVERIFY(isAutostartRegistered(moved));
    QVERIFY(!isAutostartRegistered(m_program));
    QVERIFY(readFile(userEntry()).contains(moved.toUtf8()));
}

// A program whose folder's name is not UTF-8 (the byte 0xE9, Latin-1 "é", with quotation marks,
// a percent sign and a blank for good measure): the entry is valid text, counts as registered
// for that program only, and what it runs is that very file with "-autorun".
void TestAutostart::programNameThatIsNotText()
{
    // The name is put together as bytes and the folder made with mkdir, since a QString cannot
    // carry the byte 0xE9 without loss. The blank after \xe9 also ends the hex escape in the
    // literal.
    const QByteArray folder = QFile::encodeName(m_dir->path()) + "/caf\xe9 \"50%\"'";
    QVERIFY(::mkdir(folder.constData(), 0755) == 0);
    const QByteArray program = folder + "/lapsmith";
    // QTemporaryDir cannot name them either.
    const auto removeFolder = qScopeGuard([&] {
        ::unlink(program.constData());
        ::rmdir(folder.constData());
    });
    const QString marker = m_dir->filePath(u"ran"_s);
    {
        FILE *script = ::fopen(program.constData(), "w");
        QVERIFY(script);
        // printf repeats its format for each argument, so the marker file gets the script's own
        // path and then each argument, each followed by "|". Blanks within an argument thus stay
        // distinct from the gaps between arguments.
        const QByteArray text = "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" >'" + QFile::encodeName(marker) + "'\n";
        QCOMPARE(::fwrite(text.constData(), 1, size_t(text.size()), script), size_t(text.size()));
        QCOMPARE(::fclose(script), 0);
        QVERIFY(::chmod(program.constData(), 0755) == 0);
    }

    QVERIFY(!isAutostartRegistered(program));
    QVERIFY(registerAutostart(program));
    QVERIFY(isAutostartRegistered(program));
    QVERIFY(!isAutostartRegistered(QByteArray(QFile::encodeName(m_dir->path()) + "/caf/lapsmith")));
    QVERIFY(!isAutostartRegistered(QFile::decodeName(program))); // the lossy name is another file

    const QByteArray entry = readFile(userEntry());
    // Stateless makes an incomplete sequence at the end of the file an error as well, instead of
    // keeping it for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(entry);
    QVERIFY2(!decoder.hasError(), entry.constData());
    // U+FFFD is itself valid UTF-8, so the decoder would not object to an entry into which the
    // lossy name was written.
    QVERIFY2(!text.contains(QChar::ReplacementCharacter), entry.constData());
    const QString complaint = validatorComplaint(userEntry(), m_dir->filePath(u"validate.txt"_s));
    QVERIFY2(complaint.isEmpty(), qPrintable(complaint));

    // Run as a desktop would run it: the arguments of its Exec value.
    const qsizetype execAt = text.indexOf(u"\nExec="_s);
    QVERIFY(execAt >= 0);
    const QString exec = text.mid(execAt + 6).section(u'\n', 0, 0);
    const std::optional<QStringList> arguments = parseExecValue(exec);
    QVERIFY2(arguments.has_value(), qPrintable(exec));
    // At least two and not exactly two: the entry may reach the program by way of another command.
    // What counts is the marker file the script leaves.
    QVERIFY(arguments->size() >= 2);
    SpawnedProcess run(arguments->first(), arguments->mid(1), QProcessEnvironment::systemEnvironment(),
                       m_dir->filePath(u"run.txt"_s));
    QVERIFY(run.started());
    run.waitForEnd();
    QCOMPARE(run.exitCode(), 0);
    QCOMPARE(readFile(marker), program + "|-autorun|");
}

// A user's entry of that name that does not run exactly this program with "-autorun" is absent;
// registering replaces it.
void TestAutostart::otherEntryCountsAbsent_data()
{
    // The rows are made before init() sets the path for them, so they hold placeholders that
    // otherEntryCountsAbsent() fills in.
    QTest::addColumn<QByteArray>("entry");

    QTest::newRow("another path") << entryWithExec("\"/elsewhere/lapsmith\" -autorun");
    QTest::newRow("other letter case") << entryWithExec("\"@PROGRAM_UPPER@\" -autorun");
    QTest::newRow("other switches") << entryWithExec("\"@PROGRAM@\" -autorun -start");
    QTest::newRow("without the switch") << entryWithExec("\"@PROGRAM@\"");
    QTest::newRow("switch in other case") << entryWithExec("\"@PROGRAM@\" -AUTORUN");
    QTest::newRow("hidden") << entryWithExec("\"@PROGRAM@\" -autorun") + "Hidden=true\n";
    QTest::newRow("no Exec") << "[Desktop Entry]\nType=Application\nName=Lapsmith\n"_ba;
    QTest::newRow("Exec only in an action group")
        << "[Desktop Entry]\nType=Application\nName=Lapsmith\n[Desktop Action a]\nExec=\"@PROGRAM@\" -autorun\n"_ba;
    QTest::newRow("another group first") << "[Other]\nExec=\"@PROGRAM@\" -autorun\n[Desktop Entry]\nName=L\n"_ba;
    QTest::newRow("malformed Exec") << entryWithExec("\"@PROGRAM@ -autorun");
    // The Exec line is right, but bytes that are not UTF-8 elsewhere in the file are enough to
    // refuse it.
    QTest::newRow("not UTF-8") << entryWithExec("\"@PROGRAM@\" -autorun") + "Name[de]=\xff\xfe\n";
    // A right entry with a comment line of more than 70000 bytes: size alone makes it absent.
    QTest::newRow("too large") << entryWithExec("\"@PROGRAM@\" -autorun") + "# " + QByteArray(70000, 'x') + '\n';
    QTest::newRow("empty file") << QByteArray();
}

void TestAutostart::otherEntryCountsAbsent()
{
    QFETCH(QByteArray, entry);
    entry.replace("@PROGRAM_UPPER@", m_program.toUpper().toUtf8());
    entry.replace("@PROGRAM@", m_program.toUtf8());
    QVERIFY(writeFile(userEntry(), entry));
    QVERIFY(!isAutostartRegistered(m_program));
    QVERIFY(registerAutostart(m_program));
    QVERIFY(isAutostartRegistered(m_program));

    // The same entry is found when it runs this program (the control for the rows above).
    QVERIFY(writeFile(userEntry(), entryWithExec("  \"" + m_program.toUtf8() + "\" -autorun \r") + "Hidden=false\n"));
    QVERIFY(isAutostartRegistered(m_program));
}

// A machine-wide entry counts; removing takes only the user's, so the machine's stays and still
// counts. UNINSTALL does the same (checked on the real program by program_close.sh).
void TestAutostart::machineEntry()
{
    QVERIFY(writeFile(machineEntryPath(), entryWithExec(autostartExecValue(m_program).toUtf8())));
    const QByteArray machineBytes = readFile(machineEntryPath());
    QVERIFY(isAutostartRegistered(m_program));
    QVERIFY(!isAutostartRegistered(m_program + u"2"_s));

    QVERIFY(registerAutostart(m_program));
    QVERIFY(QFile::exists(userEntry()));
    QVERIFY(unregisterAutostart());
    QVERIFY(!QFile::exists(userEntry()));
    QCOMPARE(readFile(machineEntryPath()), machineBytes);
    // Still true after a successful removal, so callers cannot take success from
    // unregisterAutostart to mean that the program no longer starts at log-in.
    QVERIFY(isAutostartRegistered(m_program));
}

// Removing: no autostart folder is a failure, no entry is none, and nothing else in the folder
// is touched.
void TestAutostart::unregister()
{
    QVERIFY(!unregisterAutostart());
    QVERIFY(QDir().mkpath(autostartKeyPath()));
    QVERIFY(unregisterAutostart());
    const QString other = autostartKeyPath() + u"/other.desktop"_s;
    QVERIFY(writeFile(other, entryWithExec("other")));
    QVERIFY(registerAutostart(m_program));
    QVERIFY(unregisterAutostart());
    QVERIFY(!QFile::exists(userEntry()));
    QVERIFY(!isAutostartRegistered(m_program));
    QCOMPARE(readFile(other), entryWithExec("other"));
    // A folder in the entry's place cannot be removed as an entry.
    QVERIFY(QDir().mkpath(userEntry()));
    QVERIFY(!unregisterAutostart());
}

// Failures are reported, not taken for success.
void TestAutostart::registerFails()
{
    // The autostart folder's place is taken by a file.
    QVERIFY(writeFile(autostartKeyPath(), "not a folder"));
    QVERIFY(!registerAutostart(m_program));
    QVERIFY(!isAutostartRegistered(m_program));
    // Without this the next registration would fail because of the file and show nothing about the
    // path.
    QVERIFY(QFile::remove(autostartKeyPath()));

    // A path that no desktop entry can carry writes nothing.
    const QString control = m_dir->path() + u"/a\u0001b/lapsmith"_s;
    QVERIFY(autostartExecValue(control).isEmpty());
    QVERIFY(!registerAutostart(control));
    QVERIFY(!QFile::exists(userEntry()));
}

// On a full disk the old entry stays whole and the failure is reported.
void TestAutostart::fullDisk()
{
    if (::geteuid() != 0)
        QSKIP("Mounting a small file system to fill up needs root.");
    // This is XDG_CONFIG_HOME, so the user's entry lies on the small file system, while the rest
    // of m_dir does not.
    const QString mount = m_dir->path() + u"/config"_s;
    QVERIFY(QDir().mkpath(mount));
    if (::mount("tmpfs", QFile::encodeName(mount).constData(), "tmpfs", 0, "size=64k") != 0)
        QSKIP(qPrintable(u"Cannot mount a small tmpfs (%1)."_s.arg(qt_error_string(errno))));
    // Runs on each return from here on, also when a QVERIFY returns early, and thus before
    // cleanup() deletes the folder. It is set up only once the mount has succeeded.
    const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(mount).constData(), 0); });
    QVERIFY(registerAutostart(m_program));
    const QByteArray before = readFile(userEntry());
    {
        QFile filler(mount + u"/filler"_s);
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        // flush() is needed because QFile buffers: write() alone could report success for bytes
        // that the disk then refuses. The block around it closes the file before the disk is used
        // further.
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    // The 3000 letters make the new entry bigger than the old one, so it needs room that the full
    // disk does not have.
    const QString longer = m_dir->path() + u"/"_s + QString(3000, u'p') + u"/lapsmith"_s;
    QVERIFY(!registerAutostart(longer));
    QCOMPARE(readFile(userEntry()), before);
    QVERIFY(isAutostartRegistered(m_program));
    QVERIFY(QFile::remove(mount + u"/filler"_s));
    // The same registration succeeds with the filler gone, so it was the lack of room that made it
    // fail before.
    QVERIFY(registerAutostart(longer));
    QVERIFY(isAutostartRegistered(longer));
}

QTEST_GUILESS_MAIN(TestAutostart)
#include "tst_autostart.moc"

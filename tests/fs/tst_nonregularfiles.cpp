// Anything but a regular file where "Data.ini" or a results file should be: a pipe would block
// the program in open() until someone writes to it, so it is never opened.

#include "tests/PipeGuard.h"
#include "export/ResultsText.h"
#include "settings/AppIniClass.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {


} // namespace

// Puts a pipe, a folder, or a link to either where the settings or results file is expected, and
// checks that opening it fails promptly with a clear error and changes nothing. Both data-driven
// tests take their rows from kinds() and build the object with make(). The path of any pipe made
// goes on to returnsWithoutBlocking(), which runs the call under test. The last test is the
// counterpart: a link to a regular file must still work.
class TestNonRegularFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void settingsFile_data();
    void settingsFile();
    void resultsFile_data();
    void resultsFile();
    void linkToARegularFileStillServes();

private:
    // Makes what kind names at path; pipe gets the pipe involved, if any.
    void make(const QString &kind, const QString &path, QString *pipe);
    void kinds();

    // Replaced by init() before every test row, which also deletes the previous folder, so fixed
    // names such as "target" never collide.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestNonRegularFiles::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestNonRegularFiles::kinds()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("pipe") << u"pipe"_s;
    QTest::newRow("folder") << u"folder"_s;
    QTest::newRow("link to a pipe") << u"link to a pipe"_s;
    QTest::newRow("link to a folder") << u"link to a folder"_s;
}

// The kind's text is parsed: "link to a pipe" starts with "link" and ends with "pipe", so a pipe
// is made at "target" and path becomes a link to it. A plain "folder" is made at path itself, and
// pipe stays empty.
void TestNonRegularFiles::make(const QString &kind, const QString &path, QString *pipe)
{
    const bool link = kind.startsWith(u"link");
    const QString real = link ? m_dir->filePath(u"target"_s) : path;
    if (kind.endsWith(u"pipe")) {
        QVERIFY(::mkfifo(QFile::encodeName(real).constData(), 0600) == 0);
        *pipe = real;
    } else {
        QVERIFY(QDir().mkdir(real));
    }
    if (link)
        QVERIFY(QFile::link(real, path));
}

void TestNonRegularFiles::settingsFile_data()
{
    kinds();
}

void TestNonRegularFiles::settingsFile()
{
    QFETCH(QString, kind);
    const QString path = m_dir->filePath(u"Data.ini"_s);
    QString pipe;
    make(kind, path, &pipe);
    const QFileInfo before(path);

    AppIni ini;
    // Starts as true, so the check below passes only if the call really reported failure.
    bool opened = true;
    QVERIFY2(returnsWithoutBlocking(pipe, [&] { opened = ini.setIniFileName(path); }),
             "pointing the store at it blocked");
    QVERIFY(!opened);
    QCOMPARE(ini.errorString(), u"Cannot open file \"%1\": it is not a regular file"_s.arg(
                                    QDir::toNativeSeparators(path)));
    // The fallback comes back, since no file was loaded.
    QCOMPARE(ini.readInteger(u"LapsCount"_s, 4), 4);
    QVERIFY(!ini.writeInteger(u"LapsCount"_s, 1));
    QVERIFY(ini.errorString().contains(QDir::toNativeSeparators(path)));
    // Left as it was.
    const QFileInfo after(path);
    QCOMPARE(after.isSymLink(), before.isSymLink());
    QCOMPARE(after.isDir(), before.isDir());
    // QFileInfo follows links, so this holds for the linked kinds too.
    QCOMPARE(after.isFile(), false);
    // QDir::System is needed for pipes to be listed. A linked kind leaves two entries, the link
    // and "target", the others one; a stray extra file would break the count.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(),
             before.isSymLink() ? 2 : 1);
}

void TestNonRegularFiles::resultsFile_data()
{
    kinds();
}

void TestNonRegularFiles::resultsFile()
{
    QFETCH(QString, kind);
    const QString path = m_dir->filePath(u"results.txt"_s);
    QString pipe;
    make(kind, path, &pipe);

    // Recognisable values that a failed load must leave alone.
    QStringList lines{u"untouched"_s};
    TextEncoding encoding = TextEncoding::Utf16BE;
    QString error;
    bool loaded = true;
    QVERIFY2(returnsWithoutBlocking(pipe, [&] { loaded = loadResultsFile(path, &lines, &encoding, &error); }),
             "loading it blocked");
    QVERIFY(!loaded);
    QCOMPARE(error, u"Cannot read \"%1\": it is not a regular file"_s.arg(QDir::toNativeSeparators(path)));
    QCOMPARE(lines, QStringList{u"untouched"_s});
    QCOMPARE(encoding, TextEncoding::Utf16BE);
}

// What a link points at counts: a link to a regular file is read and written as before.
void TestNonRegularFiles::linkToARegularFileStillServes()
{
    const QString real = m_dir->filePath(u"real.ini"_s);
    {
        // The block closes the file, so its bytes are on disk before the store reads them.
        QFile file(real);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\xEF\xBB\xBF[Main]\r\nLapsCount=3\r\n");
    }
    const QString path = m_dir->filePath(u"Data.ini"_s);
    QVERIFY(QFile::link(real, path));
    AppIni ini;
    QVERIFY(ini.setIniFileName(path));
    QCOMPARE(ini.readInteger(u"LapsCount"_s, 0), 3);
    QVERIFY(ini.writeInteger(u"LapsCount"_s, 4));
    // Saving by replacing the path would turn the link into a plain file; reading 4 through the
    // real path then shows the target was updated.
    QVERIFY(QFileInfo(path).isSymLink());
    AppIni again;
    QVERIFY(again.setIniFileName(real));
    QCOMPARE(again.readInteger(u"LapsCount"_s, 0), 4);

    const QString results = m_dir->filePath(u"results.txt"_s);
    QVERIFY(QFile::link(real, results));
    QStringList lines;
    QString error;
    // The encoding is optional here, hence the null pointer.
    QVERIFY2(loadResultsFile(results, &lines, nullptr, &error), qPrintable(error));
    QCOMPARE(lines.first(), u"[Main]"_s);
}

QTEST_GUILESS_MAIN(TestNonRegularFiles)
#include "tst_nonregularfiles.moc"

// The language catalog, the language files and the list built from them.

#include "tests/PipeGuard.h"
#include "common/TextEncoding.h"
#include "i18n/OrvantaLanguages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <functional>
#include <iterator>
#include <future>
#include <thread>

#include <csignal>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Every text number the program uses, with its built-in English text: the windows' texts and the
// report's heading "Time". The English file must say exactly these; every file must cover them.
struct UsedText
{
    // Rows need not be in numeric order (200 and 201 stand after 319), because the tests go
    // through the table or look a number up, but a number may stand here once only: the loader
    // keeps one entry per number, so a second row would make the entry count in shippedFiles too
    // high. The same English text under two numbers, as "Edit" under 2 and 313, is allowed.
    int number;
    // Compared word for word with en.txt only. For the other languages just its number of "&" and
    // "%1" counts, so a changed placeholder here asks for the same change in every shipped file.
    const char16_t *english;
};
// shippedFiles expects exactly these entries and the two list entries in each shipped file. A new
// text therefore needs a row here and an entry in every language file at once; an entry without a
// row fails the test just as a row without an entry does.
constexpr UsedText UsedTexts[] = {
    {2, u"Edit"},
    {3, u"Delete"},
    {7, u"Open Web-site"},
    {8, u"Close"},
    {9, u"Exit"},
    {12, u"Help"},
    {13, u"File"},
    {26, u"Time"},
    {42, u"Run at Windows startup"},
    {57, u"Stopwatch"},
    {59, u"Stay on top"},
    {64, u"Start"},
    {65, u"Stop"},
    {67, u"Reset"},
    {99, u"Lap"},
    {101, u"Save to File"},
    {102, u"Copy to Clipboard"},
    {103, u"Load from File"},
    {104, u"Options"},
    {105, u"Language"},
    {108, u"Show stopwatch in floating window"},
    {110, u"All files"},
    {111, u"Text files"},
    {114, u"Turn on metronome (ticking every second)"},
    {115, u"Print"},
    {116, u"Donate"},
    {123, u"Full Screen"},
    {130, u"Lap time"},
    {131, u"Laps"},
    {132, u"Resize"},
    {133, u"Tool bar"},
    {220, u"Run at log-in"},
    {221, u"About %1"},
    {222, u"Keyboard Shortcuts"},
    {223, u"Version %1"},
    {224, u"Licence:"},
    {225, u"Data file:"},
    {226, u"Web site:"},
    {227, u"Key"},
    {228, u"Command"},
    {229, u"Leave full screen"},
    {230, u"Press the button that has the focus"},
    {260, u"New Stopwatch"},
    {261, u"Rename Stopwatch..."},
    {262, u"Delete Stopwatch..."},
    {263, u"Name of the stopwatch:"},
    {264, u"Delete the stopwatch \"%1\" with its laps?"},
    {265, u"The name is empty or another stopwatch already has it."},
    {266, u"No more stopwatches can be added: %1 is the most."},
    {280, u"E&xport as CSV..."},
    {281, u"Export as &JSON..."},
    {282, u"Lap"},
    {283, u"Lap time"},
    {284, u"Total"},
    {285, u"Difference"},
    {286, u"Note"},
    {287, u"fastest"},
    {288, u"slowest"},
    {289, u"Show column titles"},
    {290, u"Show difference to previous lap"},
    {291, u"Mark fastest (\u25B2) and slowest (\u25BC) lap"},
    {295, u"Note"},
    {296, u"Edit Note..."},
    {305, u"Time Format"},
    {306, u"Hundredths (00:00:00.00)"},
    {307, u"Tenths (00:00:00.0)"},
    {308, u"Whole seconds (00:00:00)"},
    {309, u"Milliseconds (00:00:00.000)"},
    {313, u"Edit"},
    {314, u"Undo %1"},
    {315, u"Redo %1"},
    {316, u"Undo"},
    {317, u"Redo"},
    {318, u"Delete Lap"},
    {319, u"Laps removed by Reset: %1"},
    {200, u"The stopwatch holds %1 laps, the most it keeps: no further lap is taken. The laps taken are kept."},
    {201, u"\"%1\" holds %2 laps, more than the %3 a stopwatch keeps. The stopwatch is left as it is."},
    {320, u"lapsmith: \"%1\" is no command for --remote; use start, stop, toggle, lap, reset or exit"},
    {321, u"lapsmith: Lapsmith is not running"},
    {322, u"lapsmith: no running copy of Lapsmith keeps the stopwatch, or none answers"},
    {323, u"lapsmith: the running copy did not confirm the command in time"},
    {324, u"Global shortcuts are not available on this desktop"},
    {325, u"The key %1 is held by another program"},
    {326, u"The key %1 cannot be a global shortcut here"},
    {327, u"Global Shortcuts"},
    {328, u"Start/Stop"},
    {329, u"Clear"},
    {330, u"The key %1 is set for two commands"},
    {331, u"These keys work while another program has the focus. None is set until you set one."},
    {332, u"The desktop did not take the global shortcuts"},
    {333, u"lapsmith: --stopwatch needs the name or the number of a stopwatch"},
    {334, u"lapsmith: exit ends the whole program; it takes no --stopwatch"},
    {335, u"lapsmith: the running copy has no stopwatch \"%1\""},
};

// The entries every language file carries for the list: name and identifier.
constexpr int NameEntry = 1000;
// Its text is read as a number by the rules that integerConversion checks, so a file may also
// declare its identifier in hexadecimal: $407 is 1031.
constexpr int IdEntry = 1001;

// Expected texts by number; Missing where the catalog has no entry.
using Texts = QMap<int, QString>;
// Passed as the default of text(), it tells "no entry" from "an entry with an empty text", which
// gives an empty string. No text in the tests' files may read the same.
const QString Missing = u"<missing>"_s;

// A first line that the loader drops whatever it says.
const QString FirstLine = u";;;; test\n"_s;

// The encoding has to be marked in the bytes: the loader reads unmarked bytes as 8-bit text, as
// the last rows of loader_data show.
QByteArray utf8WithMark(const QString &text)
{
    return encodeText(text, TextEncoding::Utf8);
}

// Replaces what the file held. A failed open or a short write gives false, and the file is closed
// on return, so a load that follows reads the new bytes.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Turns each item into one string, such as "g|7|Golf", so that a single comparison covers codes,
// identifiers, names and their order, and a failure prints readable text.
QStringList describe(const QList<OrvantaLangListItem> &list)
{
    QStringList lines;
    for (const OrvantaLangListItem &item : list)
        lines.append(u"%1|%2|%3"_s.arg(item.code).arg(item.langId).arg(item.name));
    return lines;
}


// Starts program with environment and waits for its end (a generous deadline, then it is
// killed); its exit code, or -1. posix_spawn rather than QProcess: the thread sanitizer's runtime
// of clang 14 fails in the clone() that QProcess uses.
int runToEnd(const QString &program, const QProcessEnvironment &environment)
{
    // The file name in the bytes the system call takes; it must live until the spawn below has
    // returned.
    const QByteArray path = QFile::encodeName(program);
    // Owns the "NAME=value" strings that envp points into, so it has to outlive the spawn.
    QList<QByteArray> variables;
    for (const QString &variable : environment.toStringList())
        variables.append(variable.toLocal8Bit());
    // Filled by reference and only once the list above is complete: data() gives each string a
    // buffer of its own, and a pointer into a loop copy would dangle after its pass.
    std::vector<char *> envp;
    for (QByteArray &variable : variables)
        envp.push_back(variable.data());
    // posix_spawn finds the end of the environment by this null pointer, as it does with argv.
    envp.push_back(nullptr);
    // A copy, since argv wants writable characters; data() detaches it and leaves path as it is.
    QByteArray argument0 = path;
    char *argv[] = {argument0.data(), nullptr};
    pid_t pid = 0;
    // posix_spawn returns the error number itself rather than setting errno. Anything but 0 means
    // that there is no child to wait for.
    if (::posix_spawn(&pid, path.constData(), nullptr, nullptr, argv, envp.data()) != 0)
        return -1;
    int status = 0;
    // With WNOHANG, waitpid gives 0 as long as the child runs, so each pass costs one sleep of 100
    // ms, and 600 passes make the 60 s.
    for (int waited = 0; ::waitpid(pid, &status, WNOHANG) == 0; ++waited) {
        // The kill is followed by a waiting waitpid, which collects the child; without it a zombie
        // would stay until the test program ends.
        if (waited == 600) { // 60 s
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // A child ended by a signal has no exit code and counts as -1, which no real exit code can
    // equal, as those run from 0 to 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The smallest file the list accepts: a first line to be dropped, the name and the identifier.
// header("Golf", 7) gives ";;;; x", "1000=Golf" and "1001=7" behind the byte-order mark, which
// load as two entries. The name's bytes go in unchanged, so they must be UTF-8.
QByteArray header(const char *name, int id)
{
    return QByteArray("\xEF\xBB\xBF;;;; x\n1000=") + name + "\n1001=" + QByteArray::number(id) + '\n';
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot whose name ends in _data is no
// test: it fills the table for the slot of the same name, which then runs once for each row. A
// slot that shares its name with a library function hides it inside the class, which is why the
// tests write ::findLanguage and ::languageFileCodes for the free functions.
class TestLang : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void loader_data();
    void loader();
    void loadOverTheEnglishBase_data();
    void loadOverTheEnglishBase();
    void fileIsReadAnewAtEveryLoad();
    void catalogKeepsOrderAndOneEntryPerNumber();
    void formatText_data();
    void formatText();
    void integerConversion_data();
    void integerConversion();

    void listFromFixtureFolder();
    void pipesFoldersAndHugeFilesAreSkipped();
    void numberOfFilesIsCapped();
    void noFolderNoList();

    void findLanguage_data();
    void findLanguage();
    void findLanguageCodeTakesTheOwnFilesFirst_data();
    void findLanguageCodeTakesTheOwnFilesFirst();
    void cjkOrRtl_data();
    void cjkOrRtl();
    void windowsLanguageIds_data();
    void windowsLanguageIds();
    void startupTakesTheSystemLanguage_data();
    void startupTakesTheSystemLanguage();
    void startupWithAGivenFolderAndLocale();

    void shippedFiles_data();
    void shippedFiles();
    void shippedFilesAreAllListed();
    void ownFileBeyondTheListCap_data();
    void ownFileBeyondTheListCap();
    void languageFileCodes_data();
    void languageFileCodes();

private:
    // Built with an empty folder, so that it reads no files, and with a given locale. The default
    // constructor, which the probe in main uses, would take the system's language and the Langs
    // folder beside the program instead.
    LanguageCatalog m_languages{QString(), QLocale(QLocale::English)}; // started over by each test that uses it
};

void TestLang::initTestCase()
{
    // Sets how files without a mark are decoded. The two unmarked rows of loader_data expect
    // Latin-1, so they would otherwise hang on the machine's settings.
    setAnsiEncoding(QStringConverter::Latin1);
}

void TestLang::cleanup()
{
    // Runs after every data row, not just after every test, so the folder, language, identifier
    // and list that one row sets do not reach the next.
    m_languages.start(QString(), QLocale(QLocale::English));
}

// Each row is a whole file as bytes, the texts to look up in it and the number of entries it must
// leave. Together the rows describe the format: four characters of number, one separator, then the
// text, which runs on over following lines.
void TestLang::loader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Texts>("expected");
    // Finds entries that the expected texts do not name, for example one made from a stray line.
    QTest::addColumn<int>("count");

    // Puts a line in front for the loader to drop, so that the body is read from its own first
    // line. Rows about the first line itself do without it.
    const auto file = [](const QString &body) { return utf8WithMark(FirstLine + body); };

    // Without FirstLine in front, the entry for 64 stands on the dropped line, and 65 is the only
    // one left.
    QTest::newRow("first line loses text 64")
        << utf8WithMark(u"0064=Start\n0065=Stop\n"_s) << Texts{{64, Missing}, {65, u"Stop"_s}} << 1;
    QTest::newRow("first line is dropped even as a comment")
        << utf8WithMark(u";;0064=Start\n0065=Stop\n"_s) << Texts{{64, Missing}, {65, u"Stop"_s}} << 1;
    // The lines are joined with nothing between them, so the blank before "(ticking" is the one
    // that parts the words.
    QTest::newRow("continuation keeps its leading blank")
        << file(u"0114=Turn on metronome\n (ticking every second)\n0115=Print\n"_s)
        << Texts{{114, u"Turn on metronome (ticking every second)"_s}, {115, u"Print"_s}} << 2;
    // The break put in is CR LF, whatever line ends the file itself uses.
    QTest::newRow("## is a line break")
        << file(u"0108=Show stopwatch##in floating window\n"_s)
        << Texts{{108, u"Show stopwatch\r\nin floating window"_s}} << 1;
    // Read from the left: the first two signs make the break and the third stays as text.
    QTest::newRow("### leaves one #")
        << file(u"0108=a###b\n"_s) << Texts{{108, u"a\r\n#b"_s}} << 1;
    // An entry with nothing after the "=" still counts as an entry, so the caller's default does
    // not come back.
    QTest::newRow("empty text beats the default")
        << file(u"0064=\n"_s) << Texts{{64, QString()}} << 1;
    // The short line takes in the next one, giving "ab0064=Start". Its first four characters,
    // "ab00", are no number, so the text for 64 is lost with it; 65 starts afresh.
    QTest::newRow("stray short line swallows the next entry")
        << file(u"ab\n0064=Start\n0065=Stop\n"_s) << Texts{{64, Missing}, {65, u"Stop"_s}} << 1;
    // The joined run is "120064=Start": the first four characters give the number 1200, the fifth
    // is passed over without a look at what it is, and "4=Start" remains as the text.
    QTest::newRow("stray short run that reads as a number")
        << file(u"12\n0064=Start\n"_s) << Texts{{64, Missing}, {1200, u"4=Start"_s}} << 1;
    // "abcd=x" has the shape of an entry, so it ends the text of 64 rather than continuing it. The
    // lines after it join this run and go with it, until a line with a proper number begins the
    // next entry.
    QTest::newRow("run of non-numeric lines dropped")
        << file(u"0064=Start\nabcd=x\nhello world\nmore text\nwxyz=y\n0065=Stop\n"_s)
        << Texts{{64, u"Start"_s}, {65, u"Stop"_s}} << 2;
    QTest::newRow("a line that starts no entry continues the one before")
        << file(u"0064=Sta\nrt\n"_s) << Texts{{64, u"Start"_s}} << 1;
    // The later text replaces the earlier one in the same entry, hence a count of 1.
    QTest::newRow("duplicate number keeps the last text")
        << file(u"0064=Start\n0064=Go\n"_s) << Texts{{64, u"Go"_s}} << 1;
    QTest::newRow("comments and blank lines are skipped, also inside a text")
        << file(u"0064=Start\n; 0065=Stop\n \t \n\n0099=Lap\n"_s)
        << Texts{{64, u"Start"_s}, {65, Missing}, {99, u"Lap"_s}} << 2;
    QTest::newRow("trailing blanks stay")
        << file(u"0099=Lap  \n"_s) << Texts{{99, u"Lap  "_s}} << 1;
    // The number field is always four characters wide, and these all fill it: $040 is 64, " x41"
    // is 65 and 0x42 is 66 in hexadecimal, while " +43" is decimal 43.
    QTest::newRow("numbers in hexadecimal, signed and with blanks")
        << file(u"$040=Dollar\n x41=Ex\n0x42=Oh\n +43=Plus\n"_s)
        << Texts{{64, u"Dollar"_s}, {65, u"Ex"_s}, {66, u"Oh"_s}, {43, u"Plus"_s}} << 4;
    // "-001" is a well-formed number, so it is the value -1 that is refused here and not the way
    // it is written.
    QTest::newRow("number -1 is dropped")
        << file(u"-001=Minus\n0064=Start\n"_s) << Texts{{-1, Missing}, {64, u"Start"_s}} << 1;
    // All three ways to end a line part entries, and they may be mixed within one file.
    QTest::newRow("CR alone, CR LF, and no break at the end")
        << file(u"0064=Start\r0065=Stop\r\n0067=Reset"_s)
        << Texts{{64, u"Start"_s}, {65, u"Stop"_s}, {67, u"Reset"_s}} << 3;
    // Reading stops at the zero character for the whole file and not just for the entry: "op" is
    // cut off, and 67 behind it is never reached.
    QTest::newRow("a zero character ends the text")
        << file(u"0064=Start\n0065=St"_s + QChar(u'\0') + u"op\n0067=Reset\n"_s)
        << Texts{{64, u"Start"_s}, {65, u"St"_s}, {67, Missing}} << 2;
    QTest::newRow("UTF-16 little endian")
        << encodeText(FirstLine + u"0064=Démarrer\r\n0065=Стоп\r\n"_s, TextEncoding::Utf16LE)
        << Texts{{64, u"Démarrer"_s}, {65, u"Стоп"_s}} << 2;
    QTest::newRow("UTF-16 big endian")
        << encodeText(FirstLine + u"0064=開始\r\n"_s, TextEncoding::Utf16BE)
        << Texts{{64, u"開始"_s}} << 1;
    // Here é is the single byte E9, read by the encoding set in initTestCase.
    QTest::newRow("8-bit without a mark")
        << (FirstLine + u"0064=Démarrer\n"_s).toLatin1() << Texts{{64, u"Démarrer"_s}} << 1;
    // In UTF-8 é is the two bytes C3 and A9, which Latin-1 reads as Ã and ©. The loader does not
    // try to recognise unmarked UTF-8.
    QTest::newRow("UTF-8 without a mark reads as 8-bit")
        << (FirstLine + u"0064=Démarrer\n"_s).toUtf8() << Texts{{64, u"DÃ©marrer"_s}} << 1;
    QTest::newRow("empty file") << QByteArray() << Texts{{64, Missing}} << 0;
}

void TestLang::loader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Texts, expected);
    QFETCH(int, count);

    // A new catalog for each row, with no English base beneath it, so every entry counted comes
    // from these bytes.
    OrvantaLang lang;
    lang.addLanguageFile(bytes);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(lang.text(it.key(), Missing), it.value());
    QCOMPARE(lang.items().size(), count);
}

// A load puts the texts of en.txt down first and the chosen file over them. The rows vary the
// English file, the code and the force flag; de.txt is the same in all of them.
void TestLang::loadOverTheEnglishBase_data()
{
    QTest::addColumn<QByteArray>("english");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("force");
    QTest::addColumn<Texts>("expected");

    const QByteArray english = utf8WithMark(FirstLine + u"0064=Start\n0065=Stop\n"_s);
    // 64 stands in both files and the German text wins, 65 comes from the English file alone, and
    // 99 from the German file alone.
    QTest::newRow("German over English")
        << english << u"de"_s << false << Texts{{64, u"Los"_s}, {65, u"Stop"_s}, {99, u"Runde"_s}};
    // Without force, "en" leaves the catalog empty although en.txt is there, so every lookup
    // returns the default the caller gives.
    QTest::newRow("English at start-up: empty")
        << english << u"en"_s << false << Texts{{64, Missing}, {65, Missing}};
    QTest::newRow("English picked: the English file")
        << english << u"en"_s << true << Texts{{64, u"Start"_s}, {65, u"Stop"_s}, {99, Missing}};
    // Only the exact code "en" leaves the catalog empty. "EN" is treated like any other language
    // and gets the English base.
    QTest::newRow("code compares with case: EN is not en")
        << english << u"EN"_s << false << Texts{{64, u"Start"_s}, {65, u"Stop"_s}};
    // Even so, code() and languageFilePath() name the language asked for; the test checks both for
    // every row.
    QTest::newRow("missing file: the English base stays")
        << english << u"xx"_s << false << Texts{{64, u"Start"_s}, {99, Missing}};
    QTest::newRow("UTF-16 English file")
        << encodeText(FirstLine + u"0064=Start\r\n0065=Stop\r\n"_s, TextEncoding::Utf16LE) << u"en"_s << true
        << Texts{{64, u"Start"_s}, {65, u"Stop"_s}};
    // Empty bytes mean that no en.txt is written at all. Text 65 then has no source and falls to
    // the caller's default.
    QTest::newRow("no English file: the built-in texts")
        << QByteArray() << u"de"_s << false << Texts{{64, u"Los"_s}, {65, Missing}};
}

void TestLang::loadOverTheEnglishBase()
{
    QFETCH(QByteArray, english);
    QFETCH(QString, code);
    QFETCH(bool, force);
    QFETCH(Texts, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    if (!english.isEmpty())
        QVERIFY(writeFile(dir.filePath(u"en.txt"_s), english));
    QVERIFY(writeFile(dir.filePath(u"de.txt"_s), utf8WithMark(FirstLine + u"0064=Los\n0099=Runde\n"_s)));
    m_languages.start(dir.path(), QLocale(QLocale::English));

    // No file in this test holds number 116, so the text can vanish only if the load clears the
    // catalog before it reads.
    m_languages.setText(116, u"left over from the language before"_s);
    m_languages.loadLanguage(code, force);
    QCOMPARE(m_languages.code(), code);
    QCOMPARE(m_languages.text(116, Missing), Missing);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(m_languages.text(it.key(), Missing), it.value());
    QCOMPARE(m_languages.languageFilePath(), dir.path() + u'/' + code + u".txt"_s);
}

// Loads the same code twice from the same path with other bytes in between; a catalog that skipped
// a language already loaded, or kept the file's bytes, would still say "Los".
void TestLang::fileIsReadAnewAtEveryLoad()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"de.txt"_s);
    QVERIFY(writeFile(path, utf8WithMark(FirstLine + u"0064=Los\n"_s)));
    m_languages.start(dir.path(), QLocale(QLocale::German));
    m_languages.loadLanguage(u"de"_s, false);
    QCOMPARE(m_languages.text(64, Missing), u"Los"_s);
    QVERIFY(writeFile(path, utf8WithMark(FirstLine + u"0064=Starten\n"_s)));
    m_languages.loadLanguage(u"de"_s, false);
    QCOMPARE(m_languages.text(64, Missing), u"Starten"_s);
}

// Entries stay in the order in which their numbers were first set. Setting 65 again changes its
// text in place: it keeps index 0, and 64 stays at 1.
void TestLang::catalogKeepsOrderAndOneEntryPerNumber()
{
    OrvantaLang lang;
    QCOMPARE(lang.indexOfText(64), -1);
    lang.setText(65, u"Stop"_s);
    lang.setText(64, u"Start"_s);
    lang.setText(65, u"Halt"_s);
    QCOMPARE(lang.items().size(), 2);
    QCOMPARE(lang.indexOfText(65), 0);
    QCOMPARE(lang.indexOfText(64), 1);
    QCOMPARE(lang.items().at(0).text, u"Halt"_s);
    lang.clear();
    QCOMPARE(lang.indexOfText(65), -1);
    QCOMPARE(lang.text(65, u"Stop"_s), u"Stop"_s);
}

// The values go in one after the other over the whole text: first each %1, then each %2, and so
// on. The rows with odd results follow from this order.
void TestLang::formatText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("expected");

    QTest::newRow("each %1") << u"Run %1 at startup (%1)"_s << QStringList{u"Lapsmith"_s}
                             << u"Run Lapsmith at startup (Lapsmith)"_s;
    QTest::newRow("no %1: unchanged") << u"Run at Windows startup"_s << QStringList{u"Lapsmith"_s}
                                      << u"Run at Windows startup"_s;
    QTest::newRow("two values") << u"%2 / %1"_s << QStringList{u"a"_s, u"b"_s} << u"b / a"_s;
    // The first step turns "%1" into "%2", and the second turns that into "b". A value that holds
    // a placeholder, such as a name typed by the user, is therefore altered if a further value
    // follows.
    QTest::newRow("a value's own %2 is replaced next") << u"%1"_s << QStringList{u"%2"_s, u"b"_s} << u"b"_s;
    // "%10" begins with "%1", so the first value goes in and the 0 stays, although a tenth value
    // is given. A text can use %1 to %9 at most.
    QTest::newRow("%1 inside %10 goes first")
        << u"%10"_s << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"g"_s, u"h"_s, u"i"_s, u"j"_s}
        << u"a0"_s;
    QTest::newRow("no values") << u"%1"_s << QStringList() << u"%1"_s;
}

void TestLang::formatText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, values);
    QFETCH(QString, expected);
    QCOMPARE(OrvantaLang::formatText(text, values), expected);
}

// The number rules shared by entry numbers and declared identifiers: blanks in front, one sign,
// then decimal digits, or hexadecimal ones after $, x, X or 0x.
void TestLang::integerConversion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");

    QTest::newRow("decimal") << u"1031"_s << true << 1031;
    QTest::newRow("leading zeros") << u"0064"_s << true << 64;
    QTest::newRow("leading blanks") << u"  7"_s << true << 7;
    QTest::newRow("plus") << u"+7"_s << true << 7;
    QTest::newRow("minus") << u"-7"_s << true << -7;
    // 4 * 256 + 7 = 1031, the identifier for German (Germany).
    QTest::newRow("$") << u"$407"_s << true << 1031;
    QTest::newRow("x") << u"x1f"_s << true << 31;
    QTest::newRow("X") << u"X1F"_s << true << 31;
    QTest::newRow("0x") << u"0x1F"_s << true << 31;
    QTest::newRow("minus $") << u"-$10"_s << true << -16;
    QTest::newRow("largest") << u"2147483647"_s << true << 2147483647;
    // Written as a difference because 2147483648 does not fit an int, so the minus sign would be
    // applied to a wider type.
    QTest::newRow("smallest") << u"-2147483648"_s << true << int(-2147483647 - 1);
    QTest::newRow("largest in hexadecimal") << u"$7FFFFFFF"_s << true << 2147483647;
    // Blanks are allowed in front but not behind. The list's fixture d rests on this: its
    // identifier "1031 " keeps it out.
    QTest::newRow("trailing blank") << u"1031 "_s << false << 0;
    QTest::newRow("empty") << QString() << false << 0;
    QTest::newRow("blanks only") << u"   "_s << false << 0;
    QTest::newRow("sign only") << u"-"_s << false << 0;
    QTest::newRow("$ only") << u"$"_s << false << 0;
    QTest::newRow("0x only") << u"0x"_s << false << 0;
    // A capital X is taken alone but not after a zero.
    QTest::newRow("0X") << u"0X1F"_s << false << 0;
    QTest::newRow("hexadecimal digit without a mark") << u"1a"_s << false << 0;
    QTest::newRow("tab before") << u"\t7"_s << false << 0;
    QTest::newRow("two signs") << u"--7"_s << false << 0;
    QTest::newRow("too large") << u"2147483648"_s << false << 0;
    QTest::newRow("too small") << u"-2147483649"_s << false << 0;
    // Refused as out of range; it does not wrap round to -1.
    QTest::newRow("too large in hexadecimal") << u"$FFFFFFFF"_s << false << 0;
    QTest::newRow("far too large") << u"99999999999999999999999"_s << false << 0;
    // A digit to Unicode, but only the ASCII digits count.
    QTest::newRow("full-width digit") << u"７"_s << false << 0;
}

void TestLang::integerConversion()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    // A value no row expects, to show that a failed conversion leaves the caller's variable as it
    // was.
    int parsed = 12345;
    QCOMPARE(parseLanguageInteger(text, &parsed), valid);
    QCOMPARE(parsed, valid ? value : 12345);
}

void TestLang::listFromFixtureFolder()
{
    // A: listed, sorted before b ignoring case; c: UTF-16, never listed; d: "1031 " is no number;
    // e: no name; f: identifier 0; g: listed (the menu leaves "??" names out); h: the same
    // identifier as b; i: its name is on the first line, behind the byte-order mark; j, n: a later
    // name line replaces the first while the identifier is missing; k: hexadecimal; l: a UTF-8
    // name; m: lines whose first five characters are no "1000=" or "1001="; o: lines end at CR;
    // P: after o, ignoring case.
    const QList<OrvantaLangListItem> list = listLanguages(QStringLiteral(LAPSMITH_LANG_FIXTURES "/list"));
    // The order is part of the result: codes sort without regard to case, so "A" comes before "b"
    // and "P" after "o", where a plain comparison would put both capitals first.
    QCOMPARE(describe(list), (QStringList{
                                 u"A|1031|Alpha"_s,
                                 u"b|7|Bravo"_s,
                                 u"g|1036|??Golf"_s,
                                 u"h|7|Hotel"_s,
                                 u"j|12|Juliett"_s,
                                 u"k|1031|Kilo"_s,
                                 u"l|12|Français"_s,
                                 u"m|21|Mike"_s,
                                 u"n|25|November"_s,
                                 u"o|21|Oscar"_s,
                                 u"P|22|Papa"_s,
                             }));
    // Passed by address because a find by the primary language writes the identifier it found
    // back. Here 7 matches exactly and stays.
    int langId = 7;
    QCOMPARE(::findLanguage(list, &langId), 1); // the first of two files declaring 7, in code order
}

// Opening a pipe for reading waits until someone opens it for writing, which nobody does here. The
// listing and the loader must therefore tell what a file is before they open it, and each call
// that could meet the pipe runs under a guard with a time limit.
void TestLang::pipesFoldersAndHugeFilesAreSkipped()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pipe = dir.filePath(u"a.txt"_s);
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QVERIFY(QDir(dir.path()).mkdir(u"b.txt"_s));
    // The link's target does not exist, so the name is in the folder but there is no file behind
    // it.
    QVERIFY(QFile::link(dir.filePath(u"nowhere"_s), dir.filePath(u"c.txt"_s)));

    // Exactly the cap is read; one byte more and the file is left alone.
    QByteArray atCap = header("At the cap", 9);
    // Filled up with blanks to exactly kMaxLanguageFileBytes. The blanks form a last blank line
    // and add no entry.
    atCap.append(kMaxLanguageFileBytes - atCap.size(), ' ');
    QVERIFY(writeFile(dir.filePath(u"d.txt"_s), atCap));
    QVERIFY(writeFile(dir.filePath(u"e.txt"_s), atCap + ' '));
    // A large file without line breaks, its valid header at the top.
    {
        QFile huge(dir.filePath(u"f.txt"_s));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        QVERIFY(huge.write(header("Huge", 12)) > 0);
        // The header at the top is valid, so only the size can keep this file out of the list; 256
        // MB read in full would also show in the time.
        QVERIFY(huge.resize(qint64(256) * 1024 * 1024)); // sparse: takes no room
    }
    QVERIFY(writeFile(dir.filePath(u"g.txt"_s), header("Golf", 7)));

    QList<OrvantaLangListItem> list;
    QVERIFY(returnsWithoutBlocking(pipe, [&] { list = listLanguages(dir.path()); }, std::chrono::seconds(20)));
    QCOMPARE(describe(list), (QStringList{u"d|9|At the cap"_s, u"g|7|Golf"_s}));

    // The loader leaves them alone too: the pipe as the English base and as the language.
    m_languages.start(dir.path(), QLocale(QLocale::English));
    // The listed file now becomes the English base, which gives the loads below something that
    // must remain when the chosen file is left alone.
    QVERIFY(QFile::rename(dir.filePath(u"g.txt"_s), dir.filePath(u"en.txt"_s)));
    // Everything the list refused; d.txt is not among them, as it can be read.
    for (const QString &code : {u"a"_s, u"b"_s, u"c"_s, u"e"_s, u"f"_s}) {
        QVERIFY(returnsWithoutBlocking(pipe, [&] { m_languages.loadLanguage(code, false); }, std::chrono::seconds(20)));
        QCOMPARE(m_languages.items().size(), 2); // the English base alone: 1000 and 1001
        QCOMPARE(m_languages.text(NameEntry, Missing), u"Golf"_s);
    }
    // Has to go first, because QFile::rename does not replace an existing file.
    QVERIFY(QFile::remove(dir.filePath(u"en.txt"_s)));
    QVERIFY(QFile::rename(pipe, dir.filePath(u"en.txt"_s)));
    const QString englishPipe = dir.filePath(u"en.txt"_s);
    // With force, since "en" without it would read no file and the check would prove nothing about
    // the pipe.
    QVERIFY(returnsWithoutBlocking(englishPipe, [&] { m_languages.loadLanguage(u"en"_s, true); }, std::chrono::seconds(20)));
    QCOMPARE(m_languages.items().size(), 0);
    // The pipe is now only the base: it is passed over, and the chosen file still loads.
    QVERIFY(returnsWithoutBlocking(englishPipe, [&] { m_languages.loadLanguage(u"d"_s, false); }, std::chrono::seconds(20)));
    QCOMPARE(m_languages.text(NameEntry, Missing), u"At the cap"_s);
}

// The cap cuts the sorted list and not the order in which the folder returns its names, so the
// same files are listed on every machine.
void TestLang::numberOfFilesIsCapped()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const int files = kMaxLanguageFiles + 5;
    // Written in descending order, so that directory order and code order differ.
    for (int i = files - 1; i >= 0; --i) {
        // Padded to four digits, so that the order of the texts is the order of the numbers.
        const QString code = u"l%1"_s.arg(i, 4, 10, QChar(u'0'));
        QVERIFY(writeFile(dir.filePath(code + u".txt"_s), header(qPrintable(code), 7)));
    }
    const QList<OrvantaLangListItem> list = listLanguages(dir.path());
    QCOMPARE(list.size(), kMaxLanguageFiles);
    QCOMPARE(list.first().code, u"l0000"_s);
    QCOMPARE(list.last().code, u"l%1"_s.arg(kMaxLanguageFiles - 1, 4, 10, QChar(u'0')));
}

void TestLang::noFolderNoList()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QCOMPARE(listLanguages(dir.filePath(u"Langs"_s)).size(), 0);
    QCOMPARE(listLanguages(QString()).size(), 0);

    // Without a folder nothing is read, not even from the working folder.
    const QString before = QDir::currentPath();
    // With the working folder set here, a bare "de.txt" put together from an empty folder name
    // would find a file. The catalog must therefore treat an empty folder as no folder, not as a
    // relative path.
    QVERIFY(QDir::setCurrent(dir.path()));
    QVERIFY(writeFile(dir.filePath(u"en.txt"_s), utf8WithMark(FirstLine + u"0064=Start\n"_s)));
    QVERIFY(writeFile(dir.filePath(u"de.txt"_s), utf8WithMark(FirstLine + u"0064=Los\n"_s)));
    m_languages.start(QString(), QLocale(QLocale::German));
    QVERIFY(m_languages.languageList().isEmpty());
    m_languages.loadLanguage(u"de"_s, false);
    // Set back ahead of the last comparison, which returns from the test at once if it fails.
    QVERIFY(QDir::setCurrent(before));
    QCOMPARE(m_languages.items().size(), 0);
}

// An exact identifier wins; failing that, a file that declares the bare primary language, which is
// the low eight bits. A file for another region of the same language is never taken. langIdAfter
// is the identifier of the file found, or the one asked for if there is none.
void TestLang::findLanguage_data()
{
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<int>("langId");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("langIdAfter");

    QTest::newRow("exact") << QList<int>{1031, 7} << 1031 << 0 << 1031;
    // 2055 is 0x0807, and its low eight bits are 7.
    QTest::newRow("2055 falls back to 7") << QList<int>{1031, 7} << 2055 << 1 << 7;
    // 1031 and 2055 are both German, but the list holds neither 2055 nor the bare 7, so nothing is
    // found and the identifier stays.
    QTest::newRow("2055 with 1031 alone: none") << QList<int>{1031} << 2055 << -1 << 2055;
    QTest::newRow("exact beats primary") << QList<int>{7, 2055} << 2055 << 1 << 2055;
    QTest::newRow("primary asked for") << QList<int>{1031, 7} << 7 << 1 << 7;
    // 1041 is 0x0411, and 0x11 is 17.
    QTest::newRow("1041 finds 17") << QList<int>{9, 17} << 1041 << 1 << 17;
    QTest::newRow("duplicates: the first") << QList<int>{9, 7, 7} << 3079 << 1 << 7;
    // 0x107 & 0xFF is 7. Windows itself keeps ten bits for the primary language, and with those
    // this row would find nothing.
    QTest::newRow("the low eight bits are the primary language") << QList<int>{7} << 0x107 << 0 << 7;
    QTest::newRow("empty list") << QList<int>() << 9 << -1 << 9;
    // 2052 (0x0804) and 1028 (0x0404) share the primary language 4, but a file for one is no match
    // for the other; only a file declaring 4 would serve both.
    QTest::newRow("2052 does not take a Taiwan file") << QList<int>{1028} << 2052 << -1 << 2052;
}

void TestLang::findLanguage()
{
    QFETCH(QList<int>, ids);
    QFETCH(int, langId);
    QFETCH(int, index);
    QFETCH(int, langIdAfter);

    QList<OrvantaLangListItem> list;
    for (int i = 0; i < ids.size(); ++i)
        list.append(OrvantaLangListItem{u"l%1"_s.arg(i), ids.at(i), u"L%1"_s.arg(i)});
    // Set directly, without files: the catalog has no folder at this point, so the search can use
    // nothing but this list.
    m_languages.setLanguageList(list);
    m_languages.setLangId(langId);
    QCOMPARE(m_languages.findLanguage(), index);
    QCOMPARE(m_languages.langId(), langIdAfter);
}

void TestLang::cjkOrRtl_data()
{
    QTest::addColumn<int>("langId");
    QTest::addColumn<bool>("expected");
    // The bare primary languages 1, 4, 13, 17 and 18, and identifiers with a region whose low
    // eight bits give one of them, such as 1037 = 0x040D, which gives 13.
    for (int id : {1, 4, 13, 17, 18, 1025, 2052, 1028, 1041, 1042, 1037})
        QTest::addRow("%d", id) << id << true;
    // 0x100 has a region part but 0 in the low eight bits, so it counts as no language.
    for (int id : {0, 7, 9, 1031, 1033, 25, 1049, 0x100})
        QTest::addRow("%d", id) << id << false;
}

void TestLang::cjkOrRtl()
{
    QFETCH(int, langId);
    QFETCH(bool, expected);
    // The free function and the catalog's method, which goes by its current identifier, have to
    // agree.
    QCOMPARE(isCjkOrRtlLanguage(langId), expected);
    m_languages.setLangId(langId);
    QCOMPARE(m_languages.isCjkOrRtlLanguage(), expected);
}

void TestLang::windowsLanguageIds_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("startupId");

    const struct
    {
        const char *name;
        int id;
        // Differs from id for English alone: each English region, and each locale that falls back
        // to 1033, starts as the bare 9, while the other languages keep their region.
        int startupId;
    } rows[] = {
        {"de_DE", 1031, 1031}, {"de_CH", 2055, 2055}, {"de_AT", 3079, 3079}, {"de_LU", 4103, 4103},
        {"de_BE", 1031, 1031}, // no identifier of its own: the main region's
        {"de", 1031, 1031},
        {"en_US", 1033, 9}, {"en_GB", 2057, 9}, {"en_AU", 3081, 9}, {"en_IE", 6153, 9}, {"en_NG", 1033, 9},
        {"C", 1033, 9},
        {"fr_FR", 1036, 1036}, {"fr_CA", 3084, 3084}, {"fr_BE", 2060, 2060}, {"fr_CH", 4108, 4108},
        {"es_ES", 3082, 3082}, {"es_MX", 2058, 2058}, {"es_AR", 11274, 11274}, {"es_419", 22538, 22538},
        {"it_IT", 1040, 1040}, {"it_CH", 2064, 2064},
        {"pt_BR", 1046, 1046}, {"pt_PT", 2070, 2070}, {"pt", 1046, 1046},
        {"ru_RU", 1049, 1049}, {"pl_PL", 1045, 1045}, {"ja_JP", 1041, 1041}, {"ja", 1041, 1041},
        {"zh_CN", 2052, 2052}, {"zh_SG", 4100, 4100}, {"zh_TW", 1028, 1028}, {"zh_HK", 3076, 3076},
        {"zh_MO", 5124, 5124}, {"zh", 2052, 2052}, {"zh_Hant", 1028, 1028},
        {"zh_Hans_HK", 2052, 2052}, // Simplified script: the identifier of that script's main region
        {"nl_NL", 1043, 1043}, {"nl_BE", 2067, 2067}, {"sv_FI", 2077, 2077}, {"nb_NO", 1044, 1044},
        {"ko_KR", 1042, 1042}, {"he_IL", 1037, 1037}, {"ar_EG", 3073, 3073}, {"tr_TR", 1055, 1055},
        {"uk_UA", 1058, 1058}, {"cs_CZ", 1029, 1029},
        {"sr_RS", 10266, 10266}, {"sr_Latn_RS", 9242, 9242}, {"sr_Latn_ME", 11290, 11290},
        {"sr_Latn_XK", 9242, 9242}, {"sr_Cyrl_XK", 10266, 10266}, {"az_Cyrl_AZ", 2092, 2092},
        {"eo", 1033, 9}, // a language Windows has no identifier for
    };
    for (const auto &row : rows)
        QTest::newRow(row.name) << QString::fromLatin1(row.name) << row.id << row.startupId;
}

void TestLang::windowsLanguageIds()
{
    QFETCH(QString, locale);
    QFETCH(int, id);
    QFETCH(int, startupId);
    QCOMPARE(windowsLanguageId(QLocale(locale)), id);
    QCOMPARE(startupLanguageId(QLocale(locale)), startupId);
}

// The identifier keeps its region here, 2055 and not 7, because start-up only notes the system's
// language. Narrowing it to a file in the list is left to findLanguage.
void TestLang::startupTakesTheSystemLanguage_data()
{
    QTest::addColumn<QString>("lcAll");
    QTest::addColumn<QString>("expected");

    // The language identifier, then the codes listed from the Langs folder beside the program file.
    QTest::newRow("German (Switzerland)") << u"de_CH.UTF-8"_s << u"2055 de,en"_s;
    QTest::newRow("German (Germany)") << u"de_DE.UTF-8"_s << u"1031 de,en"_s;
    QTest::newRow("English (United Kingdom)") << u"en_GB.UTF-8"_s << u"9 de,en"_s;
    QTest::newRow("C") << u"C"_s << u"9 de,en"_s;
    QTest::newRow("Chinese (PRC)") << u"zh_CN.UTF-8"_s << u"2052 de,en"_s;
    QTest::newRow("Japanese") << u"ja_JP.UTF-8"_s << u"1041 de,en"_s;
}

// The system's language comes from the environment a program is started with, so each row needs a
// process of its own. Copying the test program gives it a folder of its own too, as the Langs
// folder is looked for beside the program file.
void TestLang::startupTakesTheSystemLanguage()
{
    QFETCH(QString, lcAll);
    QFETCH(QString, expected);

    // A copy of this program in a folder of its own, with a Langs folder beside it; started with
    // the probe variable set, it runs the start-up step and writes down what it chose.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = dir.filePath(u"lapsmith-probe"_s);
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(QDir(dir.path()).mkdir(u"Langs"_s));
    QVERIFY(writeFile(dir.filePath(u"Langs/de.txt"_s), header("Deutsch", 7)));
    QVERIFY(writeFile(dir.filePath(u"Langs/en.txt"_s), header("English", 9)));
    // Has a valid header but not the .txt ending, so it must not turn up among the codes.
    QVERIFY(writeFile(dir.filePath(u"Langs/notes.md"_s), header("Notes", 9)));

    // Starts from this process's own environment, so that the copy still has what it needs to run;
    // only the language settings are replaced.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LC_ALL already outranks LC_MESSAGES and LANG, but a LANGUAGE left over from the machine
    // could still name another language.
    for (const QString &name : {u"LANGUAGE"_s, u"LC_MESSAGES"_s, u"LANG"_s})
        environment.remove(name);
    environment.insert(u"LC_ALL"_s, lcAll);
    const QString output = dir.filePath(u"probe.txt"_s);
    environment.insert(u"LAPSMITH_LANG_STARTUP_PROBE"_s, output);
    // The probe ends with 0 only after it has written its answer, so the file read next is there
    // and not empty.
    QCOMPARE(runToEnd(program, environment), 0);
    QFile result(output);
    QVERIFY(result.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(result.readAll()).trimmed(), expected);
}

// The start-up's lookup: the language's own file names first (no other file read when one
// serves), the whole list only when none does.
void TestLang::findLanguageCodeTakesTheOwnFilesFirst_data()
{
    QTest::addColumn<QStringList>("files"); // "code=id"
    QTest::addColumn<int>("langId");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("langIdAfter");
    // No file is named for German (Germany) itself, so de.txt serves with the primary language 7,
    // and the identifier becomes the one it declares.
    QTest::newRow("its own file, by the primary language") << QStringList{u"de=7"_s, u"en=9"_s} << 1031 << u"de"_s << 7;
    QTest::newRow("the exact own file before the primary one") << QStringList{u"de=7"_s, u"de-DE=1031"_s} << 1031 << u"de-DE"_s << 1031;
    QTest::newRow("no own file: from the list") << QStringList{u"deutsch=1031"_s, u"en=9"_s} << 1031 << u"deutsch"_s << 1031;
    QTest::newRow("no own file: the primary language from the list") << QStringList{u"deutsch=7"_s} << 2055 << u"deutsch"_s << 7;
    // The file name alone is not enough: de.txt says it is English, so it is passed over. The
    // search through the list finds no German file either, and the identifier stays.
    QTest::newRow("an own name declaring another language") << QStringList{u"de=9"_s} << 1031 << QString() << 1031;
    QTest::newRow("none") << QStringList{u"en=9"_s} << 1036 << QString() << 1036;
    // aaa.txt matches 1031 exactly, and a search of the whole list would prefer it. The language's
    // own file name comes first here, so de.txt wins with the less exact 7.
    QTest::newRow("the own file before another of the exact language") << QStringList{u"aaa=1031"_s, u"de=7"_s} << 1031 << u"de"_s << 7;
    QTest::newRow("English") << QStringList{u"de=7"_s, u"en=9"_s} << 9 << u"en"_s << 9;
}

void TestLang::findLanguageCodeTakesTheOwnFilesFirst()
{
    QFETCH(QStringList, files);
    QFETCH(int, langId);
    QFETCH(QString, code);
    QFETCH(int, langIdAfter);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const QString &file : files) {
        const QStringList parts = file.split(u'=');
        QVERIFY(writeFile(dir.filePath(parts.at(0) + u".txt"_s), header(parts.at(0).toUtf8().constData(), parts.at(1).toInt())));
    }
    // A catalog of its own for each row, whose list has not been asked for when the code is looked
    // up.
    LanguageCatalog languages(dir.path(), QLocale(QLocale::English));
    languages.setLangId(langId);
    QCOMPARE(languages.findLanguageCode(), code);
    QCOMPARE(languages.langId(), langIdAfter);
    // The list made afterwards holds every file.
    QCOMPARE(languages.languageList().size(), files.size());
}

void TestLang::startupWithAGivenFolderAndLocale()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath(u"de.txt"_s), header("Deutsch", 7)));

    // start() only sets the folder and the identifier and offers the list. The code stays empty
    // and no text is there until loadLanguage is called.
    m_languages.start(dir.path(), QLocale(u"en_GB"_s));
    QCOMPARE(m_languages.langId(), 9);
    QCOMPARE(m_languages.code(), QString());
    QCOMPARE(m_languages.items().size(), 0); // no file is loaded here
    QCOMPARE(m_languages.langsFolder(), dir.path() + u'/');
    QCOMPARE(describe(m_languages.languageList()), QStringList{u"de|7|Deutsch"_s});

    m_languages.loadLanguage(u"de"_s, false);
    // Started again over a loaded language, to show that its texts do not carry over into the new
    // start.
    m_languages.start(dir.path(), QLocale(u"de_CH"_s));
    QCOMPARE(m_languages.langId(), 2055);
    QCOMPARE(m_languages.items().size(), 0); // a new start begins empty
    // Finds de.txt by the primary language and so moves the identifier from 2055 to 7.
    QCOMPARE(m_languages.findLanguage(), 0);
    QCOMPARE(m_languages.langId(), 7);

    m_languages.start(QString(), QLocale(u"en_GB"_s));
    QVERIFY(m_languages.languageList().isEmpty());
}

void TestLang::shippedFiles_data()
{
    QTest::addColumn<QString>("code");
    const QStringList names = QDir(QStringLiteral(LAPSMITH_SHIPPED_LANGS)).entryList({u"*.txt"_s}, QDir::Files);
    // Without this, a wrong folder would give an empty table and the files would go unchecked.
    QVERIFY(names.contains(u"en.txt"_s));
    for (const QString &name : names)
        QTest::newRow(qPrintable(name)) << name.chopped(4);
}

void TestLang::shippedFiles()
{
    QFETCH(QString, code);
    const QString folder = QStringLiteral(LAPSMITH_SHIPPED_LANGS);
    QFile file(folder + u'/' + code + u".txt"_s);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();

    // UTF-8 with a byte-order mark, and valid throughout.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    // Decoded here apart from the loader, since only the decoder reports broken bytes. A
    // replacement character that was saved into the file is valid UTF-8 and gets its own check.
    QStringDecoder decoder(QStringConverter::Utf8);
    const QString decoded = decoder(bytes);
    QVERIFY(!decoder.hasError());
    QVERIFY(!decoded.contains(QChar::ReplacementCharacter));

    // Listed, with a name for the menu and an identifier that a system of that language finds.
    const QList<OrvantaLangListItem> list = listLanguages(folder);
    qsizetype index = -1;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).code == code)
            index = i;
    }
    QVERIFY2(index >= 0, "not listed");
    const OrvantaLangListItem &item = list.at(index);
    QVERIFY(!item.name.isEmpty());
    QVERIFY(!item.name.startsWith(u"??"_s));
    int langId = startupLanguageId(QLocale(code));
    // The index has to be that of this very file. If two shipped files declared the same
    // identifier, the search would return the first, and the row of the second would fail.
    QCOMPARE(::findLanguage(list, &langId), int(index));

    // Every number the program uses has a text, and nothing else but the two list entries.
    m_languages.start(folder, QLocale(QLocale::English));
    // Forced, as en.txt would otherwise leave the catalog empty and fail the comparisons below.
    m_languages.loadLanguage(code, true);
    QCOMPARE(m_languages.code(), code);
    // Holds this file alone. The catalog above has the English texts beneath it, which would hide
    // a number the file lacks.
    OrvantaLang own;
    own.addLanguageFile(bytes);
    // The loop below finds each used number in the file; with the count equal as well, there is no
    // room for an entry that the program does not use.
    QCOMPARE(own.items().size(), qsizetype(std::size(UsedTexts)) + 2);
    QCOMPARE(own.text(NameEntry, Missing), item.name);
    QCOMPARE(own.text(IdEntry, Missing), QString::number(item.langId));
    for (const UsedText &used : UsedTexts) {
        const QString english = QString::fromUtf16(used.english);
        const QString text = own.text(used.number, Missing);
        QVERIFY2(text != Missing, qPrintable(u"no text %1"_s.arg(used.number)));
        QCOMPARE(m_languages.text(used.number, Missing), text);
        // The loader keeps blanks at the end of a text, so a stray one in the file would reach the
        // window.
        QVERIFY2(!text.trimmed().isEmpty() && text == text.trimmed(), qPrintable(u"text %1"_s.arg(used.number)));
        // A line break can get into a text only by "##", which none of these texts may use.
        QVERIFY(!text.contains(u'\r') && !text.contains(u'\n'));
        // Access keys and placeholders only where the English text has them.
        QCOMPARE(text.count(u'&'), english.count(u'&'));
        // Only %1 is counted, so a %2 or %3 lost in a translation, as text 201 has them, does not
        // show here.
        QCOMPARE(text.count(u"%1"_s), english.count(u"%1"_s));
        if (code == u"en"_s)
            QCOMPARE(text, english);
    }
}

void TestLang::shippedFilesAreAllListed()
{
    const QString folder = QStringLiteral(LAPSMITH_SHIPPED_LANGS);
    QStringList codes;
    for (const QString &name : QDir(folder).entryList({u"*.txt"_s}, QDir::Files))
        codes.append(name.chopped(4));
    QStringList listed;
    for (const OrvantaLangListItem &item : listLanguages(folder))
        listed.append(item.code);
    // Written out, so a new language has to be added here, in the list's order. The sizes are
    // compared as well, which finds a file in the folder that the list refuses.
    QCOMPARE(listed, (QStringList{u"de"_s, u"en"_s, u"es"_s, u"fr"_s, u"it"_s, u"ja"_s, u"pl"_s, u"pt"_s,
                                  u"ru"_s, u"zh-CN"_s}));
    QCOMPARE(listed.size(), codes.size());
}

// 5,000 language files that sort before the stored language's own file push it past the list's
// cap; the stored choice still finds its file, which then shows in the list at its place.
void TestLang::ownFileBeyondTheListCap_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("declared");
    QTest::addColumn<QString>("found"); // empty: none
    QTest::addColumn<int>("langIdAfter");
    QTest::newRow("German (Germany), file for German") << 1031 << u"de"_s << 7 << u"de"_s << 7;
    QTest::newRow("German, file for German") << 7 << u"de"_s << 7 << u"de"_s << 7;
    // 2055 is neither 1031 nor 7, but its low eight bits are 7, which de.txt declares.
    QTest::newRow("German (Switzerland), file for German") << 2055 << u"de"_s << 7 << u"de"_s << 7;
    QTest::newRow("German (Germany), file for German (Germany)") << 1031 << u"de-DE"_s << 1031 << u"de-DE"_s << 1031;
    QTest::newRow("Chinese (PRC)") << 2052 << u"zh-CN"_s << 2052 << u"zh-CN"_s << 2052;
    QTest::newRow("Japanese") << 1041 << u"ja"_s << 17 << u"ja"_s << 17;
    // 1046 is 0x0416, and 0x16 is 22.
    QTest::newRow("Portuguese (Brazil), file for Portuguese") << 1046 << u"pt"_s << 22 << u"pt"_s << 22;
    // A file named for the language that declares another stays out, as in the list.
    QTest::newRow("German file declaring French") << 1031 << u"de"_s << 12 << QString() << 1031;
    // Both are German, but 2055 is neither the 1031 asked for nor the bare 7, the same rule as in
    // findLanguage_data.
    QTest::newRow("German (Germany) asked, file for Switzerland") << 1031 << u"de"_s << 2055 << QString() << 1031;
}

void TestLang::ownFileBeyondTheListCap()
{
    QFETCH(int, stored);
    QFETCH(QString, file);
    QFETCH(int, declared);
    QFETCH(QString, found);
    QFETCH(int, langIdAfter);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Usable files, all before "de" in the list's order, with an identifier nobody asks for.
    for (int i = 0; i < 5000; ++i) {
        // a0000 to a4999 all sort before every own file name used in the rows.
        const QString code = u"a%1"_s.arg(i, 4, 10, QChar(u'0'));
        QVERIFY(writeFile(dir.filePath(code + u".txt"_s),
                          utf8WithMark(FirstLine + u"1000=Filler %1\n1001=99\n"_s.arg(i))));
    }
    QVERIFY(writeFile(dir.filePath(file + u".txt"_s),
                      utf8WithMark(FirstLine + u"1000=Own\n1001=%1\n0013=Datei\n"_s.arg(declared))));
    QVERIFY(writeFile(dir.filePath(u"en.txt"_s), utf8WithMark(FirstLine + u"1000=English\n1001=9\n0013=File\n"_s)));

    m_languages.start(dir.path(), QLocale(QLocale::English));
    // Checks the starting point: the fillers alone use up the cap, and the stored language's file
    // is not in the list before the search.
    QCOMPARE(m_languages.languageList().size(), qsizetype(kMaxLanguageFiles));
    QVERIFY(std::none_of(m_languages.languageList().cbegin(), m_languages.languageList().cend(), [&file](const OrvantaLangListItem &i) { return i.code == file; }));

    m_languages.setLangId(stored);
    const int index = m_languages.findLanguage();
    QCOMPARE(m_languages.langId(), langIdAfter);
    if (found.isEmpty()) {
        // A search that finds nothing must not add the refused file to the list either.
        QCOMPARE(index, -1);
        QCOMPARE(m_languages.languageList().size(), qsizetype(kMaxLanguageFiles));
        return;
    }
    QVERIFY(index >= 0);
    QCOMPARE(m_languages.languageList().at(index).code, found);
    QCOMPARE(m_languages.languageList().at(index).name, u"Own"_s);
    // It stands where it sorts, after the fillers that made the cut, and only once.
    QCOMPARE(m_languages.languageList().size(), qsizetype(kMaxLanguageFiles + 1));
    // The fillers take the places 0 to kMaxLanguageFiles - 1, so the own file stands right behind
    // them. The list may thus go one beyond its cap.
    QCOMPARE(index, kMaxLanguageFiles);
    // The second search goes by the identifier the first one left and meets the entry already
    // added; it must not put it in again.
    QCOMPARE(m_languages.findLanguage(), index);
    QCOMPARE(m_languages.languageList().size(), qsizetype(kMaxLanguageFiles + 1));
    m_languages.loadLanguage(m_languages.languageList().at(index).code, false);
    // en.txt says "File" for this number, so "Datei" shows that the file beyond the cap was really
    // loaded.
    QCOMPARE(m_languages.text(13, u"?"_s), u"Datei"_s);
}

void TestLang::languageFileCodes_data()
{
    QTest::addColumn<int>("langId");
    // Codes that must be among the results; others may be there too. The bare language code has to
    // come first in each row, because the test takes it as the beginning that every code returned
    // must have.
    QTest::addColumn<QStringList>("contains");
    QTest::newRow("1031") << 1031 << QStringList{u"de"_s, u"de-DE"_s, u"de_DE"_s};
    QTest::newRow("2055") << 2055 << QStringList{u"de"_s, u"de-CH"_s};
    // The bare language names no region, so the file names of all its regions are tried.
    QTest::newRow("7: every region") << 7 << QStringList{u"de"_s, u"de-DE"_s, u"de-AT"_s, u"de-CH"_s};
    QTest::newRow("2052") << 2052 << QStringList{u"zh"_s, u"zh-CN"_s, u"zh_CN"_s};
    QTest::newRow("1028") << 1028 << QStringList{u"zh"_s, u"zh-TW"_s};
    QTest::newRow("unknown") << 99 << QStringList{};
}

void TestLang::languageFileCodes()
{
    QFETCH(int, langId);
    QFETCH(QStringList, contains);
    const QStringList codes = ::languageFileCodes(langId);
    for (const QString &code : contains)
        QVERIFY2(codes.contains(code), qPrintable(codes.join(u' ')));
    // An identifier that names no language gives no codes at all, and so no file is tried for it.
    if (contains.isEmpty())
        QVERIFY2(codes.isEmpty(), qPrintable(codes.join(u' ')));
    // Never a code of another language.
    for (const QString &code : codes)
        QVERIFY2(!contains.isEmpty() && code.startsWith(contains.first()), qPrintable(code));
}


// Stands in place of Qt Test's ready-made main because the program has two uses: it runs the
// tests, or, as the copy started by startupTakesTheSystemLanguage, it answers one question and
// ends.
int main(int argc, char **argv)
{
    // Comes before the probe, as the folder of the program file is asked of the application
    // object.
    QCoreApplication app(argc, argv);
    // The start-up probe: runs the start-up step and writes what it chose to the file named.
    if (const QString probe = qEnvironmentVariable("LAPSMITH_LANG_STARTUP_PROBE"); !probe.isEmpty()) {
        // Default-constructed, and so the real start-up: the system's language and the Langs
        // folder beside this program file.
        const LanguageCatalog languages;
        QStringList codes;
        for (const OrvantaLangListItem &item : languages.languageList())
            codes.append(item.code);
        QFile output(probe);
        // Writes a line such as "2055 de,en". The exit code tells the waiting test whether the
        // file could be opened and written.
        return output.open(QIODevice::WriteOnly) && output.write(u"%1 %2\n"_s.arg(languages.langId()).arg(codes.join(u',')).toUtf8()) > 0
            ? 0
            : 1;
    }
    // Reached only without the probe variable, so the started copy never runs the tests and cannot
    // start copies of its own.
    TestLang test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lang.moc"

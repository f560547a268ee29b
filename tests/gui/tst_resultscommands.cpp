/*
 * Drives the main window's save, load, export, copy and print commands end to end and checks the
 * resulting files, clipboard, display and error messages. A test builds a MainWindowFixture,
 * starts a window, usually records a fixed run of two laps on a clock it moves by hand, puts
 * lambdas in place of the file dialogs, and triggers the actions by name. File contents are
 * compared with expected bytes, and the enabled commands through the short text that state()
 * builds. The dialog answers are set on the started window, so start() has to come first.
 */
#include "MainWindowFixture.h"

#include "common/OrvantaLib.h"
#include "common/TextEncoding.h"
#include "export/LapExport.h"
#include "stopwatch/TimerThread.h"
#include "ui/widgets/ActionButton.h"
#include "ui/main/LapListView.h"
#include "ui/widgets/TimeLabel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QStringEncoder>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// What the window shows after two laps at 5.22 s and 11.42 s, stopped at 15.52 s.
const QByteArray TwoLapsText("Lap 3\t00:00:04.10\t00:00:15.52\r\n"
                             "Lap 2\t00:00:06.20\t00:00:11.42\r\n"
                             "Lap 1\t00:00:05.22\t00:00:05.22\r\n");

// Another run, to tell one load from the next: laps at 1:00 and 2:30, stopped at 3:00.
const QByteArray OtherText("Lap 3\t00:00:30.00\t00:03:00.00\r\n"
                           "Lap 2\t00:01:30.00\t00:02:30.00\r\n"
                           "Lap 1\t00:01:00.00\t00:01:00.00\r\n");

// Builds the bytes of a results file as another program might have stored it: the text in the
// given encoding behind its byte-order mark. Ansi has no mark, so its case leaves the switch and
// returns the plain 8-bit text. The input must be ASCII, which reads the same as Latin-1.
QByteArray withMark(const QByteArray &ascii, TextEncoding encoding)
{
    const QString text = QString::fromLatin1(ascii);
    switch (encoding) {
    case TextEncoding::Utf8:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case TextEncoding::Utf16LE: {
        // QStringEncoder writes no byte-order mark unless asked to, so the mark is put in front by
        // hand. "L" becomes the bytes 4C 00 here and 00 4C in the big-endian case.
        QStringEncoder encoder(QStringConverter::Utf16LE);
        return QByteArray("\xFF\xFE") + QByteArray(encoder(text));
    }
    case TextEncoding::Utf16BE: {
        QStringEncoder encoder(QStringConverter::Utf16BE);
        return QByteArray("\xFE\xFF") + QByteArray(encoder(text));
    }
    case TextEncoding::Ansi:
        break;
    }
    return text.toLatin1();
}

// Gives false when the file cannot be opened or takes fewer bytes than given, so callers wrap it
// in QVERIFY. An existing file is emptied first, and the QFile closes itself on return.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as empty, the same as a file with no content. Comparing the
// result with a non-empty text therefore also proves that the file exists.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The stopwatch holds times as fractions of a day. Rounding matters: 5220 ms is no exact binary
// fraction, so the product may land just below 5220, and cutting it off would give 5219.
qint64 toMSecs(DateTime value)
{
    return qRound64(value * MSecsPerDay);
}

// Gives the total time at each lap, oldest first, in whole milliseconds that compare exactly: 5220
// and 11420 for the two-lap run. The list view and the saved text show the same laps newest first.
QList<qint64> lapMSecs(const MainWindow *f)
{
    QList<qint64> result;
    for (const DateTime lap : f->session()->stopwatch().laps())
        result << toMSecs(lap);
    return result;
}

} // namespace

// Qt Test runs the private slots as tests, calling those with a _data partner once per table row.
// The static helpers stand in a plain private section so that they are not taken for tests. Test
// functions build their own fixture, so the window, clock and folder of one row do not reach the
// next; the clipboard and the 8-bit encoding belong to the whole process.
class TestResultsCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void saveWritesTheResultsText_data();
    void saveWritesTheResultsText();
    void cancelledSaveWritesNothing();
    void saveWhileRunningKeepsRunning();
    void saveFailureShowsTheError();
    void dialogsStartInTheFolderOfTheirLastUse();
    void loadGivesAStoppedStopwatch();
    void loadWhileRunningStopsFirst();
    void firstLineThatDoesNotParseGivesClear_data();
    void firstLineThatDoesNotParseGivesClear();
    void wrongFileLeavesTheStopwatchAlone_data();
    void wrongFileLeavesTheStopwatchAlone();
    void loadThatFindsNoFileChangesNothing_data();
    void loadThatFindsNoFileChangesNothing();
    void unreadableFileShowsAnError();
    void saveUsesTheEncodingOfTheLastLoad_data();
    void saveUsesTheEncodingOfTheLastLoad();
    void loadedStateReachesTheSettingsFile();
    void exportWritesTheLapSheet_data();
    void exportWritesTheLapSheet();
    void cancelledExportWritesNothing_data();
    void cancelledExportWritesNothing();
    void exportFailureShowsTheError_data();
    void exportFailureShowsTheError();
    void loadOfAnExportedJsonBringsBackTheLaps_data();
    void loadOfAnExportedJsonBringsBackTheLaps();
    void damagedJsonLeavesTheStopwatchAlone_data();
    void damagedJsonLeavesTheStopwatchAlone();
    void copyPutsTheResultsOnTheClipboard_data();
    void copyPutsTheResultsOnTheClipboard();
    void printWritesTheReportAndOpensIt();
    void printIntoAMissingFolderMakesIt();
    void printWhereNoFolderCanBeMadeShowsOneError();

private:
    static QString state(MainWindow *f);
    static void runUpdates(MainWindow *f);
    static void takeTwoLaps(MainWindowFixture &fx, MainWindow *f, bool stop);
    static void answerSave(MainWindow *f, const QString &path);
    static void answerOpen(MainWindow *f, const QString &path);
};

// The enabled actions and the second button's binding: "Start Stop Lap Reset | bound".
QString TestResultsCommands::state(MainWindow *f)
{
    QStringList parts;
    // A disabled action leaves "-" in its place, so the positions stay fixed. A running stopwatch
    // gives "- Stop Lap - | Lap", a stopped one "Start - - Reset | Reset", and a clear one "Start
    // - - - | Reset".
    for (QAction *a : {part<QAction>(f, "actStart"), part<QAction>(f, "actStop"), part<QAction>(f, "actLap"), part<QAction>(f, "actReset")})
        parts << (a->isEnabled() ? a->text() : u"-"_s);
    parts << u"|"_s << part<ActionButton>(f, "btnReset")->action()->text();
    return parts.join(u' ');
}

// Lets the refresh thread sample the clock once and runs its update.
void TestResultsCommands::runUpdates(MainWindow *f)
{
    const quint64 before = f->session()->refreshThread()->updateCount();
    // Waits for two further updates, not one: the first may come from a clock sample taken before
    // this call, while the second is sampled after it. The macro keeps the event loop running
    // meanwhile, so the window can take the updates in.
    QTRY_VERIFY(f->session()->refreshThread()->updateCount() > before + 1);
}

// Laps at 5.22 s and 11.42 s, then 4.10 s more on the clock; stopped there when asked.
void TestResultsCommands::takeTwoLaps(MainWindowFixture &fx, MainWindow *f, bool stop)
{
    // The advances add up: 5220, then 5220 + 6200 = 11420, then 11420 + 4100 = 15520 ms. These are
    // the times in TwoLapsText, so changing a step here means changing that text and the lap lists
    // in the tests.
    f->session()->start();
    fx.clock.advanceMSecs(5220);
    f->session()->lap();
    fx.clock.advanceMSecs(6200);
    f->session()->lap();
    fx.clock.advanceMSecs(4100);
    // Brings the display up to 15.52 s before the stop, and also when the run is left going, so
    // callers can compare the shown time at once.
    runUpdates(f);
    if (stop)
        f->session()->stop();
}

void TestResultsCommands::answerSave(MainWindow *f, const QString &path)
{
    // The path is captured by value because the lambda outlives this call. It answers each later
    // save dialog, exports included, until a test puts another one in its place.
    MainWindowFixture::dialogsOf(f).save = [path](const QString &, const QString &) { return path; };
}

void TestResultsCommands::answerOpen(MainWindow *f, const QString &path)
{
    MainWindowFixture::dialogsOf(f).open = [path](const QString &, const QString &) { return path; };
}

void TestResultsCommands::initTestCase()
{
    // Qt Test calls this once before the first test function. Fixing the 8-bit encoding makes
    // files without a byte-order mark the same on machines with different code pages.
    setAnsiEncoding(QStringConverter::Latin1);
}

void TestResultsCommands::saveWritesTheResultsText_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("written");
    QTest::newRow("no extension gets .txt") << u"run"_s << u"run.txt"_s;
    QTest::newRow(".txt kept") << u"run.txt"_s << u"run.txt"_s;
    QTest::newRow("other extension kept") << u"run.csv"_s << u"run.csv"_s;
    // Looking for the last dot in the whole path would find the one in "v1.2" and take the name as
    // having an extension; this row shows that the file name alone counts.
    QTest::newRow("a dot in the folder is no extension") << u"v1.2/run"_s << u"v1.2/run.txt"_s;
}

void TestResultsCommands::saveWritesTheResultsText()
{
    QFETCH(QString, answer);
    QFETCH(QString, written);
    MainWindowFixture fx;
    // The row with a dot in its folder needs this folder to exist, since saving does not make
    // folders; saveFailureShowsTheError() relies on that.
    QVERIFY(QDir(fx.dir.path()).mkpath(u"v1.2"_s));
    MainWindow *f = fx.start();
    takeTwoLaps(fx, f, true);
    answerSave(f, fx.dir.filePath(answer));
    part<QAction>(f, "actSave")->trigger();
    // Latin-1 stands in for the 8-bit code page: no byte-order mark before any load.
    QCOMPARE(readBytes(fx.dir.filePath(written)), TwoLapsText);
    QVERIFY(fx.errors.isEmpty());
    if (answer != written)
        QVERIFY(!QFileInfo::exists(fx.dir.filePath(answer)));

    // Saving again replaces the file.
    f->session()->reset();
    // The cleared stopwatch gives 13 bytes where the first save left 93, so any rest of the old
    // text behind the new one would fail the comparison.
    part<QAction>(f, "actSave")->trigger();
    QCOMPARE(readBytes(fx.dir.filePath(written)), QByteArray("00:00:00.00\r\n"));
}

void TestResultsCommands::cancelledSaveWritesNothing()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    takeTwoLaps(fx, f, false);
    int asked = 0;
    // An empty path is the dialog's answer for cancel. Counting the calls shows that the command
    // got as far as asking; otherwise the unchanged folder would prove nothing.
    MainWindowFixture::dialogsOf(f).save = [&asked](const QString &, const QString &) {
        ++asked;
        return QString();
    };
    const QStringList before = QDir(fx.dir.path()).entryList(QDir::Files);
    part<QAction>(f, "actSave")->trigger();
    QCOMPARE(asked, 1);
    QCOMPARE(QDir(fx.dir.path()).entryList(QDir::Files), before);
    QCOMPARE(state(f), u"- Stop Lap - | Lap"_s);
    QCOMPARE(part<LapListView>(f, "lbAlarmView")->count(), 2);
    QVERIFY(fx.errors.isEmpty());
}

void TestResultsCommands::saveWhileRunningKeepsRunning()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    takeTwoLaps(fx, f, false);
    answerSave(f, fx.dir.filePath(u"running.txt"_s));
    part<QAction>(f, "actSave")->trigger();
    QCOMPARE(readBytes(fx.dir.filePath(u"running.txt"_s)), TwoLapsText);
    QCOMPARE(state(f), u"- Stop Lap - | Lap"_s);
    // The run has to go on from where it was: 15.52 s plus this second gives 16.52 s, with no time
    // lost or added by the save.
    fx.clock.advanceMSecs(1000);
    runUpdates(f);
    QCOMPARE(timeTextOf(f), u"00:00:16.52"_s);
}

void TestResultsCommands::saveFailureShowsTheError()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    takeTwoLaps(fx, f, true);
    QStringList folders;
    // The folder is recorded before the answer is chosen, so the size is 1 during the first call.
    // That one gets a path that works, and later calls get one in a folder that does not exist.
    MainWindowFixture::dialogsOf(f).save = [&](const QString &folder, const QString &) {
        folders << folder;
        return folders.size() == 1 ? fx.dir.filePath(u"first.txt"_s) : fx.dir.filePath(u"missing/second.txt"_s);
    };
    part<QAction>(f, "actSave")->trigger();
    part<QAction>(f, "actSave")->trigger();
    QCOMPARE(fx.errors.size(), 1);
    QVERIFY(!fx.errors.first().isEmpty());
    // Saving results must not make the missing folder, unlike printing, which makes its own.
    QVERIFY(!QFileInfo::exists(fx.dir.filePath(u"missing"_s)));
    // The failed save does not move the dialog's folder.
    part<QAction>(f, "actSave")->trigger();
    // Index 2 is the third dialog. The first save set the folder, and the second, failed one must
    // not have changed it to "missing". value() gives an empty string if the dialog was not asked,
    // which fails the comparison too.
    QCOMPARE(folders.value(2), fx.dir.path());
    QCOMPARE(state(f), u"Start - - Reset | Reset"_s);
}

void TestResultsCommands::dialogsStartInTheFolderOfTheirLastUse()
{
    MainWindowFixture fx;
    QDir root(fx.dir.path());
    QVERIFY(root.mkpath(u"saved"_s) && root.mkpath(u"loaded"_s));
    const QString savedFolder = fx.dir.filePath(u"saved"_s);
    const QString loadedFolder = fx.dir.filePath(u"loaded"_s);
    QVERIFY(writeBytes(loadedFolder + u"/in.txt"_s, TwoLapsText));
    MainWindow *f = fx.start();

    QStringList saveFolders, openFolders, filters;
    MainWindowFixture::dialogsOf(f).save = [&](const QString &folder, const QString &filter) {
        saveFolders << folder;
        filters << filter;
        return savedFolder + u"/out"_s;
    };
    MainWindowFixture::dialogsOf(f).open = [&](const QString &folder, const QString &filter) {
        openFolders << folder;
        filters << filter;
        return loadedFolder + u"/in.txt"_s;
    };
    // Save and load alternate so that a folder shared by both would show: the second save would
    // then start in "loaded". Both dialogs begin with an empty folder, as nothing has been used
    // yet.
    part<QAction>(f, "actSave")->trigger();
    part<QAction>(f, "actLoad")->trigger();
    part<QAction>(f, "actSave")->trigger();
    part<QAction>(f, "actLoad")->trigger();
    QCOMPARE(saveFolders, (QStringList{QString(), savedFolder}));
    QCOMPARE(openFolders, (QStringList{QString(), loadedFolder}));
    // The start of the filter is enough here, because the load dialog's list also has an entry for
    // JSON files, which loadOfAnExportedJsonBringsBackTheLaps() checks.
    for (const QString &filter : std::as_const(filters))
        QVERIFY2(filter.startsWith(u"Text files (*.txt);;All files ("_s), qPrintable(filter));
}

void TestResultsCommands::loadGivesAStoppedStopwatch()
{
    MainWindowFixture fx;
    const QString path = fx.dir.filePath(u"in.txt"_s);
    QVERIFY(writeBytes(path, TwoLapsText));
    MainWindow *f = fx.start();
    answerOpen(f, path);
    part<QAction>(f, "actLoad")->trigger();

    // The file's first line, "Lap 3", is the lap still open at the stop. It gives the display its
    // lap time and total, while the two lines below it become the finished laps, so the list has
    // two rows and not three.
    QCOMPARE(state(f), u"Start - - Reset | Reset"_s);
    QVERIFY(!f->session()->stopwatch().isClear());
    QVERIFY(!f->session()->stopwatch().isRunning());
    QCOMPARE(timeTextOf(f), u"00:00:15.52"_s);
    QCOMPARE(lapTimeTextOf(f), u"00:00:04.10"_s);
    // The title shows whole seconds, cut off and not rounded: 15.52 s gives 00:00:15.
    QCOMPARE(f->windowTitle(), u"00:00:15 - Lapsmith"_s);
    QCOMPARE(lapMSecs(f), (QList<qint64>{5220, 11420}));
    QCOMPARE(part<LapListView>(f, "lbAlarmView")->count(), 2);
    // The newest lap stands at row 0 and is the selected one, which is why Delete is enabled right
    // after the load.
    QCOMPARE(part<LapListView>(f, "lbAlarmView")->itemIndex(), 0);
    QCOMPARE(part<LapListView>(f, "lbAlarmView")->rowTexts(0), (LapRowTexts{u"Lap 2"_s, u"00:00:06.20"_s, u"00:00:11.42"_s}));
    QCOMPARE(part<LapListView>(f, "lbAlarmView")->rowTexts(1), (LapRowTexts{u"Lap 1"_s, u"00:00:05.22"_s, u"00:00:05.22"_s}));
    QVERIFY(part<QAction>(f, "actDelete")->isEnabled());
    QVERIFY(fx.errors.isEmpty());

    // Start goes on from the loaded times, however long the load lies back.
    fx.clock.advanceMSecs(60000);
    f->session()->start();
    // The minute before start() must not count. Only this second is added, giving 15.52 + 1.00 =
    // 16.52 s in total and 4.10 + 1.00 = 5.10 s for the open lap.
    fx.clock.advanceMSecs(1000);
    runUpdates(f);
    QCOMPARE(timeTextOf(f), u"00:00:16.52"_s);
    QCOMPARE(lapTimeTextOf(f), u"00:00:05.10"_s);
    f->session()->lap();
    QCOMPARE(lapMSecs(f), (QList<qint64>{5220, 11420, 16520}));
}

void TestResultsCommands::loadWhileRunningStopsFirst()
{
    MainWindowFixture fx;
    const QString path = fx.dir.filePath(u"in.txt"_s);
    QVERIFY(writeBytes(path, OtherText));
    MainWindow *f = fx.start();
    takeTwoLaps(fx, f, false);
    answerOpen(f, path);
    part<QAction>(f, "actLoad")->trigger();
    QCOMPARE(state(f), u"Start - - Reset | Reset"_s);
    // The load has to stop the refresh thread as well as the stopwatch, or its samples of the old
    // run would go on reaching the window.
    QVERIFY(f->session()->refreshThread()->isPaused());
    QCOMPARE(lapMSecs(f), (QList<qint64>{60000, 150000}));
    // No display update of the run before the load may overwrite the loaded times.
    fx.clock.advanceMSecs(5000);
    // The wait runs the event loop, so an update still queued from the run before would arrive now
    // and replace the 3:00 on display.
    QTest::qWait(50);
    QCOMPARE(timeTextOf(f), u"00:03:00.00"_s);
    QCOMPARE(lapTimeTextOf(f), u"00:00:30.00"_s);
}

// The program takes these contents as results, though the first line gives no usable times.
// Loading them clears the stopwatch without an error, in contrast to the contents in
// wrongFileLeavesTheStopwatchAlone_data(), which are refused.
void TestResultsCommands::firstLineThatDoesNotParseGivesClear_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("byte-order mark alone") << QByteArray("\xEF\xBB\xBF");
    QTest::newRow("saved without laps: the total alone") << QByteArray("00:00:15.52\r\n");
    // In this row and the next two, the line for lap 1 is good. The result is still a clear
    // stopwatch, so the first line alone decides whether anything is restored.
    QTest::newRow("zero lap time") << QByteArray("Lap 2\t00:00:00.00\t00:00:15.52\r\n"
                                                 "Lap 1\t00:00:05.22\t00:00:05.22\r\n");
    QTest::newRow("zero total") << QByteArray("Lap 2\t00:00:04.10\t00:00:00.00\r\n"
                                              "Lap 1\t00:00:05.22\t00:00:05.22\r\n");
    QTest::newRow("hours above 23") << QByteArray("Lap 2\t00:00:04.10\t24:00:15.52\r\n"
                                                  "Lap 1\t00:00:05.22\t00:00:05.22\r\n");
}

void TestResultsCommands::wrongFileLeavesTheStopwatchAlone_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The length is given because the data starts with a zero byte. Without it QByteArray would
    // stop there and hold nothing, and the row would test an empty file, which clears the
    // stopwatch instead of being refused.
    QTest::newRow("noise") << QByteArray("\x00\x01\xff\tnoise\tnoise\r\n", 17);
    QTest::newRow("a letter") << QByteArray("Dear Sir,\r\nplease find attached\r\n");
    QTest::newRow("a settings file") << QByteArray("\xEF\xBB\xBF[Main]\r\nIsClear=0\r\n");
}

// A file picked by mistake in the dialog leaves the running stopwatch, its laps and the stored
// state as they were, and says why nothing was loaded.
void TestResultsCommands::wrongFileLeavesTheStopwatchAlone()
{
    QFETCH(QByteArray, bytes);
    MainWindowFixture fx;
    const QString path = fx.dir.filePath(u"notes.txt"_s);
    QVERIFY(writeBytes(path, bytes));
    MainWindow *f = fx.start();
    takeTwoLaps(fx, f, false);
    // The laps reach the settings file some time after they are taken, so the test waits for them
    // before it keeps the bytes to compare with. Reading sooner could catch the state of an
    // earlier moment.
    QTRY_VERIFY_WITH_TIMEOUT(fx.fileBytes().contains("LapsCount=2\r\n"), 5000);
    const QByteArray stored = fx.fileBytes();
    answerOpen(f, path);
    part<QAction>(f, "actLoad")->trigger();
    QCOMPARE(fx.errors.size(), 1);
    // The message shows the path with the platform's own separators, so the Qt path with forward
    // slashes is converted before the search.
    QVERIFY2(fx.errors.first().contains(QDir::toNativeSeparators(path)), qPrintable(fx.errors.first()));
    QCOMPARE(state(f), u"- Stop Lap - | Lap"_s);
    QCOMPARE(lapMSecs(f), (QList<qint64>{5220, 11420}));
    QCOMPARE(part<LapListView>(f, "lbAlarmView")->count(), 2);
    runUpdates(f);
    QCOMPARE(timeTextOf(f), u"00:00:15.52"_s);
    // No save follows: the stored state stays the one of the running stopwatch.
    QTest::qWait(1300);
    QCOMPARE(fx.fileBytes(), stored);
}

void TestResultsCommands::firstLineThatDoesNotParseGivesClear()
{
    QFETCH(QByteArray, bytes);
    MainWindowFixture fx;
    const QString path = fx.dir.filePath(u"in.txt"_s);
    QVERIFY(writeBytes(path, bytes));
    MainWindow *f = fx.start();
    // Starting from a stopped run with two laps makes the clearing visible: Reset goes from
    // enabled to disabled, the list empties and the title loses its time.
    takeTwoLaps(fx, f, true);
    answerOpen(f, path);
    part<QAction>(f, "actLoad")->trigger();
    QCOMPARE(state(f), u"Start - - - | Reset"_s);
    QVERIFY(f->session()->stopwatch().isClear());
    QVERIFY(f->session()->stopwatch().laps().isEmpty());
    QCOMPARE(part<LapListView>(f, "lbAlarmView")->count(), 0);
    QCOMPARE(timeTextOf(f), u"00:00:00.00"_s);
    QCOMPARE(lapTimeTextOf(f), u"00:00:00.00"_s);
    QCOMPARE(f->windowTitle(), u"Lapsmith"_s);
    QVERIFY(fx.errors.isEmpty());
}

void TestResultsCommands::loadThatFindsNoFileChangesNothing_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("cancelled") << QString();
    QTest::newRow("missing file") << u"gone.txt"_s;
}

void TestResultsCommands::loadThatFindsNoFileChangesNothing()
{
    QFETCH(QString, answer);
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    takeTwoLaps(fx, f, false);
    // An empty answer has to stay empty to mean cancel; filePath() would turn it into a path in
    // the test folder.
    answerOpen(f, answer.isEmpty() ? answer : fx.dir.filePath(answer));
    part<QAction>(f, "actLoad")->trigger();
    QCOMPARE(state(f), u"- Stop Lap - | Lap"_s);
    QCOMPARE(lapMSecs(f), (QList<qint64>{5220, 11420}));
    QCOMPARE(part<LapListView>(f, "lbAlarmView")->count(), 2);
    QVERIFY(fx.errors.isEmpty());
    // Nothing was opened, so the dialog's folder stays where it was.
    QString folder = u"unasked"_s;
    // "unasked" tells a dialog that was not called apart from one called with an empty folder,
    // which is the expected value. The load before this one found nothing to open, so even the
    // folder of "gone.txt" must not be remembered.
    MainWindowFixture::dialogsOf(f).open = [&folder](const QString &initial, const QString &) {
        folder = initial;
        return QString();
    };
    part<QAction>(f, "actLoad")->trigger();
    QCOMPARE(folder, QString());
}

void TestResultsCommands::unreadableFileShowsAnError()
{
    MainWindowFixture fx;
    // A folder with a file's name exists but cannot be opened for reading. That gives an error,
    // whereas a missing file is passed over in silence in loadThatFindsNoFileChangesNothing().
    QVERIFY(QDir(fx.dir.path()).mkpath(u"folder.txt"_s));
    MainWindow *f = fx.start();
    takeTwoLaps(fx, f, false);
    answerOpen(f, fx.dir.filePath(u"folder.txt"_s));
    part<QAction>(f, "actLoad")->trigger();
    QCOMPARE(fx.errors.size(), 1);
    QVERIFY(!fx.errors.first().isEmpty());
    QCOMPARE(state(f), u"- Stop Lap - | Lap"_s);
    QCOMPARE(lapMSecs(f), (QList<qint64>{5220, 11420}));
    QCOMPARE(part<LapListView>(f, "lbAlarmView")->count(), 2);
}

void TestResultsCommands::saveUsesTheEncodingOfTheLastLoad_data()
{
    QTest::addColumn<QList<QByteArray>>("loads");
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("UTF-8 with mark") << QList<QByteArray>{withMark(TwoLapsText, TextEncoding::Utf8)}
                                     << withMark(TwoLapsText, TextEncoding::Utf8);
    QTest::newRow("UTF-16 LE") << QList<QByteArray>{withMark(TwoLapsText, TextEncoding::Utf16LE)}
                               << withMark(TwoLapsText, TextEncoding::Utf16LE);
    QTest::newRow("UTF-16 BE") << QList<QByteArray>{withMark(TwoLapsText, TextEncoding::Utf16BE)}
                               << withMark(TwoLapsText, TextEncoding::Utf16BE);
    // The first load sets UTF-8, and the second, without a mark, has to set the 8-bit encoding
    // again. The two texts differ, so the saved bytes also show that the second load took effect.
    QTest::newRow("no mark after UTF-8: 8-bit again")
        << QList<QByteArray>{withMark(OtherText, TextEncoding::Utf8), TwoLapsText} << TwoLapsText;
    // The total alone restores no run, so the save writes the zero time. It is still in UTF-16 LE,
    // because the encoding is taken from the file whatever its text yields.
    QTest::newRow("a file that restores nothing still sets the encoding")
        << QList<QByteArray>{withMark(QByteArray("00:00:15.52\r\n"), TextEncoding::Utf16LE)}
        << withMark(QByteArray("00:00:00.00\r\n"), TextEncoding::Utf16LE);
}

void TestResultsCommands::saveUsesTheEncodingOfTheLastLoad()
{
    QFETCH(QList<QByteArray>, loads);
    QFETCH(QByteArray, saved);
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    const QString in = fx.dir.filePath(u"in.txt"_s);
    answerOpen(f, in);
    // The dialog keeps giving the same path, so the file is rewritten before each load and the
    // loads follow one another in a single window.
    for (const QByteArray &bytes : std::as_const(loads)) {
        QVERIFY(writeBytes(in, bytes));
        part<QAction>(f, "actLoad")->trigger();
    }
    const QString out = fx.dir.filePath(u"out.txt"_s);
    answerSave(f, out);
    part<QAction>(f, "actSave")->trigger();
    QCOMPARE(readBytes(out), saved);
    QVERIFY(fx.errors.isEmpty());
}

void TestResultsCommands::loadedStateReachesTheSettingsFile()
{
    MainWindowFixture fx;
    const QString path = fx.dir.filePath(u"in.txt"_s);
    QVERIFY(writeBytes(path, TwoLapsText));
    MainWindow *f = fx.start();
    // Puts a clear state into the settings file first, and waits until it is written, so that the
    // later IsClear=0 and the two laps can come from the load alone.
    f->session()->saveState(true);
    f->session()->waitForSaves();
    QVERIFY(fx.fileBytes().contains("IsClear=1"));
    answerOpen(f, path);
    part<QAction>(f, "actLoad")->trigger();
    // The load does not write the settings itself but leaves it to the save timer, hence the wait
    // for the file on the next statement.
    QVERIFY(f->session()->saveTimer()->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(fx.fileBytes().contains("LapsCount=2\r\n"), 5000);
    const QByteArray bytes = fx.fileBytes();
    QVERIFY(bytes.contains("IsClear=0\r\n"));
    QVERIFY(bytes.contains("IsStopped=1\r\n"));

    // The next start shows the loaded run, frozen.
    fx.stop();
    // An hour passes between the two windows. The run was stored as stopped, so none of it may
    // appear in the times. The pointer to the first window is no longer used after stop(); f is
    // taken again from start().
    fx.clock.advanceMSecs(3600000);
    f = fx.start();
    QCOMPARE(timeTextOf(f), u"00:00:15.52"_s);
    QCOMPARE(lapTimeTextOf(f), u"00:00:04.10"_s);
    QCOMPARE(lapMSecs(f), (QList<qint64>{5220, 11420}));
    QCOMPARE(state(f), u"Start - - Reset | Reset"_s);
}

// The export of each format: its action, the file name the dialog gives, the file written.
static void addExportColumns()
{
    // Columns have to be added before rows, and row values follow the order of the columns. A test
    // with further columns adds them after this call, so its rows begin with the action and the
    // filter.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("filter");
}

static void addExportRows()
{
    QTest::newRow("CSV") << u"actExportCsv"_s << u"CSV files (*.csv)"_s;
    QTest::newRow("JSON") << u"actExportJson"_s << u"JSON files (*.json)"_s;
}

// Makes the expected bytes with the core's own functions from the stopwatch as it is now. Call it
// before the stopwatch changes or the clock moves, or the sheet may differ from the exported one.
// An action other than actExportCsv is taken as JSON.
static QByteArray sheetBytes(const MainWindow *f, const QString &action)
{
    const LapSheet sheet = lapSheetOf(f->session()->stopwatch());
    return action == u"actExportCsv"_s ? lapSheetCsv(sheet, TimeFormat::Hundredths)
                                       : lapSheetJson(sheet, TimeFormat::Hundredths);
}

void TestResultsCommands::exportWritesTheLapSheet_data()
{
    addExportColumns();
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("written");
    QTest::newRow("CSV, stopped, extension added") << u"actExportCsv"_s << u"CSV files (*.csv)"_s << true << u"laps"_s << u"laps.csv"_s;
    QTest::newRow("CSV, running, own extension kept") << u"actExportCsv"_s << u"CSV files (*.csv)"_s << false << u"laps.txt"_s << u"laps.txt"_s;
    QTest::newRow("JSON, stopped, extension added") << u"actExportJson"_s << u"JSON files (*.json)"_s << true << u"laps"_s << u"laps.json"_s;
    QTest::newRow("JSON, running") << u"actExportJson"_s << u"JSON files (*.json)"_s << false << u"laps.json"_s << u"laps.json"_s;
}

void TestResultsCommands::exportWritesTheLapSheet()
{
    QFETCH(QString, action);
    QFETCH(QString, filter);
    QFETCH(bool, stopped);
    QFETCH(QString, answer);
    QFETCH(QString, written);
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    takeTwoLaps(fx, f, stopped);
    QStringList filters;
    MainWindowFixture::dialogsOf(f).save = [&](const QString &, const QString &given) {
        filters << given;
        return fx.dir.filePath(answer);
    };
    // The temporary byte array lives until the end of the full statement, so the name stays valid
    // while part() searches for the action.
    part<QAction>(f, action.toLatin1().constData())->trigger();
    QCOMPARE(filters, QStringList{filter});
    const QByteArray bytes = readBytes(fx.dir.filePath(written));
    QCOMPARE(bytes, sheetBytes(f, action));
    // The laps themselves, read from the file, not only the same bytes as the core's.
    if (action == u"actExportCsv"_s) {
        // The second row carries the difference to the lap before it: 6200 - 5220 = 980 ms,
        // written as +0.98. The first lap has none to compare with, so its fields stay empty. The
        // leading line break shows that the row for lap 1 starts its own line.
        QVERIFY2(bytes.contains("\r\n1,00:00:05.22,5220,00:00:05.22,5220,,,\r\n"
                                "2,00:00:06.20,6200,00:00:11.42,11420,+0.98,980,\r\n"),
                 bytes.constData());
    } else {
        const QJsonObject root = QJsonDocument::fromJson(bytes).object();
        QCOMPARE(root.value(u"state"_s).toString(), stopped ? u"stopped"_s : u"running"_s);
        QCOMPARE(root.value(u"totalMs"_s).toInteger(), 15520);
        const QJsonArray laps = root.value(u"laps"_s).toArray();
        QCOMPARE(laps.size(), 2);
        // Laps are exported oldest first, so index 1 is the second lap, with its total of 11420 ms
        // and its own time of 6200 ms.
        QCOMPARE(laps.at(1).toObject().value(u"totalMs"_s).toInteger(), 11420);
        QCOMPARE(laps.at(1).toObject().value(u"lapTimeMs"_s).toInteger(), 6200);
    }
    // Exporting must leave the stopwatch as it was, running or stopped.
    QCOMPARE(state(f), stopped ? u"Start - - Reset | Reset"_s : u"- Stop Lap - | Lap"_s);
    QVERIFY(fx.errors.isEmpty());
}

void TestResultsCommands::cancelledExportWritesNothing_data()
{
    addExportColumns();
    addExportRows();
}

void TestResultsCommands::cancelledExportWritesNothing()
{
    QFETCH(QString, action);
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    takeTwoLaps(fx, f, true);
    int asked = 0;
    MainWindowFixture::dialogsOf(f).save = [&asked](const QString &, const QString &) {
        ++asked;
        return QString();
    };
    // Folders are listed too, so a folder made for an export that was then cancelled would show
    // up.
    const QStringList before = QDir(fx.dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    part<QAction>(f, action.toLatin1().constData())->trigger();
    QCOMPARE(asked, 1);
    QCOMPARE(QDir(fx.dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), before);
    QCOMPARE(lapMSecs(f), (QList<qint64>{5220, 11420}));
    QVERIFY(fx.errors.isEmpty());
}

void TestResultsCommands::exportFailureShowsTheError_data()
{
    addExportColumns();
    QTest::addColumn<QString>("target"); // where the file cannot be written
    // The filter is left empty in these rows because the test does not read it; the column is
    // there only because addExportColumns() adds it. The rows fail in three ways: no parent
    // folder, a file in the parent's place, and a folder in the file's place.
    QTest::newRow("CSV, missing folder") << u"actExportCsv"_s << QString() << u"missing/laps.csv"_s;
    QTest::newRow("JSON, missing folder") << u"actExportJson"_s << QString() << u"missing/laps.json"_s;
    QTest::newRow("CSV, a file for a folder") << u"actExportCsv"_s << QString() << u"plain.txt/laps.csv"_s;
    QTest::newRow("JSON, a folder for the file") << u"actExportJson"_s << QString() << u"folder.json"_s;
}

void TestResultsCommands::exportFailureShowsTheError()
{
    QFETCH(QString, action);
    QFETCH(QString, target);
    MainWindowFixture fx;
    // Both obstacles are made for every row, whichever one it uses, so the checks at the end can
    // show that neither was replaced or removed.
    QVERIFY(writeBytes(fx.dir.filePath(u"plain.txt"_s), "keep"));
    QVERIFY(QDir(fx.dir.path()).mkdir(u"folder.json"_s));
    MainWindow *f = fx.start();
    takeTwoLaps(fx, f, true);
    QStringList folders;
    MainWindowFixture::dialogsOf(f).save = [&](const QString &folder, const QString &) {
        folders << folder;
        return folders.size() == 1 ? fx.dir.filePath(u"first.txt"_s) : fx.dir.filePath(target);
    };
    // The name is needed for three calls, so the bytes are kept in a variable that outlives the
    // pointers taken from it.
    const QByteArray action8 = action.toLatin1();
    part<QAction>(f, action8.constData())->trigger();
    // The first export has to succeed: it sets the folder the third dialog is compared with, and
    // leaves the error list empty for the failure that follows.
    QVERIFY(fx.errors.isEmpty());
    part<QAction>(f, action8.constData())->trigger();
    QCOMPARE(fx.errors.size(), 1);
    QVERIFY(!fx.errors.first().isEmpty());
    QVERIFY(!QFileInfo::exists(fx.dir.filePath(u"missing"_s)));
    QCOMPARE(readBytes(fx.dir.filePath(u"plain.txt"_s)), QByteArray("keep"));
    QVERIFY(QFileInfo(fx.dir.filePath(u"folder.json"_s)).isDir());
    // The failed export does not move the dialog's folder; the first one set it.
    part<QAction>(f, action8.constData())->trigger();
    QCOMPARE(folders.value(2), fx.dir.path());
    QCOMPARE(lapMSecs(f), (QList<qint64>{5220, 11420}));
}

void TestResultsCommands::loadOfAnExportedJsonBringsBackTheLaps_data()
{
    QTest::addColumn<bool>("stopped"); // when exported
    QTest::addColumn<QString>("name");
    QTest::newRow("stopped") << true << u"laps.json"_s;
    QTest::newRow("running") << false << u"laps.json"_s;
    // The content, not the extension, tells the loader that this is JSON, so a name ending in
    // ".data" loads as well.
    QTest::newRow("any name") << true << u"laps.data"_s;
}

void TestResultsCommands::loadOfAnExportedJsonBringsBackTheLaps()
{
    QFETCH(bool, stopped);
    QFETCH(QString, name);
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    takeTwoLaps(fx, f, stopped);
    const QString path = fx.dir.filePath(name);
    answerSave(f, path);
    part<QAction>(f, "actExportJson")->trigger();
    QVERIFY(QFileInfo::exists(path));
    // Reset is disabled while the stopwatch runs, so the running row has to stop first. The check
    // for a clear stopwatch below shows that the laps found later come from the file.
    f->session()->stop();
    f->session()->reset();
    QVERIFY(f->session()->stopwatch().isClear());
    QStringList filters;
    MainWindowFixture::dialogsOf(f).open = [&](const QString &, const QString &filter) {
        filters << filter;
        return path;
    };
    part<QAction>(f, "actLoad")->trigger();
    QVERIFY2(fx.errors.isEmpty(), qPrintable(fx.errors.join(u'\n')));
    QCOMPARE(filters.size(), 1);
    QVERIFY2(filters.first().contains(u"JSON files (*.json)"_s), qPrintable(filters.first()));
    // A run exported while running also comes back stopped, at the 15.52 s it had at the export.
    QCOMPARE(state(f), u"Start - - Reset | Reset"_s);
    QCOMPARE(lapMSecs(f), (QList<qint64>{5220, 11420}));
    QCOMPARE(timeTextOf(f), u"00:00:15.52"_s);
    QCOMPARE(lapTimeTextOf(f), u"00:00:04.10"_s);
    QCOMPARE(part<LapListView>(f, "lbAlarmView")->count(), 2);
    QCOMPARE(part<LapListView>(f, "lbAlarmView")->rowTexts(0), (LapRowTexts{u"Lap 2"_s, u"00:00:06.20"_s, u"00:00:11.42"_s}));
}

// Each row is refused for another reason: JSON that ends too soon, valid JSON without the
// program's format name, a second lap that ends at 3000 ms before the first at 5000 ms, and a
// version number beyond the supported one.
void TestResultsCommands::damagedJsonLeavesTheStopwatchAlone_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("cut short") << QByteArray("{\"format\": \"lapsmith-laps\", \"version\": 1, \"laps\": [");
    QTest::newRow("another program's JSON") << QByteArray("{\"laps\": []}");
    QTest::newRow("laps going back")
        << QByteArray("{\"format\": \"lapsmith-laps\", \"version\": 1, \"state\": \"stopped\", \"started\": null,"
                      " \"totalMs\": 9000, \"lapTimeMs\": 4000, \"laps\": [{\"totalMs\": 5000}, {\"totalMs\": 3000}]}");
    QTest::newRow("later version")
        << QByteArray("{\"format\": \"lapsmith-laps\", \"version\": 99, \"state\": \"stopped\", \"totalMs\": 0, \"laps\": []}");
}

void TestResultsCommands::damagedJsonLeavesTheStopwatchAlone()
{
    QFETCH(QByteArray, bytes);
    MainWindowFixture fx;
    const QString path = fx.dir.filePath(u"laps.json"_s);
    QVERIFY(writeBytes(path, bytes));
    MainWindow *f = fx.start();
    takeTwoLaps(fx, f, false);
    answerOpen(f, path);
    part<QAction>(f, "actLoad")->trigger();
    QCOMPARE(fx.errors.size(), 1);
    QVERIFY2(fx.errors.first().contains(QDir::toNativeSeparators(path)), qPrintable(fx.errors.first()));
    QCOMPARE(state(f), u"- Stop Lap - | Lap"_s);
    QCOMPARE(lapMSecs(f), (QList<qint64>{5220, 11420}));
    QCOMPARE(part<LapListView>(f, "lbAlarmView")->count(), 2);
    // The run is still going but the clock has not moved, so fresh updates have to show the old
    // 15.52 s and nothing of the refused file.
    runUpdates(f);
    QCOMPARE(timeTextOf(f), u"00:00:15.52"_s);
}

void TestResultsCommands::copyPutsTheResultsOnTheClipboard_data()
{
    QTest::addColumn<int>("laps");
    QTest::addColumn<bool>("stop");
    QTest::addColumn<QString>("expected");
    // In the laps column, -1 means that no run is started at all, while 0 means a run of 15.52 s
    // without a lap. Without laps the text is the total alone.
    QTest::newRow("fresh program") << -1 << true << u"00:00:00.00\r\n"_s;
    QTest::newRow("no laps") << 0 << true << u"00:00:15.52\r\n"_s;
    QTest::newRow("two laps") << 2 << true << QString::fromLatin1(TwoLapsText);
    QTest::newRow("two laps, running") << 2 << false << QString::fromLatin1(TwoLapsText);
}

void TestResultsCommands::copyPutsTheResultsOnTheClipboard()
{
    QFETCH(int, laps);
    QFETCH(bool, stop);
    QFETCH(QString, expected);
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    if (laps == 2) {
        takeTwoLaps(fx, f, stop);
    } else if (laps == 0) {
        f->session()->start();
        fx.clock.advanceMSecs(15520);
        runUpdates(f);
        f->session()->stop();
    }
    // The clipboard outlasts a test row, and the last two rows expect the same text. Without this
    // known value the second of them could pass on what the first one copied.
    QGuiApplication::clipboard()->setText(u"before"_s);
    part<QAction>(f, "actCopy")->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    QCOMPARE(f->session()->stopwatch().isRunning(), !stop);
    QVERIFY(fx.errors.isEmpty());
}

void TestResultsCommands::printWritesTheReportAndOpensIt()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    takeTwoLaps(fx, f, true);
    const QString report = fx.dir.filePath(u"lapsmith.htm"_s);
    // The busy cursor count belongs to the whole process. It has to be 0 before printing for the
    // checks afterwards to show that begin and end were paired.
    QCOMPARE(busyCursorCount(), 0);
    part<QAction>(f, "actPrint")->trigger();
    QCOMPARE(fx.opened, QStringList{report});
    QVERIFY(fx.errors.isEmpty());
    QCOMPARE(busyCursorCount(), 0);

    const QByteArray bytes = readBytes(report);
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF<html><head><title>Lapsmith "));
    QVERIFY(bytes.endsWith("</html>\r\n"));
    // If the line feeds, the carriage returns and the CR LF pairs are equal in number, none stands
    // alone, so all lines end in the same way.
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
    QCOMPARE(bytes.count('\r'), bytes.count("\r\n"));
    // Skips the three bytes of the UTF-8 mark checked above, so that the text begins with the
    // markup.
    const QString text = QString::fromUtf8(bytes.mid(3));
    QVERIFY(text.contains(u"<title>Lapsmith "_s + appProductVersion() + u"</title>"_s));
    QVERIFY(text.contains(u"<h1> Lapsmith "_s + appProductVersion() + u"</h1>"_s));
    QVERIFY(text.contains(u">Lap: 00:00:04.10</p>"_s));
    QVERIFY(text.contains(u">Stopwatch: 00:00:15.52</p>"_s));
    // Head, four style lines, the paragraphs, the header with lap 1, lap 2, "</table>", the footer.
    const QStringList lines = text.split(u"\r\n"_s);
    // The lines are the head at 0, the styles at 1 to 4, the paragraphs at 5, lap 1 at 6, lap 2 at
    // 7, the table's end at 8 and the footer at 9. Splitting after the final line break adds the
    // empty one at 10.
    QCOMPARE(lines.size(), 11);
    // Only the end is compared because the table's header shares this line. The report lists laps
    // oldest first, the reverse of the saved text.
    QVERIFY(lines.at(6).endsWith(u"<tr class=style0><td align=center>1</td><td align=center>00:00:05.22</td>"
                                 "<td align=center>00:00:05.22</td></tr>"_s));
    QCOMPARE(lines.at(7), u"<tr class=style0><td align=center>2</td><td align=center>00:00:06.20</td>"
                          "<td align=center>00:00:11.42</td></tr>"_s);
    QCOMPARE(lines.at(8), u"</table>"_s);
    QVERIFY(lines.at(10).isEmpty());

    // A second print replaces the same file; the cursor count returns to 0 again.
    f->session()->reset();
    part<QAction>(f, "actPrint")->trigger();
    QCOMPARE(fx.opened, (QStringList{report, report}));
    QCOMPARE(busyCursorCount(), 0);
    QVERIFY(!QApplication::overrideCursor());
    const QByteArray second = readBytes(report);
    // After the reset there are no laps, so the report leaves the table out altogether. Its
    // absence also shows that the old file was replaced.
    QVERIFY(!second.contains("<table cellspacing=0"));
    QVERIFY(second.contains(">Stopwatch: 00:00:00.00</p>"));
}

// A fresh account: the documents folder does not exist yet, and is made for the report.
void TestResultsCommands::printIntoAMissingFolderMakesIt()
{
    MainWindowFixture fx;
    // Set before start() so that the window begins with this folder. Neither "missing" nor
    // "Documents" exists, so two levels have to be made.
    fx.startup.documentsFolder = fx.dir.filePath(u"missing/Documents"_s) + u'/';
    MainWindow *f = fx.start();
    takeTwoLaps(fx, f, true);
    const QString report = fx.dir.filePath(u"missing/Documents/lapsmith.htm"_s);
    part<QAction>(f, "actPrint")->trigger();
    QCOMPARE(fx.errors, QStringList());
    QCOMPARE(fx.opened, QStringList{report});
    QVERIFY(readBytes(report).contains("<table cellspacing=0"));
    QCOMPARE(busyCursorCount(), 0);
    QVERIFY(!QApplication::overrideCursor());
}

// Where no folder can be made (a file stands in its place), one error names the report.
void TestResultsCommands::printWhereNoFolderCanBeMadeShowsOneError()
{
    MainWindowFixture fx;
    fx.startup.documentsFolder = fx.dir.filePath(u"missing/Documents"_s) + u'/';
    MainWindow *f = fx.start();
    takeTwoLaps(fx, f, true);
    {
        // The inner block closes the file before printing. A plain file named "missing" keeps a
        // folder of that name from being made, so "missing/Documents" cannot come into being.
        QFile file(fx.dir.filePath(u"missing"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    part<QAction>(f, "actPrint")->trigger();
    QCOMPARE(fx.errors.size(), 1);
    QVERIFY2(fx.errors.first().contains(QDir::toNativeSeparators(fx.dir.filePath(u"missing/Documents/lapsmith.htm"_s))),
             qPrintable(fx.errors.first()));
    QVERIFY(fx.opened.isEmpty());
    // The cursor has to be restored on the failing path as well, and no report may be opened when
    // none was written.
    QCOMPARE(busyCursorCount(), 0);
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(QFileInfo(fx.dir.filePath(u"missing"_s)).isFile());
}

// QTEST_MAIN supplies the application object that the widgets and the clipboard need. The class
// with Q_OBJECT is defined in a .cpp file, so the moc output is included after it; without it the
// meta-object code would be missing at link time.
QTEST_MAIN(TestResultsCommands)
#include "tst_resultscommands.moc"

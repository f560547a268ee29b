/*
 * Runs the main window in a fixture, types lap notes with simulated mouse and keys, and follows
 * the text into the session, the stored file, the exports, the report and the accessible names.
 * The list shows the newest lap first, while the session counts from the oldest: row = laps - 1 -
 * index, so with three laps row 0 is index 2. An open editor belongs to a lap and not to a row,
 * which the tests check by adding and deleting laps under it. Time comes from the fixture's clock,
 * moved by hand.
 */
#include "MainWindowFixture.h"

#include "common/TextEncoding.h"
#include "stopwatch/TimerThread.h"
#include "ui/main/LapListView.h"
#include "ui/main/LapNoteEditor.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

using namespace Qt::StringLiterals;

// The notes of laps in the window: the in-place editor of the lap list, and the notes in what
// the window exports, prints, copies and tells a screen reader.
class TestLapNotesWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void editorOpensAndCloses_data();
    void editorOpensAndCloses();
    void doubleClickElsewhereOpensNothing();
    void escapeInFullScreenEndsTheEditFirst();
    void lapsTakenWhileEditingKeepTheNoteOnItsLap();
    void lapDeletedWhileEditingDropsTheText();
    void exportsAndReportCarryTheNotesTheClipboardNone();
    void windowEndedWhileEditingKeepsTheText();
    void screenReaderReadsTheNoteWithTheRow();

private:
    // Three laps, 1 s apart, stopped 0.5 s after the last.
    static void takeThreeLaps(MainWindowFixture &fx, MainWindow *f)
    {
        // The laps end at 1000, 2000 and 3000 ms and get the indexes 0, 1 and 2; the stop comes at
        // 3500 ms.
        f->session()->start();
        for (int i = 0; i < 3; ++i) {
            fx.clock.advanceMSecs(1000);
            f->session()->lap();
        }
        fx.clock.advanceMSecs(500);
        const quint64 before = f->session()->refreshThread()->updateCount();
        // Waits for two more updates, not one: an update already under way when the count was read
        // may have taken its time before the clock moved, but the one after it has not.
        QTRY_VERIFY(f->session()->refreshThread()->updateCount() > before + 1);
        f->session()->stop();
    }
    static LapListView *listOf(MainWindow *f) { return part<LapListView>(f, "lbAlarmView"); }
    static QLineEdit *editorOf(MainWindow *f) { return part<QLineEdit>(f, "edtLapNote"); }
    static QPoint noteAreaCentre(LapListView *list, int row)
    {
        // Takes a list row, not a lap index. Scale and columns go in as the list has them now, so
        // the point follows the layout and is not tied to fixed pixels.
        return LapNoteEditor::noteArea(list->itemRect(row), list->scale(), list->columns()).center();
    }
    static void doubleClick(LapListView *list, const QPoint &pos)
    {
        // A real double-click begins with a plain click, so one is sent first. Both go to the
        // viewport, the child that receives the mouse in a scrolling view.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, pos);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, pos);
    }
    static QByteArray readBytes(const QString &path)
    {
        QFile file(path);
        // A file that cannot be opened gives an empty array, so the contains() checks of the
        // callers fail instead of passing by accident.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

void TestLapNotesWindow::initTestCase()
{
    // Runs once before the first test function, so the tests here share this setting.
    setAnsiEncoding(QStringConverter::Utf8);
}

void TestLapNotesWindow::editorOpensAndCloses_data()
{
    QTest::addColumn<QString>("open");  // double-click, Enter, menu
    QTest::addColumn<QString>("close"); // Enter, Escape, focus (another control takes it)
    QTest::addColumn<bool>("kept");
    // Three ways to open times three ways to close give nine rows. Escape is the one way out that
    // drops the text.
    for (const QString &open : {u"double-click"_s, u"Enter"_s, u"menu"_s}) {
        QTest::addRow("%s, Enter", qPrintable(open)) << open << u"Enter"_s << true;
        QTest::addRow("%s, Escape", qPrintable(open)) << open << u"Escape"_s << false;
        QTest::addRow("%s, focus elsewhere", qPrintable(open)) << open << u"focus"_s << true;
    }
}

void TestLapNotesWindow::editorOpensAndCloses()
{
    QFETCH(QString, open);
    QFETCH(QString, close);
    QFETCH(bool, kept);
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    QVERIFY(QTest::qWaitForWindowExposed(f));
    takeThreeLaps(fx, f);
    // The note set beforehand tells a dropped edit from an emptied one: after Escape the lap must
    // hold "old" again, not nothing.
    QVERIFY(f->session()->setLapNote(1, u"old"_s));
    LapListView *list = listOf(f);
    QLineEdit *editor = editorOf(f);
    // The editor exists before its first use and is just hidden, so the pointer can be fetched
    // once and kept for the whole test.
    QVERIFY(!editor->isVisible());
    list->setFocus();
    QVERIFY(list->hasFocus());
    // Row 1 is the middle lap (index 1).
    if (open == u"double-click"_s) {
        doubleClick(list, noteAreaCentre(list, 1));
    } else if (open == u"Enter"_s) {
        list->setItemIndex(1);
        QTest::keyClick(list, Qt::Key_Return);
    } else {
        list->setItemIndex(1);
        QAction *item = part<QAction>(f, "actEditNote");
        // The action has to be an entry of the menu too; triggering it then stands in for opening
        // the menu and choosing it.
        QVERIFY(part<QMenu>(f, "pmMain")->actions().contains(item));
        QVERIFY(item->isEnabled());
        item->trigger();
    }
    QVERIFY(editor->isVisible());
    QVERIFY(editor->hasFocus());
    QCOMPARE(list->itemIndex(), 1);
    QCOMPARE(editor->text(), u"old"_s);
    QCOMPARE(editor->geometry(), LapNoteEditor::noteArea(list->itemRect(1), list->scale(), list->columns()));
    // The editor must leave the row's delete button uncovered, so that it can still be clicked
    // during an edit.
    QVERIFY(!editor->geometry().intersects(LapListView::deleteButtonRect(list->itemRect(1))));

    QTest::keyClicks(editor, u"new = 1"_s); // the old text was selected: typing replaces it
    QTest::keyClick(editor, Qt::Key_Home);
    QTest::keyClick(editor, Qt::Key_Space); // a key the window also has is the editor's here
    QCOMPARE(editor->text(), u" new = 1"_s);
    if (close == u"Enter"_s) {
        QTest::keyClick(editor, Qt::Key_Return);
    } else if (close == u"Escape"_s) {
        QTest::keyClick(editor, Qt::Key_Escape);
    } else {
        auto *button = part<QPushButton>(f, "btnStart");
        // Focus moves to the button, and losing it is what closes the editor and keeps the text.
        // The list is not expected to get focus back in this case, unlike after Enter or Escape.
        button->setFocus(Qt::MouseFocusReason);
        QVERIFY(button->hasFocus());
    }
    QVERIFY(!editor->isVisible());
    QCOMPARE(f->session()->lapNote(1), kept ? u" new = 1"_s : u"old"_s);
    QCOMPARE(f->session()->lapNote(0), QString());
    QCOMPARE(f->session()->lapNote(2), QString());
    if (close != u"focus"_s)
        QVERIFY(list->hasFocus());
    QVERIFY(!f->session()->isRunning()); // Space went to the editor, not to Start/Stop
    QCOMPARE(f->session()->laps().size(), 3);
    if (kept) {
        // The edit starts the save timer and is not written at once, so the file is polled for up
        // to 5 s.
        QVERIFY(f->session()->saveTimer()->isActive());
        QTRY_VERIFY_WITH_TIMEOUT(fx.fileBytes().contains("Note1=\\u0020new = 1\r\n"), 5000);
    }
    // Enter on the row opens it again, with what the lap keeps now.
    list->setFocus();
    list->setItemIndex(1);
    // The keypad's Enter is a key code of its own, Key_Enter beside Key_Return, and has to open
    // the editor as well.
    QTest::keyClick(list, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->text(), f->session()->lapNote(1));
    QTest::keyClick(editor, Qt::Key_Escape);
    QVERIFY(!editor->isVisible());
}

void TestLapNotesWindow::doubleClickElsewhereOpensNothing()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    QVERIFY(QTest::qWaitForWindowExposed(f));
    takeThreeLaps(fx, f);
    LapListView *list = listOf(f);
    const QRect row = list->itemRect(2);
    // The row is the same as for a note, but 30 pixels from its left edge lies outside the note
    // area. The click still selects the row.
    doubleClick(list, QPoint(row.left() + 30, row.center().y())); // on the label
    QVERIFY(!editorOf(f)->isVisible());
    QCOMPARE(list->itemIndex(), 2);
    // Keys other than Enter keep moving the selection; Delete still deletes.
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(list->itemIndex(), 1);
    QVERIFY(!editorOf(f)->isVisible());
    // Below the last row: no lap, no editor.
    doubleClick(list, QPoint(noteAreaCentre(list, 0).x(), list->itemRect(2).bottom() + 20));
    QVERIFY(!editorOf(f)->isVisible());
    // No lap selected: Edit Note does nothing.
    f->session()->reset();
    // The reset removed the laps, so there is no row left for the action to work on.
    QVERIFY(!part<QAction>(f, "actEditNote")->isEnabled());
}

void TestLapNotesWindow::escapeInFullScreenEndsTheEditFirst()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    QVERIFY(QTest::qWaitForWindowExposed(f));
    takeThreeLaps(fx, f);
    part<QAction>(f, "actFullscreen")->trigger();
    QVERIFY(f->windowState() & Qt::WindowFullScreen);
    LapListView *list = listOf(f);
    list->setFocus();
    // Row 0 is the newest lap, index 2, the one whose note is checked below.
    list->setItemIndex(0);
    QTest::keyClick(list, Qt::Key_Return);
    QLineEdit *editor = editorOf(f);
    QVERIFY(editor->isVisible());
    QTest::keyClicks(editor, u"dropped"_s);
    // Both the editor and the full-screen window act on Escape. The editor must use the key up, or
    // one press would drop the text and leave full screen too.
    QTest::keyClick(editor, Qt::Key_Escape);
    QVERIFY(!editor->isVisible());
    QCOMPARE(f->session()->lapNote(2), QString());
    QVERIFY(f->windowState() & Qt::WindowFullScreen);
    // The next Escape is the window's again.
    QTest::keyClick(list, Qt::Key_Escape);
    QVERIFY(!(f->windowState() & Qt::WindowFullScreen));
}

void TestLapNotesWindow::lapsTakenWhileEditingKeepTheNoteOnItsLap()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    QVERIFY(QTest::qWaitForWindowExposed(f));
    takeThreeLaps(fx, f);
    // Starting again after the stop keeps the three laps, and F4 below needs a running stopwatch
    // to take a fourth.
    f->session()->start();
    LapListView *list = listOf(f);
    doubleClick(list, noteAreaCentre(list, 2)); // the oldest lap
    QLineEdit *editor = editorOf(f);
    QVERIFY(editor->isVisible());
    QTest::keyClicks(editor, u"oldest"_s);
    // F4 while the editor is open: the window's key still takes the lap.
    fx.clock.advanceMSecs(1000);
    QTest::keyClick(editor, Qt::Key_F4);
    QCOMPARE(f->session()->laps().size(), 4);
    QVERIFY(editor->isVisible());
    // With four laps index 0 is row 4 - 1 - 0 = 3, so the open editor must have moved down one row
    // with its lap.
    QCOMPARE(editor->geometry(), LapNoteEditor::editorRect(list->itemRect(3), list->scale(), list->columns()));
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(f->session()->lapNote(0), u"oldest"_s);
    // One note in total: the new lap, now in the row where the editor was opened, got none.
    QCOMPARE(f->session()->lapNotes().size(), 1);
}

void TestLapNotesWindow::lapDeletedWhileEditingDropsTheText()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    QVERIFY(QTest::qWaitForWindowExposed(f));
    takeThreeLaps(fx, f);
    LapListView *list = listOf(f);
    QLineEdit *editor = editorOf(f);

    // An older lap goes: the note still reaches the lap it was typed for.
    doubleClick(list, noteAreaCentre(list, 0)); // the newest, index 2
    QTest::keyClicks(editor, u"newest"_s);
    // Deleting index 0 shifts the later laps down by one, so the edited lap goes from index 2 to 1
    // while its row stays 0.
    QVERIFY(f->session()->deleteLap(0));
    QVERIFY(editor->isVisible());
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(f->session()->lapNote(1), u"newest"_s);
    QCOMPARE(f->session()->lapNote(0), QString());

    // The lap itself goes, or all of them: the text goes with it.
    doubleClick(list, noteAreaCentre(list, 1)); // index 0
    QTest::keyClicks(editor, u"gone"_s);
    // This time index 0 is the edited lap. The one left, "newest", moves from index 1 to 0 and
    // must not receive "gone".
    QVERIFY(f->session()->deleteLap(0));
    QVERIFY(!editor->isVisible());
    QCOMPARE(f->session()->lapNote(0), u"newest"_s);
    doubleClick(list, noteAreaCentre(list, 0));
    QTest::keyClicks(editor, u"gone too"_s);
    f->session()->reset();
    QVERIFY(!editor->isVisible());
    QVERIFY(f->session()->lapNotes().isEmpty());
}

void TestLapNotesWindow::exportsAndReportCarryTheNotesTheClipboardNone()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    takeThreeLaps(fx, f);
    // Emptied first, so that text left by another program cannot pass for the result of Copy.
    QApplication::clipboard()->clear();
    part<QAction>(f, "actCopy")->trigger();
    const QString withoutNotes = QApplication::clipboard()->text();
    // The 0.5 s after the third lap count as a fourth, unfinished lap, and the newest comes first.
    QVERIFY(withoutNotes.startsWith(u"Lap 4\t"_s));
    // The markup, comma, quotes and ampersand are characters that CSV, JSON or HTML has to quote
    // or escape, so one note tries out the three writers.
    const QString note = u"<i>split</i>, \"2\" & more"_s;
    QVERIFY(f->session()->setLapNote(1, note));

    const QString csv = fx.dir.filePath(u"laps.csv"_s);
    // Replaces the file dialog by a function that returns the path at once. It captures the path
    // by value because the function stays stored after this statement.
    MainWindowFixture::dialogsOf(f).save = [csv](const QString &, const QString &) { return csv; };
    part<QAction>(f, "actExportCsv")->trigger();
    const QByteArray csvBytes = readBytes(csv);
    // The comma and quotes force the field into quotes, with the inner ones doubled. The line end
    // right after it shows that the note is the last column.
    QVERIFY2(csvBytes.contains(",\"<i>split</i>, \"\"2\"\" & more\"\r\n"), csvBytes.constData());

    const QString json = fx.dir.filePath(u"laps.json"_s);
    MainWindowFixture::dialogsOf(f).save = [json](const QString &, const QString &) { return json; };
    part<QAction>(f, "actExportJson")->trigger();
    QVERIFY(readBytes(json).contains("\"note\": \"<i>split</i>, \\\"2\\\" & more\""));

    part<QAction>(f, "actPrint")->trigger();
    // Print is checked through the report file it leaves in the fixture's directory.
    const QString report = QString::fromUtf8(readBytes(fx.dir.filePath(u"lapsmith.htm"_s)));
    QVERIFY(report.contains(u"<td align=left>&lt;i&gt;split&lt;/i&gt;, &quot;2&quot; &amp; more</td>"_s));
    // The note must not appear unescaped as well, or its <i> would act as markup in the report.
    QVERIFY(!report.contains(note));

    // The results text is the one format that keeps its bytes: no notes.
    part<QAction>(f, "actCopy")->trigger();
    QCOMPARE(QApplication::clipboard()->text(), withoutNotes);

    // Load of the exported JSON brings the note back.
    f->session()->reset();
    // The laps are gone by now, so the note compared below can come from nowhere but the JSON
    // file.
    MainWindowFixture::dialogsOf(f).open = [json](const QString &, const QString &) { return json; };
    part<QAction>(f, "actLoad")->trigger();
    QCOMPARE(f->session()->laps().size(), 3);
    QCOMPARE(f->session()->lapNote(1), note);
    QVERIFY(fx.errors.isEmpty());
}

// The program ends with the editor open (Exit ends the event loop, then the window goes, as here):
// what was typed is the lap's note in the last save.
void TestLapNotesWindow::windowEndedWhileEditingKeepsTheText()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    QVERIFY(QTest::qWaitForWindowExposed(f));
    takeThreeLaps(fx, f);
    LapListView *list = listOf(f);
    doubleClick(list, noteAreaCentre(list, 0));
    QVERIFY(editorOf(f)->hasFocus());
    QTest::keyClicks(editorOf(f), u"last words"_s);
    // No Enter was pressed, so the text is still in the editor alone. Ending the window must hand
    // it to the session before the last save; row 0 is index 2, hence Note2.
    fx.stop();
    QVERIFY2(fx.fileBytes().contains("Note2=last words\r\n"), fx.fileBytes().constData());
}

void TestLapNotesWindow::screenReaderReadsTheNoteWithTheRow()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    QVERIFY(QTest::qWaitForWindowExposed(f));
    takeThreeLaps(fx, f);
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(listOf(f));
    QVERIFY(list);
    // Row 1 of three is the middle lap: it took 1 s and ended at 2 s. The laps are equally long,
    // hence the difference of +0.00.
    QCOMPARE(list->child(1)->text(QAccessible::Name), u"Lap 2, 00:00:01.00, 00:00:02.00, +0.00"_s);
    doubleClick(listOf(f), noteAreaCentre(listOf(f), 1));
    QTest::keyClicks(editorOf(f), u"water"_s);
    QCOMPARE(QAccessible::queryAccessibleInterface(editorOf(f))->text(QAccessible::Name), u"Note"_s);
    QTest::keyClick(editorOf(f), Qt::Key_Return);
    // The interface fetched before the edit is asked again, so the name has to be put together
    // from the lap's present note.
    QCOMPARE(list->child(1)->text(QAccessible::Name), u"Lap 2, 00:00:01.00, 00:00:02.00, +0.00, water"_s);
    // A lap without a note ends at the difference, with no trailing comma.
    QCOMPARE(list->child(0)->text(QAccessible::Name), u"Lap 3, 00:00:01.00, 00:00:03.00, +0.00"_s);
}

QTEST_MAIN(TestLapNotesWindow)
#include "tst_lapnotes_window.moc"

/*
 * Drives the lap list widget the way a user and the main window would, and checks what it draws,
 * selects, emits and reports as an item view. Many tests point a view at a plain list of laps,
 * change that list in place, and then tell the view through its lap calls; others put a lap model
 * behind it. Mouse, key and menu events are sent straight to the widget, with a pointer position
 * the test chooses, so the real mouse plays no part. Expected pixels come from drawing a single
 * row into an image. Each test function with a matching data function runs once per row of its
 * table.
 */
#include "tests/ManualClock.h"
#include "ui/main/LapListView.h"
#include "ui/widgets/OrvantaTheme.h"

#include "export/ResultsText.h"
#include "stopwatch/LapModel.h"
#include "stopwatch/StopwatchSession.h"
#include "stopwatch/TimeText.h"

#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <map>

using namespace Qt::StringLiterals;

namespace {

// Lap times are stored as fractions of a day, so a time in seconds is divided by this: 10 s
// becomes 10 / 86400.
constexpr double SecondsPerDay = 86400.0;

// A list whose pointer the test places, and which counts the rows it draws.
class ProbeLapListView : public LapListView
{
public:
    // Starts far outside the list, so no row or delete button is under the pointer until a test
    // moves it.
    QPoint cursor{-10000, -10000};   // global
    // Number of draws per row number since the map was last cleared; a row that was not drawn has
    // no entry.
    std::map<int, int> paints;

    // Public here so that a test can draw a single row itself. Such a draw is counted too, so
    // paint counts are compared only after the map was cleared and before a row is drawn by hand.
    void drawRow(QPainter &painter, int row, const QRect &rowRect, bool selected) override
    {
        ++paints[row];
        LapListView::drawRow(painter, row, rowRect, selected);
    }

    // Puts the pointer at a point of the list and tells the list it moved there.
    void moveTo(const QPoint &pos, Qt::MouseButtons buttons = Qt::NoButton)
    {
        // The position is stored before the event goes out, because the list can ask for the
        // global pointer while it handles the move.
        cursor = viewport()->mapToGlobal(pos);
        QMouseEvent event(QEvent::MouseMove, QPointF(pos), QPointF(cursor), Qt::NoButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport(), &event);
    }
    // Sends only the leave event; the stored pointer position stays where it was.
    void leave()
    {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(viewport(), &event);
    }
    // Sends a press and its release at the stored pointer, without a move first, so the hot row is
    // whatever the last moveTo left. With the double-click type, the event stands in for the press
    // and no earlier first click is sent.
    void press(Qt::MouseButton button, QEvent::Type type = QEvent::MouseButtonPress)
    {
        // Worked out again from the global position, so repeated presses hit the same place on the
        // screen even after rows were removed.
        const QPoint pos = viewport()->mapFromGlobal(cursor);
        QMouseEvent event(type, QPointF(pos), QPointF(cursor), button, button, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport(), &event);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(pos), QPointF(cursor), button, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(viewport(), &release);
    }
    // The key goes to the list itself and not to its viewport. It is delivered directly, so the
    // list needs no keyboard focus.
    void key(int k)
    {
        QKeyEvent event(QEvent::KeyPress, k, Qt::NoModifier);
        QCoreApplication::sendEvent(this, &event);
    }
    // The point at the middle of the delete button of a row.
    QPoint buttonCentre(int row) const { return deleteButtonRect(itemRect(row)).center(); }

    // The item view's keyboard moves, as the row each one goes to.
    enum Move { Up = MoveUp, Down = MoveDown, PageDown = MovePageDown, Home = MoveHome, End = MoveEnd };
    // moveCursor only computes the index to go to and leaves the current row alone, so several
    // moves can be asked from the same start. An invalid index gives -1.
    int rowAfter(Move move) { return moveCursor(CursorAction(move), Qt::NoModifier).row(); }
    using LapListView::setSelection;
    using LapListView::visualRegionForSelection;

protected:
    // The list learns the pointer position through this method, so overriding it takes the real
    // mouse out of the tests.
    QPoint globalCursorPos() const override { return cursor; }
};

// A lap model that counts the indexes asked of it: laying out every row asks for every row.
class CountingLapModel : public LapModel
{
public:
    using LapModel::LapModel;
    // Mutable because index() is const. A test sets it back to 0 before the change it wants to
    // measure.
    mutable qint64 indexCalls = 0;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override
    {
        ++indexCalls;
        return LapModel::index(row, column, parent);
    }
};

// Turns running times in seconds into laps, oldest first. The values are totals since the start
// and not lap lengths: {10, 25, 45} means laps of 10, 15 and 20 s.
QList<DateTime> Seconds(std::initializer_list<double> seconds)
{
    QList<DateTime> laps;
    for (double s : seconds)
        laps << s / SecondsPerDay;
    return laps;
}

} // namespace

// Qt Test calls init() before each test and each row of its data, so a case never sees the laps of
// the one before. The views are locals of the test functions, so the shared lap list outlives each
// of them.
class TestLapViewList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void normalRowGradientLevels();
    void rowStates_data();
    void rowStates();
    void rightLineWhenRowsFillList_data();
    void rightLineWhenRowsFillList();
    void rowWithoutLapHasNoText();
    void scaledGeometry();

    void threeLapTexts();
    void deleteKeepsSelectionRule_data();
    void deleteKeepsSelectionRule();

    void deleteButtonRectCases_data();
    void deleteButtonRectCases();
    void deleteButtonHitCases_data();
    void deleteButtonHitCases();

    void hotTrackingRepaintsOnlyAffectedRows();
    void pressOnDeleteButton_data();
    void pressOnDeleteButton();
    void pressAfterDeletionHitsRowMovedIn();
    void doubleClick_data();
    void doubleClick();
    void keys_data();
    void keys();
    void navigation_data();
    void navigation();
    void contextMenu_data();
    void contextMenu();
    void emptyListEmitsNothing();
    void bulkUpdateAndScrolling();
    void followsASessionModel_data();
    void followsASessionModel();
    void viewShowsTheDrawnRows_data();
    void viewShowsTheDrawnRows();
    void itemViewGeometry_data();
    void itemViewGeometry();
    void aLapLaysOutNoRows_data();
    void aLapLaysOutNoRows();

private:
    // The default height is exactly seven rows at scale 1: 7 * 36 = 252. Several tests count on
    // this for their page sizes, scroll ranges and edge positions.
    void showView(ProbeLapListView &view, int rows, QSize size = {556, 252});
    QImage drawRow(ProbeLapListView &view, int row, bool selected);

    // Views are given the address of this list. It must be changed first and the view told
    // afterwards, since the view then reads the new contents.
    QList<DateTime> m_laps;
};

void TestLapViewList::initTestCase()
{
    // The expected texts are written with colons, so the separator is fixed before any test runs.
    setTimeSeparator(u':');
}

void TestLapViewList::init()
{
    m_laps.clear(); // a view paints with the shaded palette until it is given one
}

// Fills the shared list with laps 10 s apart, shows the view and waits until it is on the screen.
// It returns with the paint counts at zero, so a test counts only the draws it causes itself.
void TestLapViewList::showView(ProbeLapListView &view, int rows, QSize size)
{
    m_laps.clear();
    for (int i = 0; i < rows; ++i)
        m_laps << (10.0 * (i + 1)) / SecondsPerDay;
    view.setLaps(&m_laps);
    view.resize(size);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Lets the first paints happen now; if they came after the clear below, they would be counted
    // in the test.
    QCoreApplication::processEvents();
    view.paints.clear();
}

// Draws a row into an image of its own size, using the view's present state: scroll position, hot
// row, theme and scale. Selection is passed in and need not match the view's selected row.
QImage TestLapViewList::drawRow(ProbeLapListView &view, int row, bool selected)
{
    const QRect rect = view.itemRect(row);
    QImage image(rect.size(), QImage::Format_RGB32);
    // Pixels the row leaves undrawn stay black, so they stand out against the expected colours.
    image.fill(Qt::black);
    QPainter painter(&image);
    // Drawn at the origin of the image: the row's own rectangle moved to (0, 0).
    painter.translate(-rect.topLeft());
    view.drawRow(painter, row, rect, selected);
    return image;
}

// Pins the shading of a plain row pixel by pixel. Of the 36 pixel rows, 0 and 34 are white margin,
// 1 to 33 carry the gradient and 35 is the bottom line.
void TestLapViewList::normalRowGradientLevels()
{
    ProbeLapListView view;
    showView(view, 3);
    const QImage image = drawRow(view, 1, false);
    QCOMPARE(image.height(), 36);

    // One level for each of the 33 gradient rows. The upper half falls slowly, 247 to 244, and the
    // lower half faster, 244 to 234, with the bend at entry 16.
    const QList<int> expected{247, 247, 247, 246, 246, 246, 246, 246, 245, 245, 245, 245, 245, 245, 244, 244, 244,
                              244, 243, 243, 242, 241, 241, 240, 239, 239, 238, 237, 237, 236, 235, 235, 234};
    QList<int> levels;
    for (int y = 1; y <= 33; ++y) {
        const QRgb pixel = image.pixel(5, y);
        // Equal channels prove the gradient is a neutral grey, so the red value alone can stand
        // for the level.
        QCOMPARE(qRed(pixel), qGreen(pixel));
        QCOMPARE(qGreen(pixel), qBlue(pixel));
        levels << qRed(pixel);
    }
    QCOMPARE(levels, expected);
    QCOMPARE(levels.at(16), 244);   // the knee
    // The one-pixel margins keep the white fill; the bottom line is the normal line colour.
    QCOMPARE(image.pixel(5, 0), qRgb(255, 255, 255));
    QCOMPARE(image.pixel(0, 10), qRgb(255, 255, 255));
    QCOMPARE(image.pixel(5, 34), qRgb(255, 255, 255));
    QCOMPARE(image.pixel(5, 35), qRgb(0xB0, 0xB0, 0xB0));
    // x = 555 is the last column of a row 556 wide: the bottom line runs the full width, without
    // the margin the gradient has.
    QCOMPARE(image.pixel(555, 35), qRgb(0xB0, 0xB0, 0xB0));
}

// A selected row changes its margins, gradient and line; a hot one keeps the white margins. In the
// flat cases only the gradient colour differs from the shaded ones.
void TestLapViewList::rowStates_data()
{
    QTest::addColumn<bool>("flat");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("hot");
    QTest::addColumn<QRgb>("fill");       // margin pixel (5, 0)
    QTest::addColumn<QRgb>("gradient");   // first gradient row (5, 1)
    QTest::addColumn<QRgb>("line");       // bottom line

    const QRgb white = qRgb(255, 255, 255);
    const QRgb selectedFill = qRgb(0xEB, 0xF4, 0xFD);
    const QRgb frame = qRgb(0x7D, 0xA2, 0xCE);
    QTest::newRow("normal") << false << false << false << white << qRgb(0xF7, 0xF7, 0xF7) << qRgb(0xB0, 0xB0, 0xB0);
    QTest::newRow("selected") << false << true << false << selectedFill << qRgb(0xDD, 0xEC, 0xFD) << frame;
    QTest::newRow("hot") << false << false << true << white << qRgb(0xEF, 0xF5, 0xFE) << frame;
    // Same three colours as a row that is only selected. The delete button still shows, because
    // that depends on the hot state alone.
    QTest::newRow("selected wins over hot") << false << true << true << selectedFill << qRgb(0xDD, 0xEC, 0xFD) << frame;
    QTest::newRow("flat selected") << true << true << false << selectedFill << qRgb(0xCC, 0xE8, 0xFF) << frame;
    QTest::newRow("flat hot") << true << false << true << white << qRgb(0xE5, 0xF3, 0xFF) << frame;
}

void TestLapViewList::rowStates()
{
    QFETCH(bool, flat);
    QFETCH(bool, selected);
    QFETCH(bool, hot);
    QFETCH(QRgb, fill);
    QFETCH(QRgb, gradient);
    QFETCH(QRgb, line);

    // Declared before the view, so it is destroyed after the view that was given its address.
    const OrvantaTheme theme = makeOrvantaTheme(flat, QColor(0xFA, 0xFB, 0xFC));
    ProbeLapListView view;
    view.setTheme(&theme);
    showView(view, 3);
    const int row = 1;
    // Pointing at the button's centre makes the row hot and also puts the pointer on the button,
    // which the box checks further down need.
    if (hot)
        view.moveTo(view.buttonCentre(row));   // the pointer on the delete button
    const QImage image = drawRow(view, row, selected);
    QCOMPARE(image.pixel(5, 0), fill);
    QCOMPARE(image.pixel(5, 1), gradient);
    QCOMPARE(image.pixel(5, 35), line);

    // The hot row shows the delete button; under the pointer it is boxed in the hot line colour
    // and filled with the normal gradient top.
    const QRect button = LapListView::deleteButtonRect(QRect(QPoint(0, 0), image.size()));
    const QRgb normalTop = theme.normal.gradientTop.rgb();
    // Comparing the result with the hot flag tests both ways: a hot row must have the box corner
    // here, and any other row must not.
    QCOMPARE(image.pixel(button.topLeft()) == qRgb(0x7D, 0xA2, 0xCE), hot);
    QCOMPARE(image.pixel(button.bottomRight()) == qRgb(0x7D, 0xA2, 0xCE), hot);
    // One pixel in from the corner lies inside the box, so this sees its filling and not its
    // outline.
    QCOMPARE(image.pixel(button.topLeft() + QPoint(1, 1)) == normalTop, hot);
}

void TestLapViewList::rightLineWhenRowsFillList_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("line");
    // The list is 252 pixels high: seven rows of 36 fill it exactly.
    QTest::newRow("six rows") << 6 << false;
    QTest::newRow("seven rows fill exactly") << 7 << true;
    QTest::newRow("twenty rows") << 20 << true;
}

// Once the rows fill the height, each row gets a grey line at its right edge. The row's own margin
// and gradient then move one pixel to the left to make room.
void TestLapViewList::rightLineWhenRowsFillList()
{
    QFETCH(int, rows);
    QFETCH(bool, line);

    ProbeLapListView view;
    showView(view, rows);
    // The data rows assume this height. If the window came out at another size, the test would
    // stop here and not at a puzzling pixel.
    QCOMPARE(view.viewport()->height(), 252);
    QCOMPARE(view.rowsFillList(), line);
    const QImage image = drawRow(view, 0, false);
    // Taken from the image and not assumed to be 556, so the checks still hold if a scroll bar
    // narrows the rows.
    const int w = image.width();
    const QRgb white = qRgb(255, 255, 255);
    const QRgb grey = qRgb(0xB0, 0xB0, 0xB0);
    QCOMPARE(image.pixel(w - 1, 10), line ? grey : white);
    // The line starts at the very top of the row, above where the gradient begins, so the lines of
    // neighbouring rows join up.
    QCOMPARE(image.pixel(w - 1, 0), line ? grey : white);
    // The gradient stops one pixel earlier when the line is there.
    QCOMPARE(image.pixel(w - 2, 10) == white, line);
    // With the line, w - 1 is grey, w - 2 is margin and w - 3 is gradient. Without it, w - 1 is
    // margin and w - 2 is already gradient.
    QCOMPARE(image.pixel(w - 3, 10) == white, false);
}

void TestLapViewList::rowWithoutLapHasNoText()
{
    ProbeLapListView view;
    showView(view, 3);
    // Asked to draw a row past the last lap, the list draws it empty.
    QCOMPARE(view.lapIndexOfRow(3), -1);
    QVERIFY(view.rowTexts(3).isEmpty());
    // True if the pixel row has a single colour from x = 1 to width - 3, leaving out the side
    // margins. A gradient running downwards passes this; text drawn across it does not.
    const auto pixelRowIsUniform = [](const QImage &image, int y) {
        for (int x = 1; x < image.width() - 2; ++x) {
            if (image.pixel(x, y) != image.pixel(1, y))
                return false;
        }
        return true;
    };
    const QImage empty = drawRow(view, 3, false);
    const QImage withLap = drawRow(view, 2, false);
    // The counter-check: a row with a lap must break the uniformity somewhere, or the test would
    // also pass for a list that never draws text.
    bool anyText = false;
    for (int y = 1; y < 34; ++y) {
        QVERIFY2(pixelRowIsUniform(empty, y), qPrintable(u"pixel row %1"_s.arg(y)));
        anyText = anyText || !pixelRowIsUniform(withLap, y);
    }
    QVERIFY(anyText);
}

// Row height and text columns grow with the scale: 36 * 1.5 = 54, 90 * 1.5 = 135 and 240 * 1.5 =
// 360.
void TestLapViewList::scaledGeometry()
{
    ProbeLapListView view;
    view.setScale(1.5);
    QCOMPARE(view.itemHeight(), 54);
    const std::array<QRect, 3> rects = LapListView::textRects(QSize(556, 54), 1.5);
    QCOMPARE(rects[0].left(), 14);
    QCOMPARE(rects[1].left(), 135);
    QCOMPARE(rects[2].left(), 360);
    // Each of the three texts has room up to the same right edge of the row, so the rectangles
    // overlap and only their left edges tell the columns apart.
    for (const QRect &rect : rects) {
        QCOMPARE(rect.left() + rect.width(), 556 - 6);   // right edge outside
        QCOMPARE(rect.top(), 3);
        QCOMPARE(rect.top() + rect.height(), 54 - 3);
    }
    const std::array<QRect, 3> plain = LapListView::textRects(QSize(556, 36), 1.0);
    QCOMPARE(plain[1].left(), 90);
    QCOMPARE(plain[2].left(), 240);

    // A scale replaces the one before it and does not multiply it: after 1.5, a scale of 1.25
    // gives 36 * 1.25 = 45.
    view.setScale(1.25);
    QCOMPARE(view.itemHeight(), 45);
    view.setScale(1.0);
    QCOMPARE(view.itemHeight(), 36);
}

void TestLapViewList::threeLapTexts()
{
    ProbeLapListView view;
    m_laps = Seconds({10, 25, 45});
    view.setLaps(&m_laps);
    view.setLapPrefix(u"Lap "_s);

    // Newest lap on top. The middle text is the lap's own length, the difference to the lap before
    // it: 45 - 25 = 20 s and 25 - 10 = 15 s. The last text is the running total.
    const QList<LapRowTexts> expected{{u"Lap 3"_s, u"00:00:20.00"_s, u"00:00:45.00"_s},
                                       {u"Lap 2"_s, u"00:00:15.00"_s, u"00:00:25.00"_s},
                                       {u"Lap 1"_s, u"00:00:10.00"_s, u"00:00:10.00"_s}};
    for (int row = 0; row < 3; ++row)
        QCOMPARE(view.rowTexts(row), expected.at(row));

    // Deleting the middle row the way the Delete command does.
    view.setItemIndex(1);
    const int sel = view.itemIndex();
    // The lap index has to be asked for while the view still counts the old rows: row 1 of 3 is
    // lap index 3 - 1 - 1 = 1.
    m_laps.removeAt(view.lapIndexOfRow(sel));
    view.lapRemoved(sel);
    // Keeps the row number unless the last row went, in which case the selection moves up one.
    // With no rows left, min(0, -1) gives -1, which is no selection.
    view.setItemIndex(std::min(sel, view.count() - 1));
    QCOMPARE(view.count(), 2);
    QCOMPARE(view.itemIndex(), 1);
    // Texts are worked out from the laps that remain. With the 25 s lap gone, the top row is
    // numbered 2 and its length becomes 45 - 10 = 35 s.
    QCOMPARE(view.rowTexts(0), (LapRowTexts{u"Lap 2"_s, u"00:00:35.00"_s, u"00:00:45.00"_s}));
    QCOMPARE(view.rowTexts(1), expected.at(2));
}

// The signal reports a change of the row number, not of the lap behind it. Deleting the selected
// middle row leaves number 1 selected, now showing another lap, and nothing is emitted.
void TestLapViewList::deleteKeepsSelectionRule_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("emitted");

    QTest::newRow("selected middle row") << 3 << 1 << 1 << 1 << 0;
    QTest::newRow("selected last row") << 3 << 2 << 2 << 1 << 1;
    QTest::newRow("only row") << 1 << 0 << 0 << -1 << 1;
    QTest::newRow("row above the selection") << 3 << 2 << 0 << 1 << 1;
    QTest::newRow("row below the selection") << 3 << 0 << 2 << 0 << 0;
    QTest::newRow("no selection") << 3 << -1 << 1 << -1 << 0;
    QTest::newRow("row outside the list") << 3 << 1 << 3 << 1 << 0;
}

void TestLapViewList::deleteKeepsSelectionRule()
{
    QFETCH(int, rows);
    QFETCH(int, selected);
    QFETCH(int, deleted);
    QFETCH(int, expected);
    QFETCH(int, emitted);

    ProbeLapListView view;
    // Only the number of rows matters here, so all laps are zero.
    m_laps = QList<DateTime>(rows, 0.0);
    view.setLaps(&m_laps);
    view.setItemIndex(selected);
    // Created after the selection is set, so that first change is not counted.
    QSignalSpy spy(&view, &LapListView::selectionChanged);
    if (deleted < rows) { // a row past the list has no lap to remove
        // Row to lap index first, then the removal, then the notice to the view. Asked after the
        // removal, the same row would name a different lap.
        m_laps.removeAt(view.lapIndexOfRow(deleted));
        view.lapRemoved(deleted);
    }
    QCOMPARE(view.count(), deleted < rows ? rows - 1 : rows);
    QCOMPARE(view.itemIndex(), expected);
    QCOMPARE(spy.count(), emitted);
    if (emitted)
        QCOMPARE(spy.at(0).at(0).toInt(), expected);
}

// The button is the image plus 2 pixels on each side, 4 pixels from the row's right edge and
// centred in its height. For the first row: 16 + 4 = 20 wide, x = 556 - 4 - 20 = 532, y = (0 + 36
// - 16) / 2 - 2 = 8.
void TestLapViewList::deleteButtonRectCases_data()
{
    QTest::addColumn<QRect>("row");
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QRect>("expected");

    QTest::newRow("first row") << QRect(0, 0, 556, 36) << QSize(16, 16) << QRect(532, 8, 20, 20);
    QTest::newRow("second row") << QRect(0, 36, 556, 36) << QSize(16, 16) << QRect(532, 44, 20, 20);
    // (0 + 45 - 16) div 2 - 2 = 12
    QTest::newRow("odd height") << QRect(0, 0, 556, 45) << QSize(16, 16) << QRect(532, 12, 20, 20);
    // The row's own left edge counts: it ends at 10 + 300 = 310, so x = 310 - 4 - 28 = 278. The y
    // is (0 + 54 - 24) / 2 - 2 = 13.
    QTest::newRow("larger image") << QRect(10, 0, 300, 54) << QSize(24, 24) << QRect(278, 13, 28, 28);
    // Truncation toward zero for a row above the top: (-36 + 0 - 16) / 2 - 2 = -28
    QTest::newRow("row above the list") << QRect(0, -36, 556, 36) << QSize(16, 16) << QRect(532, -28, 20, 20);
}

void TestLapViewList::deleteButtonRectCases()
{
    QFETCH(QRect, row);
    QFETCH(QSize, image);
    QFETCH(QRect, expected);
    QCOMPARE(LapListView::deleteButtonRect(row, image), expected);
}

void TestLapViewList::deleteButtonHitCases_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<bool>("hit");
    // The button of the row (0, 0, 556, 36) spans x 532..551 and y 8..27.
    QTest::newRow("left top corner") << QPoint(532, 8) << true;
    // Left and top edges belong to the button, right and bottom do not: 532 + 20 = 552 is the
    // first x outside, and 8 + 20 = 28 the first y.
    QTest::newRow("last pixel inside") << QPoint(551, 27) << true;
    QTest::newRow("right edge") << QPoint(552, 8) << false;
    QTest::newRow("bottom edge") << QPoint(532, 28) << false;
    QTest::newRow("left of it") << QPoint(531, 8) << false;
    QTest::newRow("above it") << QPoint(532, 7) << false;
    QTest::newRow("centre") << QPoint(542, 18) << true;
}

void TestLapViewList::deleteButtonHitCases()
{
    QFETCH(QPoint, pos);
    QFETCH(bool, hit);
    ProbeLapListView view;
    showView(view, 3);
    // Only the pointer is placed and no move event is sent, so the hit test must ask for the
    // pointer itself and cannot rely on an earlier move.
    view.cursor = view.viewport()->mapToGlobal(pos);
    QCOMPARE(view.deleteButtonHit(QRect(0, 0, 556, 36)), hit);
}

// The event loop does not run between a move and its check, so the list has to draw the affected
// rows before the move event returns. A delayed repaint would leave the counts empty.
void TestLapViewList::hotTrackingRepaintsOnlyAffectedRows()
{
    ProbeLapListView view;
    showView(view, 5);
    using Paints = std::map<int, int>;
    const int h = view.itemHeight();
    QCOMPARE(view.hotRow(), -1);

    view.moveTo(QPoint(100, 2 * h + 5));
    QCOMPARE(view.hotRow(), 2);
    QCOMPARE(view.paints, (Paints{{2, 1}}));

    view.paints.clear();
    view.moveTo(QPoint(300, 2 * h + 20));   // same row: only it, so the button's outline follows
    QCOMPARE(view.paints, (Paints{{2, 1}}));

    view.paints.clear();
    // y = 145 lies in row 4, since 145 / 36 = 4. The row left behind is drawn again to lose its
    // hot look, the new one to gain it.
    view.moveTo(QPoint(300, 4 * h + 1));
    QCOMPARE(view.hotRow(), 4);
    QCOMPARE(view.paints, (Paints{{2, 1}, {4, 1}}));

    view.paints.clear();
    // Five rows end at y = 180, so 183 is on no row. Only the row that was hot needs a repaint.
    view.moveTo(QPoint(300, 5 * h + 3));    // below the last row
    QCOMPARE(view.hotRow(), -1);
    QCOMPARE(view.paints, (Paints{{4, 1}}));

    view.paints.clear();
    view.moveTo(QPoint(300, 5 * h + 30));   // still nowhere
    QCOMPARE(view.paints, Paints{});

    // Makes row 0 hot; the counts are cleared after this move, so only the leave is measured.
    view.moveTo(QPoint(300, 1));
    view.paints.clear();
    view.leave();
    QCOMPARE(view.hotRow(), -1);
    QCOMPARE(view.paints, (Paints{{0, 1}}));

    view.paints.clear();
    // Nothing is hot any more, so a second leave must not repaint anything.
    view.leave();
    QCOMPARE(view.paints, Paints{});
}

void TestLapViewList::pressOnDeleteButton_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("onButton");
    QTest::newRow("left on button") << int(Qt::LeftButton) << true;
    QTest::newRow("right on button") << int(Qt::RightButton) << true;
    QTest::newRow("middle on button") << int(Qt::MiddleButton) << true;
    QTest::newRow("left beside button") << int(Qt::LeftButton) << false;
    QTest::newRow("right beside button") << int(Qt::RightButton) << false;
}

void TestLapViewList::pressOnDeleteButton()
{
    QFETCH(int, button);
    QFETCH(bool, onButton);

    ProbeLapListView view;
    showView(view, 4);
    // Starts on another row, so a press that selects row 2 can be told from one that selects
    // nothing.
    view.setItemIndex(0);
    // The button is 20 pixels wide, so 30 to the left of its centre is outside it but still on row
    // 2.
    const QPoint target = onButton ? view.buttonCentre(2) : view.buttonCentre(2) - QPoint(30, 0);
    view.moveTo(target);
    QCOMPARE(view.hotRow(), 2);
    QSignalSpy deletes(&view, &LapListView::deleteRequested);
    view.press(Qt::MouseButton(button));
    QCOMPARE(deletes.count(), onButton ? 1 : 0);
    // A left press selects the row it hits anyway; other buttons select only through the delete button.
    const bool selects = onButton || button == int(Qt::LeftButton);
    QCOMPARE(view.itemIndex(), selects ? 2 : 0);
}

void TestLapViewList::pressAfterDeletionHitsRowMovedIn()
{
    ProbeLapListView view;
    showView(view, 3);
    // Delete the lap under the pointer the way the main window does, twice without moving.
    connect(&view, &LapListView::deleteRequested, &view, [&] {
        // Relies on the list selecting the row whose button was pressed before it emits the
        // request; otherwise the wrong lap would be removed.
        const int sel = view.itemIndex();
        m_laps.removeAt(view.lapIndexOfRow(sel));
        view.lapRemoved(sel);
        view.setItemIndex(std::min(sel, view.count() - 1));
    });
    QSignalSpy deletes(&view, &LapListView::deleteRequested);
    view.moveTo(view.buttonCentre(1));
    view.press(Qt::LeftButton);
    QCOMPARE(deletes.count(), 1);
    QCOMPARE(view.hotRow(), 1);            // the deletion leaves the hot row alone
    QCOMPARE(view.count(), 2);
    view.press(Qt::LeftButton);            // the row that moved into place goes too
    QCOMPARE(deletes.count(), 2);
    QCOMPARE(view.count(), 1);
    // The hot row can be equal to the number of rows after a deletion, as it is only worked out
    // again when the pointer moves. Code that uses it must compare it with the count.
    QCOMPARE(view.hotRow(), 1);
    view.press(Qt::LeftButton);            // that place is now below the last row
    QCOMPARE(deletes.count(), 2);
    QCOMPARE(view.count(), 1);
    QCOMPARE(m_laps.size(), 1);
}

// Only the double-click event is sent, without the first press of a real pair. That is why nothing
// is selected in the button case.
void TestLapViewList::doubleClick_data()
{
    QTest::addColumn<bool>("onButton");
    QTest::addColumn<int>("edits");
    QTest::addColumn<int>("deletes");
    QTest::addColumn<int>("selected");
    QTest::newRow("on a row") << false << 1 << 0 << 1;
    // The first click of the pair deleted already; the second deletes nothing more.
    QTest::newRow("on the delete button") << true << 0 << 0 << -1;
}

void TestLapViewList::doubleClick()
{
    QFETCH(bool, onButton);
    QFETCH(int, edits);
    QFETCH(int, deletes);
    QFETCH(int, selected);

    ProbeLapListView view;
    showView(view, 3);
    // y = 36 + 10 = 46 is on row 1, and x = 50 is far from the delete button.
    const QPoint target = onButton ? view.buttonCentre(1) : QPoint(50, view.itemHeight() + 10);
    view.moveTo(target);
    QSignalSpy editsSpy(&view, &LapListView::editRequested);
    QSignalSpy deletesSpy(&view, &LapListView::deleteRequested);
    view.press(Qt::LeftButton, QEvent::MouseButtonDblClick);
    QCOMPARE(editsSpy.count(), edits);
    QCOMPARE(deletesSpy.count(), deletes);
    QCOMPARE(view.itemIndex(), selected);
}

// Delete asks for a deletion and both Enter keys ask for an edit, but only if a row is selected.
void TestLapViewList::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("deletes");
    QTest::addColumn<int>("edits");
    QTest::newRow("Delete") << int(Qt::Key_Delete) << 1 << 1 << 0;
    QTest::newRow("Return") << int(Qt::Key_Return) << 1 << 0 << 1;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << 2 << 0 << 1;
    QTest::newRow("Delete without selection") << int(Qt::Key_Delete) << -1 << 0 << 0;
    QTest::newRow("Return without selection") << int(Qt::Key_Return) << -1 << 0 << 0;
}

void TestLapViewList::keys()
{
    QFETCH(int, key);
    QFETCH(int, selected);
    QFETCH(int, deletes);
    QFETCH(int, edits);

    ProbeLapListView view;
    showView(view, 3);
    // -1 clears the selection, for the cases that start without one.
    view.setItemIndex(selected);
    QSignalSpy deleteSpy(&view, &LapListView::deleteRequested);
    QSignalSpy editSpy(&view, &LapListView::editRequested);
    view.key(key);
    QCOMPARE(deleteSpy.count(), deletes);
    QCOMPARE(editSpy.count(), edits);
    QCOMPARE(view.itemIndex(), selected);   // the list itself deletes nothing
    QCOMPARE(view.count(), 3);
}

void TestLapViewList::navigation_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");
    // 20 rows in a list seven rows high: a page moves by six.
    QTest::newRow("down") << 3 << int(Qt::Key_Down) << 4;
    QTest::newRow("up") << 3 << int(Qt::Key_Up) << 2;
    QTest::newRow("up at the top") << 0 << int(Qt::Key_Up) << 0;
    QTest::newRow("down at the bottom") << 19 << int(Qt::Key_Down) << 19;
    // 3 + 6 = 9. Near the ends the target is held inside the list: 17 + 6 = 23 becomes 19, and 2 -
    // 6 = -4 becomes 0.
    QTest::newRow("page down") << 3 << int(Qt::Key_PageDown) << 9;
    QTest::newRow("page down near the end") << 17 << int(Qt::Key_PageDown) << 19;
    QTest::newRow("page up") << 10 << int(Qt::Key_PageUp) << 4;
    QTest::newRow("page up near the top") << 2 << int(Qt::Key_PageUp) << 0;
    QTest::newRow("home") << 12 << int(Qt::Key_Home) << 0;
    QTest::newRow("end") << 2 << int(Qt::Key_End) << 19;
    // With no current row, Down goes to the first row, not to the second.
    QTest::newRow("down without selection") << -1 << int(Qt::Key_Down) << 0;
    QTest::newRow("end without selection") << -1 << int(Qt::Key_End) << 19;
}

void TestLapViewList::navigation()
{
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, expected);

    ProbeLapListView view;
    showView(view, 20);
    view.setItemIndex(start);
    QSignalSpy spy(&view, &LapListView::selectionChanged);
    view.key(key);
    QCOMPARE(view.itemIndex(), expected);
    // A key that cannot move any further, such as Up on row 0, must stay silent.
    QCOMPARE(spy.count(), expected == start ? 0 : 1);
    // The selected row is in view.
    const QRect rect = view.itemRect(expected);
    // bottom() is the last pixel inside the rectangle, so it has to be less than the height for
    // the whole row to show.
    QVERIFY(rect.top() >= 0 && rect.bottom() < view.viewport()->height());
}

void TestLapViewList::contextMenu_data()
{
    QTest::addColumn<bool>("fromMouse");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("expected");
    // 80 / 36 = 2, so the menu selects row 2 first. Four rows end at 144, so a click at 200 hits
    // none and keeps the selection.
    QTest::newRow("mouse on a row") << true << 80 << 2;
    QTest::newRow("mouse below the last row") << true << 200 << 0;
    QTest::newRow("keyboard") << false << 80 << 0;
}

void TestLapViewList::contextMenu()
{
    QFETCH(bool, fromMouse);
    QFETCH(int, y);
    QFETCH(int, expected);

    ProbeLapListView view;
    showView(view, 4);
    view.setItemIndex(0);
    QSignalSpy spy(&view, &LapListView::contextMenuRequestedAt);
    const QPoint pos(40, y);
    const QPoint global = view.viewport()->mapToGlobal(pos);
    QContextMenuEvent event(fromMouse ? QContextMenuEvent::Mouse : QContextMenuEvent::Keyboard, pos, global);
    // Mouse menu events reach the viewport and keyboard ones the list itself, so each is sent
    // where Qt would deliver it. The keyboard event carries a point on row 2, which must not
    // change the selection.
    QCoreApplication::sendEvent(fromMouse ? view.viewport() : static_cast<QWidget *>(&view), &event);
    QCOMPARE(view.itemIndex(), expected);
    QCOMPARE(spy.count(), 1);
    // For the keyboard only the number of signals is checked, as the list picks the place of the
    // menu itself.
    if (fromMouse)
        QCOMPARE(spy.at(0).at(0).toPoint(), global);
}

void TestLapViewList::emptyListEmitsNothing()
{
    ProbeLapListView view;
    showView(view, 0);
    QSignalSpy deletes(&view, &LapListView::deleteRequested);
    QSignalSpy edits(&view, &LapListView::editRequested);
    QSignalSpy selections(&view, &LapListView::selectionChanged);
    for (int key : {int(Qt::Key_Delete), int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Down), int(Qt::Key_End)})
        view.key(key);
    view.moveTo(QPoint(542, 18));   // where the first row's delete button would be
    view.press(Qt::LeftButton);
    view.press(Qt::RightButton);
    view.press(Qt::LeftButton, QEvent::MouseButtonDblClick);
    // A row that does not exist leaves the selection at -1 and emits nothing.
    view.setItemIndex(0);
    QCOMPARE(deletes.count(), 0);
    QCOMPARE(edits.count(), 0);
    QCOMPARE(selections.count(), 0);
    QCOMPARE(view.itemIndex(), -1);
    QCOMPARE(view.hotRow(), -1);
    QCOMPARE(view.itemAtPos(QPoint(10, 10)), -1);
}

void TestLapViewList::bulkUpdateAndScrolling()
{
    ProbeLapListView view;
    // Shown empty, so the view already points at the shared list before the laps are appended to
    // it.
    showView(view, 0);
    view.beginUpdate();
    for (int i = 0; i < 1000; ++i) {
        m_laps << i / SecondsPerDay;
        view.lapAdded();
    }
    // Selecting during the update must still bring row 500 into view once the update ends, which
    // is checked below.
    view.setItemIndex(500);
    QCoreApplication::processEvents();
    QCOMPARE(view.paints.size(), size_t(0));   // nothing painted while suspended
    view.endUpdate();
    QCOMPARE(view.count(), 1000);
    // The list is 252 pixels high: seven whole rows of 36 show, so the top row goes up to 993.
    QCOMPARE(view.viewport()->height(), 252);
    QCOMPARE(view.visibleRowCount(), 7);
    QCOMPARE(view.verticalScrollBar()->maximum(), 993);
    QCOMPARE(view.verticalScrollBar()->pageStep(), 7);
    QVERIFY(view.topIndex() <= 500 && 500 < view.topIndex() + 7);
    QCoreApplication::processEvents();
    // Only the visible rows are painted.
    QVERIFY(!view.paints.empty());
    QVERIFY(view.paints.begin()->first >= view.topIndex());
    // Allows one row past the seven whole ones, for a row partly in view.
    QVERIFY(view.paints.rbegin()->first <= view.topIndex() + 7);
    // At the bottom the last row is the last one in view.
    view.setTopIndex(1000);
    // Held at 1000 - 7 = 993. Row 999 then starts at (999 - 993) * 36 = 216 and ends at pixel 251,
    // the last one of the list.
    QCOMPARE(view.topIndex(), 993);
    QCOMPARE(view.itemRect(999).bottom(), 251);

    view.setTopIndex(0);
    QCOMPARE(view.itemAtPos(QPoint(10, 3 * view.itemHeight() + 1)), 3);
    QCOMPARE(view.itemRect(3).top(), 3 * view.itemHeight());
    // The laps go first and the view is told second, as with single laps, so it counts the emptied
    // list.
    m_laps.clear();
    view.lapsReset();
    QCOMPARE(view.count(), 0);
    QCOMPARE(view.itemIndex(), -1);
    QCOMPARE(view.verticalScrollBar()->maximum(), 0);
}

// Laps are indexed oldest first and rows newest first, so with three laps "del 0" removes row 2
// and "del 2" removes row 0.
void TestLapViewList::followsASessionModel_data()
{
    QTest::addColumn<int>("laps");
    QTest::addColumn<int>("selected");
    // "lap", "del I" (lap index, oldest first), "reset", or "load N".
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("emitted");

    QTest::newRow("lap, nothing selected") << 3 << -1 << u"lap"_s << -1 << 0;
    // The new lap comes in at the top and pushes the others down. Row 1 stays selected although it
    // now shows the lap that was in row 0, so no signal is due.
    QTest::newRow("lap keeps the row number") << 3 << 1 << u"lap"_s << 1 << 0;
    QTest::newRow("delete the selected middle lap") << 3 << 1 << u"del 1"_s << 1 << 0;
    QTest::newRow("delete the selected oldest lap") << 3 << 2 << u"del 0"_s << 1 << 1;
    QTest::newRow("delete a lap above the selection") << 3 << 2 << u"del 2"_s << 1 << 1;
    QTest::newRow("delete a lap below the selection") << 3 << 0 << u"del 0"_s << 0 << 0;
    QTest::newRow("delete the only lap") << 1 << 0 << u"del 0"_s << -1 << 1;
    QTest::newRow("reset") << 3 << 1 << u"reset"_s << -1 << 1;
    QTest::newRow("load fewer") << 5 << 4 << u"load 2"_s << -1 << 1;
    // A load resets the stopwatch first.
    QTest::newRow("load more") << 2 << 1 << u"load 5"_s << -1 << 1;
}

void TestLapViewList::followsASessionModel()
{
    // The list follows a session through the model alone: nobody calls lapAdded, lapRemoved or
    // lapsReset, and those calls change nothing while it shows a model it was given.
    QFETCH(int, laps);
    QFETCH(int, selected);
    QFETCH(QString, step);
    QFETCH(int, expected);
    QFETCH(int, emitted);

    ManualClock clock{46013.5};
    // The hand-moved clock is put in place before the session is made and taken out after the
    // session is gone, so the session never runs on another clock.
    Clock::setInstance(&clock);
    auto session = std::make_unique<StopwatchSession>();
    // Gives the session laps at 10, 20, ... s and takes the last one as the total. n must be at
    // least 1, because last() needs an element.
    auto load = [&](int n) {
        LoadedResults loaded;
        loaded.valid = true;
        for (int i = 1; i <= n; ++i)
            loaded.laps << (10.0 * i) / SecondsPerDay;
        loaded.total = loaded.laps.last();
        session->applyLoadedResults(loaded);
    };
    load(laps);
    LapModel model(session.get());
    ProbeLapListView view;
    view.setModel(&model);
    view.setLapPrefix(u"Runde "_s);
    view.resize(556, 252);
    QCOMPARE(view.count(), laps);
    view.setItemIndex(selected);
    QSignalSpy spy(&view, &LapListView::selectionChanged);

    const QStringList words = step.split(u' ');
    if (words[0] == u"lap"_s) {
        // The stopwatch has to run before a lap can be taken, and the clock is moved by 1.5 s so
        // that the lap has a length.
        session->start();
        clock.advanceMSecs(1500);
        session->lap();
    } else if (words[0] == u"del"_s) {
        QVERIFY(session->deleteLap(words[1].toInt()));
    } else if (words[0] == u"reset"_s) {
        session->reset();
    } else {
        load(words[1].toInt());
    }
    const int n = int(session->laps().size());
    QCOMPARE(view.count(), n);
    QCOMPARE(view.itemIndex(), expected);
    QCOMPARE(spy.count(), emitted);
    if (emitted)
        QCOMPARE(spy.at(0).at(0).toInt(), expected);
    // The scroll bar counts rows, not pixels: its maximum is the number of rows that do not fit,
    // and 0 when all of them do.
    QCOMPARE(view.verticalScrollBar()->maximum(), std::max(0, n - view.visibleRowCount()));
    // Row r shows lap n - 1 - r, so with three laps row 0 is lap index 2, the newest.
    for (int row = 0; row < n; ++row)
        QCOMPARE(view.rowTexts(row), LapListView::lapRowTexts(session->laps(), n - 1 - row, u"Runde "_s));
    QVERIFY(view.rowTexts(n).isEmpty());

    // The old calls are for a list given by setLaps only.
    view.lapAdded();
    view.lapsReset();
    view.lapRemoved(0);
    QCOMPARE(view.count(), n);
    QCOMPARE(view.itemIndex(), expected);

    // Drawn as the same laps given as a plain list draw them, pixel for pixel.
    m_laps = session->laps();
    ProbeLapListView plain;
    plain.setLaps(&m_laps);
    plain.setLapPrefix(u"Runde "_s);
    plain.resize(556, 252);
    for (int row = 0; row < std::min(n, 3); ++row)
        QCOMPARE(drawRow(view, row, row == 0), drawRow(plain, row, row == 0));

    view.setModel(nullptr);
    QCOMPARE(view.count(), 0);
    QCOMPARE(view.itemIndex(), -1);
    // Destroys the session, unlike session->reset() above, which resets the stopwatch. The view
    // let go of the model just before.
    session.reset();
    Clock::setInstance(nullptr);
}

void TestLapViewList::viewShowsTheDrawnRows_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("top");
    QTest::newRow("few rows") << 3 << 1.0 << 0;
    QTest::newRow("rows fill the list") << 40 << 1.0 << 5;
    QTest::newRow("scaled") << 40 << 1.5 << 2;
}

void TestLapViewList::viewShowsTheDrawnRows()
{
    // The list on the screen is its rows as drawRow draws them, the selected one selected and
    // the hot one with its button, and the list's base colour below the last row.
    QFETCH(int, rows);
    QFETCH(double, scale);
    QFETCH(int, top);
    ProbeLapListView view;
    view.setScale(scale);
    // Scaling the window with the rows keeps seven rows in view: 252 * 1.5 = 378 = 7 * 54.
    showView(view, rows, QSize(int(556 * scale), int(252 * scale)));
    view.setTopIndex(top);
    view.setItemIndex(top + 1);
    // Comes after the scrolling, because a row's rectangle depends on the top row.
    view.moveTo(LapListView::deleteButtonRect(view.itemRect(top + 2)).center());
    QCoreApplication::processEvents();
    QCOMPARE(view.hotRow(), top + 2);
    // Brought to the same pixel format as the images of drawRow, so the two can be compared
    // directly.
    const QImage shot = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int shown = std::min(rows - top, view.visibleRowCount());
    for (int row = top; row < top + shown; ++row) {
        const QRect rect = view.itemRect(row);
        // The hot row needs no special case: drawRow takes the hot state from the same view, and
        // only the selection is handed in.
        QCOMPARE(shot.copy(rect), drawRow(view, row, row == view.itemIndex()));
    }
    const int rowsBottom = shown * view.itemHeight();
    // Applies only where the rows do not fill the list: three rows end at 108 of 252 pixels.
    if (rowsBottom < shot.height()) {
        const QColor base = view.palette().color(QPalette::Base);
        QCOMPARE(QColor(shot.pixel(3, rowsBottom)), base);
        QCOMPARE(QColor(shot.pixel(shot.width() - 1, shot.height() - 1)), base);
    }
}

void TestLapViewList::itemViewGeometry_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("top");
    QTest::addColumn<double>("scale");

    QTest::newRow("few rows") << 3 << 0 << 1.0;
    QTest::newRow("long list at the top") << 500 << 0 << 1.0;
    QTest::newRow("long list scrolled") << 500 << 123 << 1.0;
    // The top row is held at 500 - 7 = 493, so that the last row ends at the bottom.
    QTest::newRow("long list at the end") << 500 << 499 << 1.0;
    QTest::newRow("scaled, scrolled") << 500 << 40 << 1.5;
}

// What the item view (and so assistive technology) reads of the rows' places is the list's own
// row geometry: rectangles, hits, scrolling, keyboard moves, rubber-band selection and the part
// of the list a selection repaints.
void TestLapViewList::itemViewGeometry()
{
    QFETCH(int, rows);
    QFETCH(int, top);
    QFETCH(double, scale);
    ProbeLapListView view;
    view.setScale(scale);
    showView(view, rows, QSize(int(556 * scale), int(252 * scale)));
    view.setTopIndex(top);
    const int visible = view.visibleRowCount();
    const int first = view.topIndex();
    QCOMPARE(first, std::clamp(top, 0, std::max(0, rows - visible)));
    // The view was given a plain list, yet the item view base still has a model over it, with one
    // column and a row for each lap.
    QAbstractItemModel *items = view.QListView::model();
    QCOMPARE(items->rowCount(), rows);
    QCOMPARE(items->columnCount(), 1);

    // With few rows some of these lie outside the list, such as 0 + 7 - 1 = 6 of three rows; those
    // are skipped.
    for (int row : {0, first, first + visible - 1, rows - 1}) {
        if (row < 0 || row >= rows)
            continue;
        const QModelIndex index = items->index(row, 0);
        QCOMPARE(view.visualRect(index), view.itemRect(row));
        // Hits are tried only on rows in view. Rectangles are compared for the others too, which
        // lie above or below the viewport.
        if (row >= first && row < first + visible) {
            QCOMPARE(view.indexAt(view.itemRect(row).center()), index);
            QCOMPARE(view.indexAt(view.itemRect(row).topLeft()), index);
            QCOMPARE(view.indexAt(view.itemRect(row).bottomRight()), index);
        }
    }
    QCOMPARE(view.visualRect(QModelIndex()), QRect());
    if (first + visible >= rows)
        QCOMPARE(view.indexAt(view.itemRect(rows).center()), QModelIndex());   // below the last row
    QCOMPARE(view.indexAt(QPoint(-1, 0)), QModelIndex());

    // Scrolling to a row, by each hint.
    const int target = rows / 2;
    const QModelIndex targetIndex = items->index(target, 0);
    const int maxTop = std::max(0, rows - visible);
    view.scrollTo(targetIndex, QAbstractItemView::PositionAtTop);
    QCOMPARE(view.topIndex(), std::min(target, maxTop));
    view.scrollTo(targetIndex, QAbstractItemView::PositionAtBottom);
    // The target becomes the last whole row in view: 250 - 7 + 1 = 244. In a list of three, the
    // range from 0 to maxTop allows only 0.
    QCOMPARE(view.topIndex(), std::clamp(target - visible + 1, 0, maxTop));
    view.scrollTo(items->index(rows - 1, 0), QAbstractItemView::EnsureVisible);
    QCOMPARE(view.topIndex(), maxTop);
    view.scrollTo(items->index(0, 0), QAbstractItemView::EnsureVisible);
    QCOMPARE(view.topIndex(), 0);
    // The calls above have scrolled the list, so the case's own top row is set again.
    view.setTopIndex(top);

    // Keyboard moves from the selected row.
    view.setItemIndex(target);
    // A page is one row less than what is visible, so one row stays in view as a link: 7 - 1 = 6.
    const int page = std::max(1, visible - 1);
    QCOMPARE(view.rowAfter(ProbeLapListView::Down), std::min(rows - 1, target + 1));
    QCOMPARE(view.rowAfter(ProbeLapListView::Up), std::max(0, target - 1));
    QCOMPARE(view.rowAfter(ProbeLapListView::PageDown), std::min(rows - 1, target + page));
    QCOMPARE(view.rowAfter(ProbeLapListView::End), rows - 1);
    QCOMPARE(view.rowAfter(ProbeLapListView::Home), 0);

    // A rectangle inside a row selects that row, which becomes the list's selected row.
    view.setTopIndex(top);
    const int a = view.topIndex();
    const int b = std::min(rows - 1, a + 1);
    // Drawn in by 3 pixels on each side so that it touches no neighbouring row; exactly one row
    // must come out selected.
    view.setSelection(view.itemRect(b).adjusted(3, 3, -3, -3), QItemSelectionModel::ClearAndSelect);
    const QModelIndexList selected = view.selectionModel()->selectedIndexes();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().row(), b);
    QCOMPARE(view.itemIndex(), b);

    // A selection of every row repaints the visible rows only.
    const QItemSelection all(items->index(0, 0), items->index(rows - 1, 0));
    const QRegion region = view.visualRegionForSelection(all);
    // Counts one row beyond the whole ones in view, for a row partly showing: at the top that is
    // row 0 + 252 / 36 = 7. At the end of the list it is held at the last row.
    const int lastShown = std::min(rows - 1, a + view.viewport()->height() / view.itemHeight());
    QCOMPARE(region.boundingRect(), view.itemRect(a).united(view.itemRect(lastShown)));
    QCOMPARE(view.visualRegionForSelection(QItemSelection()), QRegion());
}

void TestLapViewList::aLapLaysOutNoRows_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("a lap") << u"lap"_s;
    QTest::newRow("a deleted lap") << u"delete"_s;
}

// The list places its rows by their numbers: a lap in a long list that is shown does not make it
// visit every row again (the list view's own layout would ask the model for each of them).
void TestLapViewList::aLapLaysOutNoRows()
{
    QFETCH(QString, change);
    // Large enough that a visit to each row stands out clearly against the limit of 1000 calls
    // below.
    constexpr int Rows = 20000;
    QList<DateTime> laps;
    for (int i = 0; i < Rows; ++i)
        laps << (10.0 * (i + 1)) / SecondsPerDay;
    // The model reads this list through the pointer, so each change is made to the list first and
    // reported to the model second.
    CountingLapModel model(&laps);
    ProbeLapListView view;
    view.setModel(&model);
    view.resize(556, 252);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setTopIndex(Rows / 2);
    // Lets the first layout and paint finish, so that they are not counted as part of a change.
    QTest::qWait(50);
    for (int i = 0; i < 3; ++i) {
        // Counted afresh for each change: three changes in a row must each stay cheap, not only
        // the first.
        model.indexCalls = 0;
        if (change == u"lap"_s) {
            laps << laps.last() + 1.0 / SecondsPerDay;
            model.lapAdded();
        } else {
            // Removes a lap from the middle of the list, close to the rows in view, so the visible
            // rows change as well.
            laps.removeAt(Rows / 2);
            model.lapDeleted(Rows / 2);
        }
        QTest::qWait(30);   // the item view's delayed layout and the repaint run
        // The limit leaves room for the few rows in view to be painted and is far below the 20000
        // calls of a full layout.
        QVERIFY2(model.indexCalls < 1000, qPrintable(u"%1 rows asked for"_s.arg(model.indexCalls)));
    }
}

// Supplies main() with the application object that widgets need. The moc file is included below
// because the test class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestLapViewList)
#include "tst_lapview_list.moc"

/*
 * Checks the geometry of the main window: the time panel and its digits, the split between time
 * and laps, the tool bar, full screen, display scale and the stored window placement. Several
 * tests set a part's size or font directly and then call the layout step by hand, so the expected
 * numbers do not depend on the surrounding window. Others change the real window and wait with
 * QTRY macros, because the window system answers a resize or a change of state later. Placement
 * tests save, stop and start on one fixture, whose data file carries the values from one window to
 * the next.
 */
#include "MainWindowFixture.h"

#include "common/FitSearch.h"
#include "settings/FormPlacement.h"
#include "ui/widgets/ActionButton.h"
#include "ui/main/LapListView.h"
#include "ui/widgets/TimeLabel.h"
#include "ui/main/TimePanel.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

// Slots with the suffix _data supply the rows for the test of the same name; the tests without one
// run once.
class TestMainLayout : public QObject
{
    Q_OBJECT

private slots:
    void buttonWidths_data();
    void buttonWidths();
    void digitsFitBetweenLimits_data();
    void digitsFitBetweenLimits();
    void digitsFitAsSteppingWould_data();
    void digitsFitAsSteppingWould();
    void actionIconsDrawTheirFiles_data();
    void actionIconsDrawTheirFiles();
    void largestFittingSearch_data();
    void largestFittingSearch();
    void refreshPauseFollowsTheDigits_data();
    void refreshPauseFollowsTheDigits();
    void lapsPaneRule();
    void toolBarDropsCaptionsWhenNarrow();
    void fullScreenTwiceReturnsTheFormerState_data();
    void fullScreenTwiceReturnsTheFormerState();
    void leavingFullScreen_data();
    void leavingFullScreen();
    void stayOnTopIsWrittenAtOnce();
    void displayScale_data();
    void displayScale();
    void highContrastKeepsStandardMenus();
    void centring_data();
    void centring();
    void placementSaveAndRestore();
    void maximisedStoresOnlyItsState();
    void storedSizeIsBoundToTheWorkArea_data();
    void storedSizeIsBoundToTheWorkArea();
};

// Two buttons and three margins of 16 share the width, so a button gets (width - 48) / 2 in whole
// pixels. 564 gives 258, 565 gives 517 / 2 = 258 with a pixel left over, and 566 gives 259.
void TestMainLayout::buttonWidths_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("buttonWidth");
    QTest::newRow("564") << 564 << 258;
    QTest::newRow("565 keeps 258") << 565 << 258;
    QTest::newRow("566") << 566 << 259;
}

void TestMainLayout::buttonWidths()
{
    QFETCH(int, width);
    QFETCH(int, buttonWidth);
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    // The panel is resized directly and laid out by hand, so neither the splitter nor the window's
    // own size has a say in the result.
    part<TimePanel>(f, "pnlTop")->resize(width, 223);
    part<StopwatchView>(f, "stopwatchView")->layoutTimePanel();
    // With a height of 223 the buttons start at 169 and are 41 high. The second begins at 16 +
    // buttonWidth + 16, hence the 32 in the next check.
    QCOMPARE(part<QPushButton>(f, "btnStart")->geometry(), QRect(16, 223 - 54, buttonWidth, 41));
    QCOMPARE(part<ActionButton>(f, "btnReset")->geometry(), QRect(buttonWidth + 32, 223 - 54, buttonWidth, 41));
    // The digits get the space from 48 down to 161, which leaves 8 pixels above the buttons. The
    // lap time has a fixed strip of 19 pixels above them.
    QCOMPARE(part<TimeLabel>(f, "lblTime")->geometry(), QRect(16, 48, width - 32, 223 - 110));
    QCOMPARE(part<TimeLabel>(f, "lblTimeLap")->geometry(), QRect(16, 16, width - 32, 19));
}

// A panel of 60 x 112 leaves the digits a label of 28 x 2 pixels, where not even the smallest size
// fits, so the lower limit of 4 points is used. The largest panel stops at the upper limit of
// 1000.
void TestMainLayout::digitsFitBetweenLimits_data()
{
    QTest::addColumn<QSize>("panel");
    QTest::addColumn<int>("expected"); // 0: fitted exactly, else the limit
    QTest::newRow("too small for the smallest digits") << QSize(60, 112) << 4;
    QTest::newRow("default") << QSize(564, 223) << 0;
    QTest::newRow("wide and low") << QSize(1900, 200) << 0;
    QTest::newRow("beyond the largest digits") << QSize(16000, 3000) << 1000;
}

void TestMainLayout::digitsFitBetweenLimits()
{
    QFETCH(QSize, panel);
    QFETCH(int, expected);
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    part<TimePanel>(f, "pnlTop")->resize(panel);
    part<StopwatchView>(f, "stopwatchView")->layoutTimePanel();
    const int size = part<TimeLabel>(f, "lblTime")->font().pointSize();
    // At a limit the digits may be too large or have room to spare, so the tests for an exact fit
    // below do not apply.
    if (expected != 0) {
        QCOMPARE(size, expected);
        return;
    }
    // Measures the same pattern in the label's own font, changing nothing but the point size, so
    // that family and weight count in the measurement.
    auto fits = [&](int points) {
        QFont font = part<TimeLabel>(f, "lblTime")->font();
        font.setPointSize(points);
        const QFontMetrics m(font);
        return m.horizontalAdvance(u"00:00:00.00"_s) <= part<TimeLabel>(f, "lblTime")->width() && m.height() <= part<TimeLabel>(f, "lblTime")->height();
    };
    // The two checks together say that the size is the largest that fits: it fits itself, and one
    // point more does not.
    QVERIFY(fits(size));
    QVERIFY(!fits(size + 1));
    // The fixed pattern is measured, so the running text never changes the size.
    part<TimeLabel>(f, "lblTime")->setText(u"11:11:11.11"_s);
    // In a font with digits of unequal width the ones would be narrower and allow a larger size.
    // The size must stay, or the digits would jump while the time runs.
    part<StopwatchView>(f, "stopwatchView")->layoutTimePanel();
    QCOMPARE(part<TimeLabel>(f, "lblTime")->font().pointSize(), size);
}

// Twelve panels and six starting sizes make 72 rows, named like "564x223 from 36". The starts
// include both limits, 4 and 1000, and the panels range from one too small for any digits to one
// too large for the limit.
void TestMainLayout::digitsFitAsSteppingWould_data()
{
    QTest::addColumn<QSize>("panel");
    QTest::addColumn<int>("startPoints");
    const QList<QSize> panels{{60, 112}, {120, 130}, {200, 150}, {333, 160}, {564, 223}, {565, 223},
                              {777, 300}, {1000, 180}, {1900, 200}, {1280, 900}, {4000, 2500}, {16000, 3000}};
    for (const QSize &panel : panels) {
        for (const int points : {4, 8, 36, 61, 300, 1000}) {
            QTest::addRow("%dx%d from %d", panel.width(), panel.height(), points) << panel << points;
        }
    }
}

// The size found by halving is the one that growing by whole points while the pattern stays
// strictly inside, then shrinking until it fits, gives from the same starting size.
void TestMainLayout::digitsFitAsSteppingWould()
{
    QFETCH(QSize, panel);
    QFETCH(int, startPoints);
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    auto *label = part<TimeLabel>(f, "lblTime");
    part<TimePanel>(f, "pnlTop")->resize(panel);
    // The first layout gives the label its size. The second, after the font has been set to the
    // starting size, is the one under test, since the search begins from the font the label
    // already has.
    part<StopwatchView>(f, "stopwatchView")->layoutTimePanel();
    QFont start = label->font();
    start.setPointSize(startPoints);
    label->setFont(start);
    part<StopwatchView>(f, "stopwatchView")->layoutTimePanel();
    const QSize room = label->size();

    QFont font = start;
    // Growing asks for a strict fit and shrinking for a plain one. The starting size can therefore
    // matter: if 61 and 62 points both measured exactly the room, growing from 60 would stop at
    // 61, while a start at 62 would stay there.
    auto fits = [&font](int points, const QSize &limit, bool strict) {
        font.setPointSize(points);
        const QFontMetrics metrics(font);
        const int w = metrics.horizontalAdvance(u"00:00:00.00"_s);
        const int h = metrics.height();
        return strict ? (w < limit.width() && h < limit.height()) : (w <= limit.width() && h <= limit.height());
    };
    int stepped = qBound(4, startPoints, 1000);
    // Growing may go one point too far. If 61 is strictly inside and 62 is too large, this loop
    // ends at 62 and the next one brings it back to 61.
    while (fits(stepped, room, true)) {
        if (++stepped > 1000) {
            stepped = 1000;
            break;
        }
    }
    // If nothing fits, shrinking ends at 4, the same lower limit the window uses.
    while (!fits(stepped, room, false)) {
        if (--stepped < 4) {
            stepped = 4;
            break;
        }
    }
    QCOMPARE(label->font().pointSize(), stepped);
}

// Pairs each action with the number in the name of its image file, and -1 stands for an action
// without an icon. A new icon needs its row here to be covered.
void TestMainLayout::actionIconsDrawTheirFiles_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("image"); // -1: none
    const QList<std::pair<const char *, int>> rows{
        {"actEdit", 1},   {"actDelete", 2}, {"actWWW", 11},     {"actExit", 12},       {"actHelp", 9},
        {"actSave", 4},   {"actLoad", 19},  {"actCopy", 10},    {"actPrint", 5},       {"actStart", 14},
        {"actStop", 15},  {"actLap", 0},    {"actReset", 6},    {"actDonate", 16},     {"actChimewick", 17},
        {"actFullscreen", 18}, {"actAutostart", -1}};
    for (const auto &[name, image] : rows)
        QTest::newRow(name) << QString::fromLatin1(name) << image;
}

// The icons are read from their files when first drawn; drawn, they are those files' images.
void TestMainLayout::actionIconsDrawTheirFiles()
{
    QFETCH(QString, action);
    QFETCH(int, image);
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    // The action is looked up in the window's own list of commands, so this also fails when an
    // action exists but is missing from that list.
    QAction *found = nullptr;
    for (QAction *a : f->commands()) {
        if (a->objectName() == action)
            found = a;
    }
    QVERIFY(found);
    if (image < 0) {
        QVERIFY(found->icon().isNull());
        return;
    }
    // The number is padded to two digits, so 4 leads to img04.svg and 11 to img11.svg.
    const QIcon file(u":/icons/img%1.svg"_s.arg(image, 2, 10, QChar(u'0')));
    QVERIFY(!file.isNull());
    QVERIFY(!found->icon().isNull());
    // Each size is rendered from both icons and compared as images, in the normal and in the
    // disabled look.
    for (const int side : {16, 24, 32}) {
        QCOMPARE(found->icon().actualSize(QSize(side, side)), file.actualSize(QSize(side, side)));
        const QImage drawn = found->icon().pixmap(side, side).toImage();
        // Two icons that both failed to draw would compare as equal, so an empty image is ruled
        // out first.
        QVERIFY(!drawn.isNull());
        QCOMPARE(drawn, file.pixmap(side, side).toImage());
        QCOMPARE(found->icon().pixmap(QSize(side, side), QIcon::Disabled).toImage(),
                 file.pixmap(QSize(side, side), QIcon::Disabled).toImage());
    }
}

// The rows place the guess on, beside and far from the answer, and outside the range as well. When
// nothing fits, the lowest number is returned, so a result equal to low does not prove that it
// fits.
void TestMainLayout::largestFittingSearch_data()
{
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("guess");
    QTest::addColumn<int>("limit"); // fits(n) holds for n <= limit
    QTest::addColumn<int>("expected");
    QTest::newRow("guess right") << 4 << 1000 << 61 << 61 << 61;
    QTest::newRow("guess one low") << 4 << 1000 << 60 << 61 << 61;
    QTest::newRow("guess one high") << 4 << 1000 << 62 << 61 << 61;
    QTest::newRow("guess far low") << 4 << 1000 << 4 << 777 << 777;
    QTest::newRow("guess far high") << 4 << 1000 << 1000 << 5 << 5;
    QTest::newRow("everything fits") << 4 << 1000 << 500 << 5000 << 1000;
    QTest::newRow("nothing fits") << 4 << 1000 << 500 << 3 << 4;
    QTest::newRow("only the lowest fits") << 4 << 1000 << 900 << 4 << 4;
    QTest::newRow("guess below the range") << 4 << 1000 << -50 << 300 << 300;
    QTest::newRow("guess above the range") << 4 << 1000 << 5000 << 999 << 999;
    QTest::newRow("one number") << 7 << 7 << 7 << 100 << 7;
    QTest::newRow("two numbers") << 7 << 8 << 8 << 7 << 7;
}

// The largest number that fits, found with few tests whatever the guess.
void TestMainLayout::largestFittingSearch()
{
    QFETCH(int, low);
    QFETCH(int, high);
    QFETCH(int, guess);
    QFETCH(int, limit);
    QFETCH(int, expected);
    int tests = 0;
    // The condition is a plain threshold, true up to the limit and false above it. The search
    // relies on that shape, and the counter shows what it costs.
    const int found = largestFitting(low, high, guess, [&tests, limit](int n) {
        ++tests;
        return n <= limit;
    });
    QCOMPARE(found, expected);
    // The range 4 to 1000 holds 997 numbers, and ten halvings are enough for 1024. Twice ten plus
    // two leaves room for closing in from a bad guess, yet rules out stepping through the range.
    QVERIFY2(tests <= 2 * 10 + 2, qPrintable(u"%1 tests"_s.arg(tests)));
    // Applies to a correct guess strictly inside the range. At the upper end there is no number
    // above the guess to try, so the count could differ there.
    if (guess == limit && limit > low && limit < high)
        QCOMPARE(tests, 2); // the guess and the number above it
}

// The rows stand on both sides of each step: up to 50 points the interval is 10, from 51 to 100 it
// is 40, and above that 60. Larger digits are thus refreshed less often.
void TestMainLayout::refreshPauseFollowsTheDigits_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("interval");
    QTest::newRow("12") << 12 << 10;
    QTest::newRow("50") << 50 << 10;
    QTest::newRow("51") << 51 << 40;
    QTest::newRow("100") << 100 << 40;
    QTest::newRow("101") << 101 << 60;
}

void TestMainLayout::refreshPauseFollowsTheDigits()
{
    QFETCH(int, points);
    QFETCH(int, interval);
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    QFont font = part<TimeLabel>(f, "lblTime")->font();
    font.setPointSize(points);
    // The font is set without a new layout, which would fit the digits to the panel again and undo
    // the size under test.
    part<TimeLabel>(f, "lblTime")->setFont(font);
    f->chooseRefreshInterval();
    QCOMPARE(f->session()->refreshInterval(), interval);
}

void TestMainLayout::lapsPaneRule()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    f->resize(600, 700);
    // The sizes read below are meaningful after the resize has arrived and the layout has followed
    // it.
    QTRY_COMPARE(f->height(), 700);
    QCoreApplication::processEvents();
    // The sum of both panes leaves out the splitter's handle. Sizes that add up to this sum are
    // taken as they are and not scaled, so the 200 and 300 set below come out exactly.
    const int total = part<QSplitter>(f, "spltMain")->sizes().value(0) + part<QSplitter>(f, "spltMain")->sizes().value(1);
    const int m = part<TimePanel>(f, "pnlTop")->minimumHeight();
    const int toolBar = part<QToolBar>(f, "tbrMain")->sizeHint().height();
    const int client = part<QSplitter>(f, "spltMain")->height() + part<QToolBar>(f, "tbrMain")->height();

    // A laps pane lower than 250 takes all the height the time panel does not need.
    part<QSplitter>(f, "spltMain")->setSizes({total - 200, 200});
    QCOMPARE(part<QWidget>(f, "pnlLaps")->height(), 200);
    f->keepLapsPaneHeight();
    // The laps pane receives what remains after the handle, the tool bar and the smallest time
    // panel. For instance, 660 less a handle of 5, a tool bar of 40 and a minimum of 150 leaves
    // 465.
    QCOMPARE(part<QWidget>(f, "pnlLaps")->height(), client - part<QSplitter>(f, "spltMain")->handleWidth() - toolBar - m);

    // At 250 or more a taller time panel is left alone.
    part<QSplitter>(f, "spltMain")->setSizes({total - 300, 300});
    f->keepLapsPaneHeight();
    QCOMPARE(part<QWidget>(f, "pnlLaps")->height(), 300);
}

void TestMainLayout::toolBarDropsCaptionsWhenNarrow()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    // One letter for each button in the order copy, save, print and the last one: "c" with a
    // caption, "i" with the icon alone. "ccci" therefore means that the last button has lost its
    // caption.
    auto styles = [f] {
        QString s;
        for (QToolButton *b : {part<QToolButton>(f, "tbCopy"), part<QToolButton>(f, "tbSave"), part<QToolButton>(f, "tbPrint"), part<QToolButton>(f, "tbChimewick")})
            s += b->toolButtonStyle() == Qt::ToolButtonIconOnly ? u'i' : u'c';
        return s;
    };
    // The tool bar is prepared first so that the button's position can be measured while the
    // captions are shown.
    f->prepareToolBar();
    // QRect::right() is the last pixel inside the rectangle, so one is added to get past the
    // button, and two more pixels must remain free.
    const int wide = part<QToolButton>(f, "tbChimewick")->geometry().right() + 1 + 2;
    f->resize(qMax(wide, 600), f->height());
    QTRY_COMPARE(styles(), u"cccc"_s);
    // A single pixel less than needed is enough to drop the first caption.
    f->resize(wide - 1, f->height());
    QTRY_COMPARE(styles(), u"ccci"_s); // the Chimewick caption goes first
    // The window now ends ten pixels into the last button, too narrow even without its caption, so
    // the others must go too.
    f->resize(part<QToolButton>(f, "tbChimewick")->x() + 10, f->height());
    QTRY_COMPARE(styles(), u"iiii"_s);
    // Widening again brings the captions back, so dropping them is not final.
    f->resize(qMax(wide, 600), f->height());
    QTRY_COMPARE(styles(), u"cccc"_s);
}

void TestMainLayout::fullScreenTwiceReturnsTheFormerState_data()
{
    QTest::addColumn<bool>("maximised");
    QTest::addColumn<bool>("onTop");
    QTest::newRow("normal") << false << false;
    QTest::newRow("maximised and on top") << true << true;
}

void TestMainLayout::fullScreenTwiceReturnsTheFormerState()
{
    QFETCH(bool, maximised);
    QFETCH(bool, onTop);
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    f->setStayOnTop(onTop);
    if (maximised)
        f->showMaximized();
    QCoreApplication::processEvents();
    // Flags and state are taken after the events have been handled, so they describe the settled
    // window that full screen has to return to.
    const Qt::WindowFlags flags = f->windowFlags();
    const Qt::WindowStates states = f->windowState();

    part<QAction>(f, "actFullscreen")->trigger();
    QVERIFY(f->isFullScreenMode());
    QVERIFY(part<QToolBar>(f, "tbrMain")->isHidden());
    QVERIFY(f->menuBar()->isHidden());
    QVERIFY(f->windowFlags().testFlag(Qt::FramelessWindowHint));
    // Full screen stays on top in both rows, whatever the user's own setting. The comparison of
    // flags after the second trigger shows that the setting itself was not overwritten.
    QVERIFY(f->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(f->windowState().testFlag(Qt::WindowFullScreen));

    part<QAction>(f, "actFullscreen")->trigger();
    QVERIFY(!f->isFullScreenMode());
    QVERIFY(!part<QToolBar>(f, "tbrMain")->isHidden());
    QVERIFY(!f->menuBar()->isHidden());
    QCOMPARE(f->windowFlags(), flags);
    QCOMPARE(f->windowState(), states);
    // Qt hides a window when its flags change, so it has to be shown again after leaving full
    // screen.
    QVERIFY(f->isVisible());
}

// The column "stays" matters for windows that begin in full screen. The row outside full screen
// makes sure that Escape does not switch the mode on.
void TestMainLayout::leavingFullScreen_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("inFullScreen");
    QTest::addColumn<bool>("stays");
    QTest::newRow("Escape") << u"escape"_s << true << false;
    QTest::newRow("Escape outside full screen") << u"escape"_s << false << false;
    QTest::newRow("click on the time") << u"click"_s << true << false;
    QTest::newRow("F11") << u"f11"_s << true << false;
    QTest::newRow("another key") << u"a"_s << true << true;
}

void TestMainLayout::leavingFullScreen()
{
    QFETCH(QString, how);
    QFETCH(bool, inFullScreen);
    QFETCH(bool, stays);
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    f->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f));
    if (inFullScreen)
        f->setFullScreen(true);
    // Escape, the letter and the click go to the time label, F11 to the window itself. Keys sent
    // to the label must reach the window's handling from there.
    if (how == u"escape"_s)
        QTest::keyClick(part<TimeLabel>(f, "lblTime"), Qt::Key_Escape);
    else if (how == u"f11"_s)
        QTest::keyClick(f, Qt::Key_F11);
    else if (how == u"click"_s)
        QTest::mouseClick(part<TimeLabel>(f, "lblTime"), Qt::LeftButton);
    else
        QTest::keyClick(part<TimeLabel>(f, "lblTime"), Qt::Key_A);
    QCOMPARE(f->isFullScreenMode(), inFullScreen && stays);
}

void TestMainLayout::stayOnTopIsWrittenAtOnce()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    // The first start has already written the default, so the later check sees the value change
    // and not merely the key appear.
    QVERIFY(fx.fileBytes().contains("StayOnTop=0"));
    part<QAction>(f, "miStayOnTop")->trigger();
    QVERIFY(f->isStayOnTop());
    QVERIFY(part<QAction>(f, "miStayOnTop")->isChecked());
    QVERIFY(f->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The file is read right after the trigger with no pass of the event loop, so a delayed save
    // would not satisfy this.
    QVERIFY(fx.fileBytes().contains("StayOnTop=1"));
    fx.stop();
    MainWindow *again = fx.start();
    QVERIFY(again->isStayOnTop());
}

// The base values 36 and 150 are multiplied by the scale and fractions are dropped: 150 x 1.25 =
// 187.5 gives 187, while 36 x 1.25 gives exactly 45.
void TestMainLayout::displayScale_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("rowHeight");
    QTest::addColumn<int>("splitterMinimum");
    QTest::newRow("96 dpi") << 1.0 << 36 << 150;
    QTest::newRow("120 dpi") << 1.25 << 45 << 187;
    QTest::newRow("144 dpi") << 1.5 << 54 << 225;
}

void TestMainLayout::displayScale()
{
    QFETCH(double, scale);
    QFETCH(int, rowHeight);
    QFETCH(int, splitterMinimum);
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    // The scale is handed over directly, so the test does not need a screen with that resolution.
    f->applyDisplayScale(scale);
    QCOMPARE(part<LapListView>(f, "lbAlarmView")->itemHeight(), rowHeight);
    QCOMPARE(part<TimePanel>(f, "pnlTop")->minimumHeight(), splitterMinimum);
    QCOMPARE(part<QWidget>(f, "pnlLaps")->minimumHeight(), splitterMinimum);
}

void TestMainLayout::highContrastKeepsStandardMenus()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    QVERIFY(!f->usesStandardMenus());
    QVERIFY(!part<QMenu>(f, "miFile")->styleSheet().isEmpty());
    const QPalette normal = QApplication::palette();
    QPalette contrast = normal;
    // Text in the colour of its background differs from the normal palette in one role, and that
    // is enough for the window to go over to standard menus.
    contrast.setColor(QPalette::WindowText, normal.color(QPalette::Window));
    QApplication::setPalette(contrast);
    f->applySystemSettings();
    QVERIFY(f->usesStandardMenus());
    QVERIFY(part<QMenu>(f, "miFile")->styleSheet().isEmpty());
    // The palette belongs to the whole application, so it is put back before later tests build
    // their windows. The second call also checks the way back.
    QApplication::setPalette(normal);
    f->applySystemSettings();
    QVERIFY(f->usesStandardMenus()); // switching back leaves them standard
}

// The position is the work area's corner plus half the space left over. An odd remainder is cut:
// (1000 - 501) / 2 = 249. A frame wider than the area gives -201 / 2 = -100, where rounding down
// would give -101. On the second monitor the offset counts: 1920 + 350 = 2270 and 40 + 202 = 242.
void TestMainLayout::centring_data()
{
    QTest::addColumn<QRect>("workArea");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QPoint>("topLeft");
    QTest::newRow("fits") << QRect(0, 0, 1000, 800) << QSize(500, 400) << QPoint(250, 200);
    QTest::newRow("odd remainder") << QRect(0, 0, 1000, 800) << QSize(501, 401) << QPoint(249, 199);
    QTest::newRow("wider than the work area truncates toward zero")
        << QRect(0, 0, 1000, 800) << QSize(1201, 400) << QPoint(-100, 200);
    QTest::newRow("second monitor") << QRect(1920, 40, 1280, 984) << QSize(580, 580) << QPoint(2270, 242);
}

void TestMainLayout::centring()
{
    QFETCH(QRect, workArea);
    QFETCH(QSize, frame);
    QFETCH(QPoint, topLeft);
    QCOMPARE(centeredFramePosition(workArea, frame.width(), frame.height()), topLeft);
}

void TestMainLayout::placementSaveAndRestore()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    f->setGeometry(QRect(120, 90, 640, 560));
    QCoreApplication::processEvents();
    // The outer frame is compared, not the client area set above, because the stored width
    // includes the window's borders.
    const QRect frame = f->frameGeometry();
    QVERIFY(saveFormPlacement(*fx.store, f, u"TMainForm"_s));
    QVERIFY(fx.fileBytes().contains("TMainFormWidth=" + QByteArray::number(frame.width())));
    fx.stop();

    f = fx.start();
    // The outer size is made exact once the frame is known, right after showing.
    QTRY_COMPARE(f->frameGeometry(), frame);
    QVERIFY(!f->isMaximized());
    // Values of another window are never read.
    QCOMPARE(fx.store->readInteger(u"TFloatingFormTop"_s, -1), -1);
}

void TestMainLayout::maximisedStoresOnlyItsState()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    f->setGeometry(QRect(100, 80, 600, 540));
    QCoreApplication::processEvents();
    // The normal placement is saved once before maximising. The later save must change the state
    // and keep these numbers, or the window could not find its former place again.
    QVERIFY(saveFormPlacement(*fx.store, f, u"TMainForm"_s));
    const QRect normal = f->frameGeometry();
    f->showMaximized();
    QTRY_VERIFY(f->isMaximized());
    QVERIFY(saveFormPlacement(*fx.store, f, u"TMainForm"_s));
    QVERIFY(fx.fileBytes().contains("TMainFormState=1"));
    QVERIFY(fx.fileBytes().contains("TMainFormLeft=" + QByteArray::number(normal.left())));
    fx.stop();

    f = fx.start();
    QTRY_VERIFY(f->isMaximized());
    // Leaving the maximised state in the new window shows whether the normal position was restored
    // behind it. Only the corner is compared.
    f->showNormal();
    QTRY_VERIFY(!f->isMaximized());
    QCOMPARE(f->frameGeometry().topLeft(), normal.topLeft());
}

// Two billion still fits an int, whose largest value is 2,147,483,647, but exceeds any real
// screen. The rows test both directions together and each one alone.
void TestMainLayout::storedSizeIsBoundToTheWorkArea_data()
{
    QTest::addColumn<QSize>("stored");
    QTest::newRow("larger than every screen") << QSize(2000000000, 2000000000);
    QTest::newRow("wider than every screen") << QSize(2000000000, 400);
    QTest::newRow("taller than every screen") << QSize(500, 2000000000);
}

void TestMainLayout::storedSizeIsBoundToTheWorkArea()
{
    QFETCH(QSize, stored);
    MainWindowFixture fx;
    fx.writeFile("[Main]\r\nTMainFormTop=10\r\nTMainFormLeft=10\r\nTMainFormWidth=" + QByteArray::number(stored.width())
                 + "\r\nTMainFormHeight=" + QByteArray::number(stored.height()) + "\r\nTMainFormState=0\r\n");
    MainWindow *f = fx.start();
    const QRect area = f->screen()->availableGeometry();
    // Width and height are limited separately. On a work area of 1920 x 1040, a stored 2000000000
    // x 400 becomes 1920 x 400.
    const QSize expected = stored.boundedTo(area.size());
    QTRY_COMPARE(f->frameGeometry().size(), expected);
    // Limiting the size is not enough: at the stored position of 10, 10 a frame as large as the
    // area would stick out, so it has to be moved as well.
    QVERIFY(area.contains(f->frameGeometry()));
    // What is stored again is the bound size.
    f->saveOptions();
    QVERIFY(fx.fileBytes().contains("TMainFormWidth=" + QByteArray::number(expected.width()) + "\r\n"));
    QVERIFY(fx.fileBytes().contains("TMainFormHeight=" + QByteArray::number(expected.height()) + "\r\n"));
}

// Creates the application object and runs the tests. The generated moc code is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMainLayout)
#include "tst_mainlayout.moc"

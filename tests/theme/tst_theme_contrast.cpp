// Text stays readable on what it is drawn on under light, dark, high-contrast and mixed palettes:
// the colours the theme hands out, and the pixels the real widgets render.

#include "ThemePalettes.h"
#include "PointedLapList.h"

#include "../gui/MainWindowFixture.h"

#include "stopwatch/StopwatchSession.h"
#include "ui/floating/Floating.h"
#include "ui/widgets/AppActions.h"
#include "ui/main/LapListView.h"
#include "ui/main/MenuLook.h"
#include "ui/widgets/OrvantaTheme.h"
#include "ui/widgets/TimeLabel.h"

#include <QPushButton>
#include <QAction>
#include <QMenuBar>
#include <QMouseEvent>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace themetest;

namespace {

constexpr double SecondsPerDay = 86400.0;

// The painted things that carry text, each with the background it is read on.
enum class Pair {
    NormalRowLabel,
    NormalRowTimes,
    SelectedRowLabel,
    SelectedRowTimes,
    HotRowLabel,
    HotRowTimes,
    TimeDigits,
    LapTimeDigits,
    FloatingDigits,
    PressedFloatingDigits,
    ToolBarCaption,
};

const char *pairName(Pair pair)
{
    switch (pair) {
    case Pair::NormalRowLabel: return "normal row label";
    case Pair::NormalRowTimes: return "normal row times";
    case Pair::SelectedRowLabel: return "selected row label";
    case Pair::SelectedRowTimes: return "selected row times";
    case Pair::HotRowLabel: return "hot row label";
    case Pair::HotRowTimes: return "hot row times";
    case Pair::TimeDigits: return "time digits";
    case Pair::LapTimeDigits: return "lap time digits";
    case Pair::FloatingDigits: return "floating window digits";
    case Pair::PressedFloatingDigits: return "pressed floating window digits";
    case Pair::ToolBarCaption: return "tool bar caption";
    }
    return "";
}

// The row's label or its two times, in a list with three laps: row 0 selected, row 1 under the
// pointer, row 2 normal.
double rowContrast(Pair pair, const OrvantaTheme &theme)
{
    QList<DateTime> laps{10.0 / SecondsPerDay, 25.0 / SecondsPerDay, 47.5 / SecondsPerDay};
    ProbeLapListView view;
    view.setTheme(&theme);
    view.setLaps(&laps);
    view.resize(556, 252);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return 0;
    view.setItemIndex(0);
    view.moveTo(view.itemRect(1).center());
    if (view.hotRow() != 1)
        return 0;

    const int row = pair == Pair::SelectedRowLabel || pair == Pair::SelectedRowTimes ? 0
        : pair == Pair::HotRowLabel || pair == Pair::HotRowTimes                     ? 1
                                                                                     : 2;
    const bool label = pair == Pair::NormalRowLabel || pair == Pair::SelectedRowLabel || pair == Pair::HotRowLabel;
    const QImage image = view.viewport()->grab().toImage();
    const QRect rowRect = view.itemRect(row);
    const std::array<QRect, 3> texts = LapListView::textRects(rowRect.size(), view.scale());
    QRect area = label ? texts[0] : texts[1].united(texts[2]);
    // The delete button at the right end of the hot row is no text.
    area.setRight(std::min(area.right(), LapListView::deleteButtonRect(QRect(QPoint(), rowRect.size())).left() - 2));
    // Column 5 lies in the row's fill, left of every text.
    return inkContrast(image, area.translated(rowRect.topLeft()), 5);
}

// Digits drawn by a time label: against the label's own fill, read in its corner.
double labelContrast(TimeLabel *label, const QImage &image, const QRect &rectInImage)
{
    if (label->text().isEmpty())
        return 0;
    const QColor background = image.pixelColor(rectInImage.topLeft() + QPoint(1, 1));
    return inkContrast(image, rectInImage, background);
}

} // namespace

class TestThemeContrast : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void contrastRatioByTheFormula_data();
    void contrastRatioByTheFormula();
    void lookHandedOut_data();
    void lookHandedOut();
    void lightLookKeepsThePaintedColours();
    void renderedTextReads_data();
    void renderedTextReads();
    void lookFollowsThePaletteChange();
    void startCaptionReads();
    void renderedIconsStandOut_data();
    void renderedIconsStandOut();
    void toolButtonShowsTheFocus_data();
    void toolButtonShowsTheFocus();
};

void TestThemeContrast::initTestCase()
{
    QApplication::setStyle(u"Fusion"_s);
    setTimeSeparator(u':');
}

void TestThemeContrast::cleanup()
{
    QApplication::setPalette(lightPalette());
}

void TestThemeContrast::contrastRatioByTheFormula_data()
{
    QTest::addColumn<QColor>("a");
    QTest::addColumn<QColor>("b");
    QTest::addColumn<double>("ratio");
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("white on black") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
    QTest::newRow("same colour") << QColor(0x7D, 0xA2, 0xCE) << QColor(0x7D, 0xA2, 0xCE) << 1.0;
    // The darkest grey that still reads on white, and the next lighter one.
    QTest::newRow("#767676 on white") << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.542;
    QTest::newRow("#777777 on white") << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.478;
    // Green weighs most: the channels are not equal.
    QTest::newRow("pure green on black") << QColor(0, 255, 0) << QColor(Qt::black) << 15.3;
    QTest::newRow("pure blue on black") << QColor(0, 0, 255) << QColor(Qt::black) << 2.444;
    // The linear part of the sRGB curve (channel 10 of 255 is below 0.04045).
    QTest::newRow("near black on black") << QColor(10, 10, 10) << QColor(Qt::black) << 1.0607;
}

void TestThemeContrast::contrastRatioByTheFormula()
{
    QFETCH(QColor, a);
    QFETCH(QColor, b);
    QFETCH(double, ratio);
    QVERIFY2(std::abs(contrastRatio(a, b) - ratio) < 0.005,
             qPrintable(u"%1 instead of %2"_s.arg(contrastRatio(a, b)).arg(ratio)));
}

void TestThemeContrast::lookHandedOut_data()
{
    QTest::addColumn<QString>("palette");
    QTest::addColumn<bool>("flat");
    QTest::addColumn<bool>("standardNormal");
    QTest::addColumn<bool>("standardSelectedAndHot");
    QTest::addColumn<bool>("standardFace");
    QTest::addColumn<bool>("paintedMenus");
    // Flat normal rows are in the palette's own list colour, readable with its text anywhere.
    for (const bool flat : {false, true}) {
        const char *look = flat ? "flat" : "shaded";
        QTest::addRow("light, %s", look) << u"light"_s << flat << false << false << false << true;
        QTest::addRow("dark, %s", look) << u"dark"_s << flat << !flat << true << true << false;
        QTest::addRow("high contrast black, %s", look)
            << u"high contrast black"_s << flat << !flat << true << true << false;
        QTest::addRow("high contrast white, %s", look)
            << u"high contrast white"_s << flat << false << false << false << true;
        // Dark text on the light lists keeps the painted rows; the light window text does not
        // read on the floating window's light face.
        QTest::addRow("mixed, %s", look) << u"mixed"_s << flat << false << false << true << false;
    }
}

void TestThemeContrast::lookHandedOut()
{
    QFETCH(QString, palette);
    QFETCH(bool, flat);
    QFETCH(bool, standardNormal);
    QFETCH(bool, standardSelectedAndHot);
    QFETCH(bool, standardFace);
    QFETCH(bool, paintedMenus);

    const QPalette pal = paletteNamed(palette);
    const OrvantaTheme theme = makeOrvantaTheme(flat, pal.color(QPalette::Base));
    const OrvantaLook look = resolveOrvantaLook(theme, pal);
    const std::pair<const char *, const OrvantaLookState *> states[] = {
        {"normal", &look.normal}, {"selected", &look.selected}, {"hot", &look.hot},
        {"face", &look.face},     {"pressed face", &look.pressedFace}};
    for (const auto &[name, state] : states) {
        const double text = gradientContrast(state->text, state->gradientTop, state->gradientBottom);
        const double gray = gradientContrast(state->grayText, state->gradientTop, state->gradientBottom);
        QVERIFY2(text >= MinimumTextContrast, qPrintable(u"%1 text: %2"_s.arg(QLatin1StringView(name)).arg(text)));
        QVERIFY2(gray >= MinimumTextContrast, qPrintable(u"%1 grey text: %2"_s.arg(QLatin1StringView(name)).arg(gray)));
        // The margin around the gradient belongs to the same look: no white frame in a dark one.
        QVERIFY2(gradientContrast(state->text, state->margin, state->margin) >= MinimumTextContrast,
                 qPrintable(u"%1 margin %2"_s.arg(QLatin1StringView(name), state->margin.name())));
    }
    QCOMPARE(look.normal.standard, standardNormal);
    QCOMPARE(look.selected.standard, standardSelectedAndHot);
    QCOMPARE(look.hot.standard, standardSelectedAndHot);
    QCOMPARE(look.face.standard, standardFace);
    QCOMPARE(look.pressedFace.standard, standardFace);
    QCOMPARE(paintedMenusReadable(pal), paintedMenus);
}

void TestThemeContrast::lightLookKeepsThePaintedColours()
{
    const QPalette pal = lightPalette();
    for (const bool flat : {false, true}) {
        const OrvantaTheme theme = makeOrvantaTheme(flat, pal.color(QPalette::Base));
        const OrvantaLook look = resolveOrvantaLook(theme, pal);
        QCOMPARE(look.normal.gradientTop, theme.normal.gradientTop);
        QCOMPARE(look.normal.gradientBottom, theme.normal.gradientBottom);
        QCOMPARE(look.selected.gradientTop, theme.selected.gradientTop);
        QCOMPARE(look.hot.gradientBottom, theme.hot.gradientBottom);
        QCOMPARE(look.face.gradientTop, theme.hot.gradientTop);
        QCOMPARE(look.pressedFace.gradientBottom, theme.selected.gradientBottom);
        QCOMPARE(look.normal.margin, QColor(Qt::white));
        QCOMPARE(look.selected.margin, QColor(0xEB, 0xF4, 0xFD));
        QCOMPARE(look.normal.text, pal.color(QPalette::Text));
        QCOMPARE(look.face.text, pal.color(QPalette::WindowText));
        QCOMPARE(look.selected.line, theme.selected.line);
    }
}

void TestThemeContrast::renderedTextReads_data()
{
    QTest::addColumn<QString>("palette");
    QTest::addColumn<int>("pair");
    QTest::addColumn<bool>("flat");
    const Pair pairs[] = {Pair::NormalRowLabel, Pair::NormalRowTimes, Pair::SelectedRowLabel,
                          Pair::SelectedRowTimes, Pair::HotRowLabel, Pair::HotRowTimes,
                          Pair::TimeDigits, Pair::LapTimeDigits, Pair::FloatingDigits,
                          Pair::PressedFloatingDigits, Pair::ToolBarCaption};
    // The rows in both row palettes; the windows choose theirs as the program does (flat here).
    for (const QString &palette : paletteNames()) {
        for (const Pair pair : pairs) {
            QTest::addRow("%s: %s", qPrintable(palette), pairName(pair)) << palette << int(pair) << false;
            if (int(pair) <= int(Pair::HotRowTimes))
                QTest::addRow("%s: flat %s", qPrintable(palette), pairName(pair)) << palette << int(pair) << true;
        }
    }
}

void TestThemeContrast::renderedTextReads()
{
    QFETCH(QString, palette);
    QFETCH(int, pair);
    QFETCH(bool, flat);

    QApplication::setPalette(paletteNamed(palette));
    const OrvantaTheme theme = makeOrvantaTheme(flat);
    double contrast = 0;
    const Pair which = Pair(pair);
    switch (which) {
    case Pair::NormalRowLabel:
    case Pair::NormalRowTimes:
    case Pair::SelectedRowLabel:
    case Pair::SelectedRowTimes:
    case Pair::HotRowLabel:
    case Pair::HotRowTimes:
        contrast = rowContrast(which, theme);
        break;
    case Pair::TimeDigits:
    case Pair::LapTimeDigits:
    case Pair::ToolBarCaption: {
        MainWindowFixture fx;
        MainWindow *f = fx.start();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        if (which == Pair::ToolBarCaption) {
            auto *bar = part<QToolBar>(f, "tbrMain");
            auto *copy = part<QToolButton>(f, "tbCopy");
            QCOMPARE(copy->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
            const QImage image = bar->grab().toImage();
            const QRect button = copy->geometry();
            // The caption right of the icon; the tool bar's own fill in the button's last columns.
            const QRect caption(button.left() + 22, button.top() + 2, button.width() - 26, button.height() - 4);
            contrast = inkContrast(image, caption, button.right() - 1);
        } else {
            auto *label = part<TimeLabel>(f, which == Pair::TimeDigits ? "lblTime" : "lblTimeLap");
            contrast = labelContrast(label, label->grab().toImage(), label->rect());
        }
        break;
    }
    case Pair::FloatingDigits:
    case Pair::PressedFloatingDigits: {
        MainWindowFixture fx;
        MainWindow *f = fx.start();
        FloatingWindow *floating = floatingOf(f);
        QVERIFY(floating);
        floating->show();
        QVERIFY(QTest::qWaitForWindowExposed(floating));
        const QPoint inside(8, 8);
        if (which == Pair::PressedFloatingDigits) {
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(inside), QPointF(floating->mapToGlobal(inside)),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(floating, &press);
        }
        auto *label = part<TimeLabel>(floating, "lblTime");
        const QImage image = floating->grab().toImage();
        contrast = labelContrast(label, image, label->geometry());
        if (which == Pair::PressedFloatingDigits) {
            // The pressed face is the selected colours, not the face at rest.
            const QColor rest = resolveOrvantaLook(fx.theme, floating->palette()).face.gradientTop;
            QVERIFY(image.pixelColor(label->geometry().topLeft() + QPoint(1, 1)) != rest);
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(inside), QPointF(floating->mapToGlobal(inside)),
                                Qt::RightButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(floating, &release);
        }
        break;
    }
    }
    QVERIFY2(contrast >= MinimumTextContrast, qPrintable(u"contrast %1"_s.arg(contrast, 0, 'f', 2)));
}

void TestThemeContrast::lookFollowsThePaletteChange()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    QVERIFY(QTest::qWaitForWindowExposed(f));
    auto *bar = part<QToolBar>(f, "tbrMain");
    QVERIFY(!bar->styleSheet().isEmpty());
    QVERIFY(bar->styleSheet() != standardToolBarStyleSheet());
    QVERIFY(!f->menuBar()->styleSheet().isEmpty());
    // The floating window's digits lie on its light face.
    auto *digits = part<TimeLabel>(floatingOf(f), "lblTime");
    auto faceIsLight = [digits] { return relativeLuminance(digits->palette().color(QPalette::Window)) > 0.5; };
    QVERIFY(faceIsLight());

    // A dark palette: the desktop's own menus and tool bar, the floating window's face dark
    // behind light digits.
    QApplication::setPalette(darkPalette());
    QTRY_COMPARE(bar->styleSheet(), standardToolBarStyleSheet());
    QVERIFY(f->menuBar()->styleSheet().isEmpty());
    QTRY_VERIFY(!faceIsLight());
    QCOMPARE(digits->palette().color(QPalette::WindowText), QColor(Qt::white));
    // Back to a light one: the painted look returns, as nothing about the scheme forbids it.
    QApplication::setPalette(lightPalette());
    QTRY_VERIFY(bar->styleSheet() != standardToolBarStyleSheet());
    QVERIFY(!bar->styleSheet().isEmpty());
    QVERIFY(!f->menuBar()->styleSheet().isEmpty());
    QTRY_VERIFY(faceIsLight());
}

// The Start/Stop caption keeps its green and red on a light face, and reads on a dark one, in
// both states and after the palette changes under a running window.
void TestThemeContrast::startCaptionReads()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    QVERIFY(QTest::qWaitForWindowExposed(f));
    auto *button = part<QPushButton>(f, "btnStart");
    auto caption = [button] { return button->palette().color(QPalette::ButtonText); };
    auto contrast = [button, &caption] { return contrastRatio(caption(), button->palette().color(QPalette::Button)); };
    QCOMPARE(caption(), QColor(0x00, 0x80, 0x00));
    f->session()->start();
    QCOMPARE(caption(), QColor(0xFF, 0x00, 0x00));

    QApplication::setPalette(darkPalette());
    QTRY_VERIFY2(contrast() >= MinimumTextContrast, qPrintable(QString::number(contrast())));
    QVERIFY(caption().red() > caption().green()); // still a red
    f->session()->stop();
    QVERIFY2(contrast() >= MinimumTextContrast, qPrintable(QString::number(contrast())));
    QVERIFY(caption().green() > caption().red()); // still a green

    QApplication::setPalette(lightPalette());
    QTRY_COMPARE(caption(), QColor(0x00, 0x80, 0x00));
}

// The monochrome icons (full screen, the lap's flag) stand out from what they are drawn on: the
// tool bar and the floating window, read in the rendered pixels against the background beside the
// icon in each pixel row. Of the flag, the pole is measured: its white cloth shows on anything dark;
// the close cross of the full-screen floating window is one icon for every palette.
void TestThemeContrast::renderedIconsStandOut_data()
{
    QTest::addColumn<QString>("palette");
    QTest::addColumn<QString>("where");
    for (const QString &palette : paletteNames()) {
        for (const char *where : {"tool bar full screen", "floating full screen", "floating lap flag", "floating close"})
            QTest::addRow("%s: %s", qPrintable(palette), where) << palette << QString::fromLatin1(where);
    }
}

void TestThemeContrast::renderedIconsStandOut()
{
    QFETCH(QString, palette);
    QFETCH(QString, where);
    QApplication::setPalette(paletteNamed(palette));
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    QVERIFY(QTest::qWaitForWindowExposed(f));
    QWidget *surface = nullptr;
    QToolButton *button = nullptr;
    if (where == u"tool bar full screen") {
        surface = part<QToolBar>(f, "tbrMain");
        button = part<QToolButton>(f, "tbFullscreen");
    } else {
        FloatingWindow *floating = floatingOf(f);
        floating->show();
        QVERIFY(QTest::qWaitForWindowExposed(floating));
        surface = floating;
        if (where == u"floating lap flag") {
            f->session()->start(); // the second button stands for Lap while running
            button = part<QToolButton>(floating, "btnReset");
            QCOMPARE(button->icon().cacheKey(), part<QAction>(f, "actLap")->icon().cacheKey());
        } else if (where == u"floating close") {
            floating->setFullScreen(true); // the close button shows in full screen only
            button = part<QToolButton>(floating, "btnClose");
        } else {
            button = part<QToolButton>(floating, "btnFullscreen");
        }
    }
    QVERIFY(button->isVisible());
    const QImage image = surface->grab().toImage();
    const QPoint topLeft = button->mapTo(surface, QPoint(0, 0));
    const QSize icon = button->iconSize();
    QRect area(topLeft + QPoint((button->width() - icon.width()) / 2, (button->height() - icon.height()) / 2), icon);
    if (where == u"floating lap flag")
        area = QRect(area.left() + 1, area.top() + 2, 3, icon.height() - 4); // the pole
    const double contrast = inkContrast(image, area, topLeft.x() + 1);
    QVERIFY2(contrast >= MinimumIconContrast,
             qPrintable(u"contrast %1 against %2"_s.arg(contrast, 0, 'f', 2)
                            .arg(image.pixelColor(topLeft + QPoint(1, button->height() / 2)).name())));
}

// A tool button that has the keyboard focus looks different from the same button without it, in
// the painted look and in the desktop's own, and the focus mark is not the hover look.
void TestThemeContrast::toolButtonShowsTheFocus_data()
{
    QTest::addColumn<QString>("palette");
    for (const QString &palette : paletteNames())
        QTest::newRow(qPrintable(palette)) << palette;
}

void TestThemeContrast::toolButtonShowsTheFocus()
{
    QFETCH(QString, palette);
    QApplication::setPalette(paletteNamed(palette));
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    QVERIFY(QTest::qWaitForWindowExposed(f));
    f->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f));
    // The window opens with the focus on Start/Stop, not on the tool bar.
    QCOMPARE(QApplication::focusWidget(), part<QPushButton>(f, "btnStart"));
    auto *bar = part<QToolBar>(f, "tbrMain");
    for (const char *name : {"tbCopy", "tbFullscreen"}) {
        auto *button = part<QToolButton>(f, name);
        QVERIFY(button->focusPolicy() & Qt::TabFocus);
        const QRect rect = button->geometry();
        const QImage without = bar->grab(rect).toImage();
        button->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(button->hasFocus());
        const QImage with = bar->grab(rect).toImage();
        int changed = 0;
        double strongest = 1.0;
        for (int y = 0; y < with.height(); ++y) {
            for (int x = 0; x < with.width(); ++x) {
                if (with.pixel(x, y) != without.pixel(x, y)) {
                    ++changed;
                    strongest = std::max(strongest, contrastRatio(with.pixelColor(x, y), without.pixelColor(x, y)));
                }
            }
        }
        // At least a frame's worth of pixels, in a mark one can make out against the button.
        QVERIFY2(changed >= rect.width() + rect.height(), qPrintable(u"%1: %2 pixels changed"_s.arg(QLatin1StringView(name)).arg(changed)));
        QVERIFY2(strongest >= MinimumIconContrast, qPrintable(u"%1: contrast %2"_s.arg(QLatin1StringView(name)).arg(strongest)));
        part<QPushButton>(f, "btnStart")->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(!button->hasFocus());
        QCOMPARE(bar->grab(rect).toImage(), without);
    }
}

QTEST_MAIN(TestThemeContrast)
#include "tst_theme_contrast.moc"

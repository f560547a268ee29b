// The main window with laps and the floating window under a dark Fusion palette (and a
// high-contrast and a mixed one) on a real X server: the pictures are kept for a person to look
// at, and the rendered lap rows and digits must read.

#include "ThemePalettes.h"

#include "../gui/MainWindowFixture.h"

#include "stopwatch/StopwatchSession.h"
#include "ui/floating/Floating.h"
#include "ui/main/LapListView.h"
#include "ui/widgets/TimeLabel.h"

#include <QDir>
#include <QScreen>
#include <QToolBar>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace themetest;

namespace {

// What the X server shows of a window's client area.
QImage shotOf(QWidget *window)
{
    QScreen *screen = window->screen();
    return screen ? screen->grabWindow(window->winId()).toImage() : QImage();
}

// The weakest of the strongest text contrasts in the visible lap rows of shot: for each row, its
// label and its two times against the row's fill left of the texts.
double weakestRowText(const QImage &shot, QWidget *window, LapListView *list)
{
    double weakest = 21;
    const QPoint origin = list->viewport()->mapTo(window, QPoint(0, 0));
    for (int row = list->topIndex(); row < list->count(); ++row) {
        const QRect rowRect = list->itemRect(row).translated(origin);
        if (rowRect.bottom() >= origin.y() + list->viewport()->height())
            break;
        const std::array<QRect, 3> texts = LapListView::textRects(rowRect.size(), list->scale());
        for (const QRect &text : texts) {
            QRect area = text.translated(rowRect.topLeft());
            area.setRight(std::min(area.right(), rowRect.left() + 400));
            weakest = std::min(weakest, inkContrast(shot, area, rowRect.left() + 5));
        }
    }
    return weakest;
}

} // namespace

class TestThemeScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void mainAndFloatingWindows_data();
    void mainAndFloatingWindows();
};

void TestThemeScreens::initTestCase()
{
    if (QGuiApplication::platformName() != u"xcb")
        QSKIP("needs an X server (DISPLAY) with a window manager");
    QApplication::setStyle(u"Fusion"_s);
    QVERIFY(QDir().mkpath(QStringLiteral(LAPSMITH_THEME_SHOTS)));
}

void TestThemeScreens::cleanup()
{
    QApplication::setPalette(lightPalette());
}

void TestThemeScreens::mainAndFloatingWindows_data()
{
    QTest::addColumn<QString>("palette");
    QTest::addColumn<QString>("file");
    QTest::newRow("dark") << u"dark"_s << u"dark"_s;
    QTest::newRow("high contrast black") << u"high contrast black"_s << u"high-contrast"_s;
    QTest::newRow("mixed") << u"mixed"_s << u"mixed"_s;
}

void TestThemeScreens::mainAndFloatingWindows()
{
    QFETCH(QString, palette);
    QFETCH(QString, file);
    QApplication::setPalette(paletteNamed(palette));
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    QVERIFY(QTest::qWaitForWindowExposed(f));
    StopwatchSession *session = f->session();
    session->start();
    for (const double seconds : {12.34, 8.5, 61.25, 4.0, 30.75}) {
        fx.clock.advanceMSecs(seconds * 1000);
        session->lap();
    }
    auto *list = part<LapListView>(f, "lbAlarmView");
    QTRY_COMPARE(list->count(), 5);
    list->setItemIndex(1);

    // The window manager has mapped the window and the program painted the rows: the shot shows
    // the bottom line of the first row.
    QImage shot;
    const QPoint rowsOrigin = list->viewport()->mapTo(f, QPoint(0, 0));
    const QPoint firstRowLine = rowsOrigin + QPoint(5, list->itemHeight() - 1);
    QTRY_VERIFY_WITH_TIMEOUT((shot = shotOf(f), !shot.isNull()
                              && shot.pixelColor(firstRowLine) == fx.theme.normal.line),
                             20000);
    const QString mainShot = QStringLiteral(LAPSMITH_THEME_SHOTS "/main-") + file + u".png"_s;
    QVERIFY(shot.save(mainShot));
    qInfo("main window: %s", qPrintable(mainShot));
    const double rows = weakestRowText(shot, f, list);
    QVERIFY2(rows >= MinimumTextContrast, qPrintable(u"lap rows: contrast %1"_s.arg(rows, 0, 'f', 2)));
    auto *digits = part<TimeLabel>(f, "lblTime");
    const QRect digitsRect(digits->mapTo(f, QPoint(0, 0)), digits->size());
    const double time = inkContrast(shot, digitsRect, shot.pixelColor(digitsRect.topLeft() + QPoint(1, 1)));
    QVERIFY2(time >= MinimumTextContrast, qPrintable(u"time digits: contrast %1"_s.arg(time, 0, 'f', 2)));

    FloatingWindow *floating = floatingOf(f);
    floating->show();
    QVERIFY(QTest::qWaitForWindowExposed(floating));
    auto *faceDigits = part<TimeLabel>(floating, "lblTime");
    QImage face;
    // Painted: the digits' fill is on the screen.
    QTRY_VERIFY_WITH_TIMEOUT((face = shotOf(floating), !face.isNull()
                              && face.pixelColor(faceDigits->geometry().topLeft() + QPoint(1, 1))
                                     == faceDigits->palette().color(QPalette::Window)),
                             20000);
    const QString floatingShot = QStringLiteral(LAPSMITH_THEME_SHOTS "/floating-") + file + u".png"_s;
    QVERIFY(face.save(floatingShot));
    qInfo("floating window: %s", qPrintable(floatingShot));
    const QRect faceRect = faceDigits->geometry();
    const double faceContrast = inkContrast(face, faceRect, face.pixelColor(faceRect.topLeft() + QPoint(1, 1)));
    QVERIFY2(faceContrast >= MinimumTextContrast,
             qPrintable(u"floating digits: contrast %1"_s.arg(faceContrast, 0, 'f', 2)));
}

QTEST_MAIN(TestThemeScreens)
#include "tst_theme_screens.moc"

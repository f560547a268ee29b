// The message bar on the screen under a light and a dark Fusion palette: pictures are kept in
// build/tests/theme/screens/, and the text must read on the bar as the X server shows it.

#include "tests/gui/MainWindowFixture.h"
#include "tests/theme/ThemePalettes.h"

#include "ui/floating/Floating.h"
#include "ui/main/MessageBar.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScreen>

using namespace Qt::StringLiterals;
using namespace themetest;

// Puts the main window and the floating window on a real X screen while saving fails, and judges
// the message bar by the pixels grabbed back. Each data row names a palette, set before the
// windows are built. The fixture's store is then given a writer that always fails, the bar shows
// that error, and both windows are grabbed and saved as pictures. The message's contrast is
// measured in the grabbed image, while the floating window's mark is only asked whether it is
// visible.
class TestMessageBarScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void barOnTheScreen_data();
    void barOnTheScreen();
};

void TestMessageBarScreens::initTestCase()
{
    // A skip here in initTestCase skips the data rows too, so no picture is written on other
    // platforms.
    if (QGuiApplication::platformName() != u"xcb")
        QSKIP("needs an X server (DISPLAY) with a window manager");
    QApplication::setStyle(u"Fusion"_s);
    QVERIFY(QDir().mkpath(QStringLiteral(LAPSMITH_THEME_SHOTS)));
}

void TestMessageBarScreens::cleanup()
{
    QApplication::setPalette(lightPalette());
}

void TestMessageBarScreens::barOnTheScreen_data()
{
    QTest::addColumn<QString>("palette");
    QTest::newRow("light") << u"light"_s;
    QTest::newRow("dark") << u"dark"_s;
}

void TestMessageBarScreens::barOnTheScreen()
{
    QFETCH(QString, palette);
    QApplication::setPalette(paletteNamed(palette));
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    QVERIFY(QTest::qWaitForWindowExposed(f));
    auto *bar = part<MessageBar>(f, "barMessage");
    // The disk is full from here on: a later write that succeeded (the start's, the floating
    // window's place) would take the report away before the picture is taken.
    fx.store->waitForWrites();
    QCoreApplication::processEvents();
    const QString error = u"Cannot save \"/home/user/.config/Lapsmith/Data.ini\": No space left on device"_s;
    // The error text is captured by copy: fx is declared earlier and so outlives the local string.
    fx.store->setFileWriter([error](const QString &, const QByteArray &, QString *why) {
        *why = error;
        return false;
    });
    bar->showMessage(error, MessageBar::Topic::SaveFailure);
    FloatingWindow *floating = floatingOf(f);
    floating->show();
    QVERIFY(QTest::qWaitForWindowExposed(floating));

    const MessageBarColors colors = messageBarColors(bar->palette());
    auto *text = part<QLabel>(bar, "lblMessage");
    const QRect textRect(text->mapTo(f, QPoint(0, 0)), text->size());
    // A spot of bare face, 4 pixels above the bar's bottom edge: a bar 600 by 30 gives (300, 26),
    // then mapped to the window.
    const QPoint facePoint = bar->mapTo(f, QPoint(bar->width() / 2, bar->height() - 4));
    QImage shot;
    // Each try grabs afresh until the face colour has reached the screen; the null test comes
    // first so that no pixel is read from an empty image.
    QTRY_VERIFY_WITH_TIMEOUT((shot = f->screen()->grabWindow(f->winId()).toImage(),
                              !shot.isNull() && shot.pixelColor(facePoint) == colors.face),
                             20000);
    const QString file = QStringLiteral(LAPSMITH_THEME_SHOTS "/messagebar-") + palette + u".png"_s;
    QVERIFY(shot.save(file));
    qInfo("main window with the message bar: %s", qPrintable(file));
    const double contrast = inkContrast(shot, textRect, colors.face);
    QVERIFY2(contrast >= MinimumTextContrast, qPrintable(u"message text: contrast %1"_s.arg(contrast, 0, 'f', 2)));

    auto *mark = part<QLabel>(floating, "imgWarning");
    QVERIFY(mark->isVisible());
    QImage face;
    QTRY_VERIFY_WITH_TIMEOUT((face = floating->screen()->grabWindow(floating->winId()).toImage(), !face.isNull()),
                             20000);
    const QString floatingFile = QStringLiteral(LAPSMITH_THEME_SHOTS "/messagebar-floating-") + palette + u".png"_s;
    QVERIFY(face.save(floatingFile));
    qInfo("floating window with its mark: %s", qPrintable(floatingFile));
}

QTEST_MAIN(TestMessageBarScreens)
#include "tst_messagebar_screens.moc"

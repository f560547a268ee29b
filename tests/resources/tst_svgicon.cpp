// The program's icons drawn by its own SVG icon (svgFileIcon) look exactly as Qt's SVG icon engine
// draws them (QIcon(file), the engine the widgets used before), pixel for pixel, at every size,
// pixel ratio and mode; the monochrome images keep their light-ink variant on a dark palette.
#include "ui/widgets/AppActions.h"
#include "ui/widgets/CommandTable.h"
#include "ui/widgets/SvgIcon.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QStyle>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const char *const iconNames[] = {
    "img00", "img01", "img02", "img04", "img05", "img06", "img09", "img10", "img11", "img12",
    "img14", "img15", "img16", "img17", "img18", "img19", "grip", "close", "lapsmith",
    "img00-dark", "img18-dark",
};

QString iconPath(const QString &name)
{
    return u":/icons/%1.svg"_s.arg(name);
}

QImage pixelsOf(const QPixmap &pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The icon painted into a rectangle of an image of that pixel ratio, as a widget paints it.
QImage paintedAt(const QIcon &icon, const QSize &size, qreal ratio, QIcon::Mode mode)
{
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(&painter, QRect(QPoint(0, 0), size), Qt::AlignCenter, mode, QIcon::Off);
    painter.end();
    return image;
}

const QIcon::Mode modes[] = {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected};

} // namespace

class TestSvgIcon : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void drawnAsQtDrawsIt_data();
    void drawnAsQtDrawsIt();
    void monochromeImagesKeepTheirLightInk_data();
    void monochromeImagesKeepTheirLightInk();
    void missingFileIsANullIcon();
};

void TestSvgIcon::initTestCase()
{
    QApplication::setStyle(u"Fusion"_s);
    // The other modes are made by the style from the palette: one that is not the default shows
    // that the palette is taken.
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Disabled, QPalette::Window, QColor(0x30, 0x60, 0x90));
    palette.setColor(QPalette::Highlight, QColor(0xC0, 0x20, 0x20));
    QApplication::setPalette(palette);
}

void TestSvgIcon::drawnAsQtDrawsIt_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qreal>("ratio");
    const struct { int size; qreal ratio; } scales[] = {{16, 1.0}, {16, 2.0}, {22, 1.5}, {32, 1.0}, {64, 1.25}};
    for (const char *name : iconNames) {
        for (const auto &scale : scales)
            QTest::addRow("%s %d@%gx", name, scale.size, scale.ratio) << QString::fromLatin1(name) << QSize(scale.size, scale.size) << scale.ratio;
    }
    QTest::newRow("not square") << u"lapsmith"_s << QSize(40, 20) << 2.0;
}

void TestSvgIcon::drawnAsQtDrawsIt()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(qreal, ratio);
    const QIcon qt(iconPath(name)); // Qt's SVG icon engine, from its plugin
    const QIcon own = svgFileIcon(iconPath(name));
    QVERIFY(!qt.isNull());
    QVERIFY(!own.isNull());
    for (const QIcon::Mode mode : modes) {
        const QPixmap expected = qt.pixmap(size, ratio, mode);
        const QPixmap drawn = own.pixmap(size, ratio, mode);
        QVERIFY(!expected.isNull());
        QCOMPARE(drawn.size(), expected.size());
        QCOMPARE(drawn.devicePixelRatio(), expected.devicePixelRatio());
        QVERIFY2(pixelsOf(drawn) == pixelsOf(expected), qPrintable(u"mode %1"_s.arg(int(mode))));
        // Asked again: the kept pixmap is the same picture.
        QVERIFY(pixelsOf(own.pixmap(size, ratio, mode)) == pixelsOf(expected));
        QVERIFY2(paintedAt(own, size, ratio, mode) == paintedAt(qt, size, ratio, mode), qPrintable(u"painted, mode %1"_s.arg(int(mode))));
    }
    QCOMPARE(own.actualSize(size), qt.actualSize(size));
    QCOMPARE(own.availableSizes(), qt.availableSizes());
}

// The images drawn in the one dark ink (full screen, the lap's flag) are drawn from their "-dark"
// file while the palette's window colour is too dark for that ink; the others never change.
void TestSvgIcon::monochromeImagesKeepTheirLightInk_data()
{
    QTest::addColumn<int>("image");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("expectedFile");
    for (const bool dark : {false, true}) {
        QTest::addRow("full screen, %s", dark ? "dark" : "light") << 18 << dark << (dark ? u"img18-dark"_s : u"img18"_s);
        QTest::addRow("lap, %s", dark ? "dark" : "light") << 0 << dark << (dark ? u"img00-dark"_s : u"img00"_s);
        QTest::addRow("start, %s", dark ? "dark" : "light") << 10 << dark << u"img10"_s;
    }
}

void TestSvgIcon::monochromeImagesKeepTheirLightInk()
{
    QFETCH(int, image);
    QFETCH(bool, dark);
    QFETCH(QString, expectedFile);
    const QPalette before = QApplication::palette();
    QPalette palette = before;
    palette.setColor(QPalette::Window, dark ? QColor(0x20, 0x20, 0x20) : QColor(0xF0, 0xF0, 0xF0));
    QApplication::setPalette(palette);
    QCOMPARE(monochromeIconsNeedLightInk(palette), dark);
    const QIcon command = commandImage(image);
    const QIcon expected(iconPath(expectedFile));
    for (const qreal ratio : {1.0, 2.0}) {
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
            QVERIFY2(pixelsOf(command.pixmap(QSize(16, 16), ratio, mode)) == pixelsOf(expected.pixmap(QSize(16, 16), ratio, mode)),
                     qPrintable(u"ratio %1, mode %2"_s.arg(ratio).arg(int(mode))));
            QVERIFY(paintedAt(command, QSize(16, 16), ratio, mode) == paintedAt(expected, QSize(16, 16), ratio, mode));
        }
    }
    QApplication::setPalette(before);
}

void TestSvgIcon::missingFileIsANullIcon()
{
    const QIcon missing = svgFileIcon(u":/icons/none-such.svg"_s);
    QVERIFY(missing.isNull());
    QVERIFY(missing.pixmap(QSize(16, 16)).isNull());
}

QTEST_MAIN(TestSvgIcon)
#include "tst_svgicon.moc"

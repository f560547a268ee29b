/*
 * Checks the theme helpers by exact numbers and by painted pixels. Rounded integer scaling comes
 * first, because the expected gradient rows are worked out with it. The gradient and text tests
 * then paint into an in-memory image filled with a known background, end the painter and read
 * pixels both inside and outside the target area. The palette test compares the flat and shaded
 * variants built from one window colour. Each test builds its own data, so no state passes between
 * them.
 */
#include "ui/widgets/OrvantaTheme.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

#include <limits>

using namespace Qt::StringLiterals;

class TestLapViewTheme : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with its data slot by name, so renaming only one of the two leaves
    // QFETCH without its columns.
    void mulDivCases_data();
    void mulDivCases();
    void gradientShapes_data();
    void gradientShapes();
    void gradientBoxEdges();
    void paletteFlatAndShaded();
    void drawTextAmpersandAndClip();
};

void TestLapViewTheme::mulDivCases_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("expected");

    QTest::newRow("exact") << 6 << 4 << 3 << 8;
    QTest::newRow("rounds down") << 1 << 1 << 3 << 0;
    QTest::newRow("rounds up") << 2 << 1 << 3 << 1;
    QTest::newRow("half up") << 5 << 1 << 2 << 3;
    QTest::newRow("half of negative away from zero") << -5 << 1 << 2 << -3;
    // 5 / -2 = -2.5 goes to -3: a half rounds away from zero whichever operand carries the sign.
    QTest::newRow("negative divisor") << 5 << 1 << -2 << -3;
    QTest::newRow("both negative") << -5 << 1 << -2 << 3;
    QTest::newRow("negative -1.5") << -6 << 1 << 4 << -2;
    // -1 is an ordinary result here, yet the same value reports a zero divisor or an overflow
    // below, so a caller cannot tell them apart by the value alone.
    QTest::newRow("negative -1.25") << -5 << 1 << 4 << -1;
    // 13 * 41 = 533, and 533 / 200 = 2.665, which rounds to 3.
    QTest::newRow("knee of 13 grey levels") << 13 << 41 << 200 << 3;
    // The product 6000000000 exceeds 32 bits although the quotient fits an int, so the
    // multiplication has to be done in a wider type.
    QTest::newRow("64-bit product") << 2000000000 << 3 << 4 << 1500000000;
    QTest::newRow("zero divisor") << 7 << 3 << 0 << -1;
    QTest::newRow("zero divisor, zero product") << 0 << 0 << 0 << -1;
    QTest::newRow("result too large") << std::numeric_limits<int>::max() << 2 << 1 << -1;
}

void TestLapViewTheme::mulDivCases()
{
    QFETCH(int, a);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, expected);
    QCOMPARE(mulDiv(a, x, y), expected);
}

// Red alone is enough, since the gradient rows keep green and blue at 0.
static QList<int> redColumn(const QImage &image, int x)
{
    QList<int> values;
    for (int y = 0; y < image.height(); ++y)
        values << qRed(image.pixel(x, y));
    return values;
}

void TestLapViewTheme::gradientShapes_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<QColor>("top");
    QTest::addColumn<QColor>("bottom");
    QTest::addColumn<int>("knee");
    QTest::addColumn<QList<int>>("reds");   // of the rectangle's pixel rows

    // A one-pixel rectangle gets the knee colour: 200 - mulDiv(100, 41, 200) = 200 - 21.
    QTest::newRow("one pixel is the knee") << 1 << QColor(200, 0, 0) << QColor(100, 0, 0) << 41 << QList<int>{179};
    QTest::newRow("equal colours fill solid") << 3 << QColor(90, 0, 0) << QColor(90, 0, 0) << 41
                                              << QList<int>{90, 90, 90};
    QTest::newRow("empty draws nothing") << 0 << QColor(200, 0, 0) << QColor(100, 0, 0) << 41 << QList<int>{};
    // Half 2, knee 179; the first half heads for 200 - mulDiv(21, 4, 2) = 158 over three steps,
    // the second half ends at the bottom colour.
    QTest::newRow("four rows") << 4 << QColor(200, 0, 0) << QColor(100, 0, 0) << 41
                               << QList<int>{200, 186, 179, 100};
    // The knee is 0 + mulDiv(200, 41, 200) = 41. Each half is a single row showing the colour it
    // starts from, so the bottom colour 200 does not appear.
    QTest::newRow("rising") << 2 << QColor(0, 0, 0) << QColor(200, 0, 0) << 41 << QList<int>{0, 41};
    // A knee beyond the bottom colour: 100 + 200 = 300, of which the low 8 bits (44) remain.
    QTest::newRow("low 8 bits") << 1 << QColor(100, 0, 0) << QColor(200, 0, 0) << 400 << QList<int>{44};
}

void TestLapViewTheme::gradientShapes()
{
    QFETCH(int, height);
    QFETCH(QColor, top);
    QFETCH(QColor, bottom);
    QFETCH(int, knee);
    QFETCH(QList<int>, reds);

    QImage image(8, 40, QImage::Format_RGB32);
    // No expected row has red 1, so a row left unpainted cannot pass for a painted one.
    image.fill(QColor(1, 2, 3));
    {
        // The inner scope ends the painter before the image is read.
        QPainter painter(&image);
        // The rectangle covers columns 2 to 5: columns 3 and 5 are sampled inside it, 1 and 6 are
        // its neighbours. With height 0 the loop below expects the whole of column 3 untouched.
        fillGradient(painter, QRect(2, 5, 4, height), top, bottom, knee);
    }
    QCOMPARE(redColumn(image, 3).mid(5, height), reds);
    QCOMPARE(redColumn(image, 5).mid(5, height), reds);
    // Nothing outside the rectangle.
    for (int y = 0; y < image.height(); ++y) {
        if (y < 5 || y >= 5 + height)
            QCOMPARE(image.pixel(3, y), qRgb(1, 2, 3));
    }
    QCOMPARE(image.pixel(1, 5), qRgb(1, 2, 3));
    QCOMPARE(image.pixel(6, 5), qRgb(1, 2, 3));
}

void TestLapViewTheme::gradientBoxEdges()
{
    // Right and bottom edges lie outside the box.
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        // The arguments are left, top, right and bottom, so columns 2 to 6 and rows 3 to 7 are
        // filled. Equal colours keep the gradient out of this check.
        fillGradientBox(painter, 2, 3, 7, 8, QColor(255, 255, 255), QColor(255, 255, 255));
    }
    QCOMPARE(image.pixel(2, 3), qRgb(255, 255, 255));
    QCOMPARE(image.pixel(6, 7), qRgb(255, 255, 255));
    QCOMPARE(image.pixel(7, 7), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(6, 8), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(1, 3), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(2, 2), qRgb(0, 0, 0));
}

void TestLapViewTheme::paletteFlatAndShaded()
{
    // Three different channel values, so that a swapped channel would show in the flat comparison.
    const QColor window(0xFE, 0xFD, 0xFC);
    const OrvantaTheme shaded = makeOrvantaTheme(false, window);
    QCOMPARE(shaded.normal.gradientTop, QColor(0xF7, 0xF7, 0xF7));
    QCOMPARE(shaded.normal.gradientBottom, QColor(0xEA, 0xEA, 0xEA));
    QCOMPARE(shaded.selected.gradientBottom, QColor(0xC1, 0xDC, 0xFD));
    QCOMPARE(shaded.hot.gradientTop, QColor(0xEF, 0xF5, 0xFE));

    const OrvantaTheme flat = makeOrvantaTheme(true, window);
    QCOMPARE(flat.normal.gradientTop, window);
    QCOMPARE(flat.normal.gradientBottom, window);
    QCOMPARE(flat.selected.gradientTop, QColor(0xCC, 0xE8, 0xFF));
    QCOMPARE(flat.selected.gradientBottom, QColor(0xCC, 0xE8, 0xFF));
    QCOMPARE(flat.hot.gradientTop, QColor(0xE5, 0xF3, 0xFF));
    QCOMPARE(flat.hot.gradientBottom, QColor(0xE5, 0xF3, 0xFF));
    for (const OrvantaTheme *theme : {&shaded, &flat}) {
        QCOMPARE(theme->normal.line, QColor(0xB0, 0xB0, 0xB0));
        QCOMPARE(theme->selected.line, orvantaFrameColor());
        QCOMPARE(theme->hot.line, orvantaFrameColor());
        QCOMPARE(theme->fontFace, u"Tahoma"_s);
    }
}

// Counts pixels darker than mid-grey, so faint antialiased fringes are ignored. QRect's bottom()
// and right() are the last row and column inside, hence the inclusive loops; the area must lie
// within the image.
static int darkPixels(const QImage &image, const QRect &area)
{
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    }
    return dark;
}

void TestLapViewTheme::drawTextAmpersandAndClip()
{
    QImage image(200, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Covers columns 10 to 69. The last check looks at columns 70 to 148, the gap before the "&"
    // box at 150.
    const QRect textRect(10, 5, 60, 30);
    {
        QPainter painter(&image);
        QFont font(u"Tahoma"_s);
        // A size in pixels does not depend on the screen's resolution; twelve W at 20 pixels far
        // exceed the 60 available.
        font.setPixelSize(20);
        painter.setFont(font);
        painter.setPen(Qt::black);
        // A lone "&" would vanish as a mnemonic marker; here it is drawn.
        drawTextInRect(painter, QRect(150, 5, 40, 30), u"&"_s, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine);
        drawTextInRect(painter, textRect, u"WWWWWWWWWWWW"_s, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine);
    }
    QVERIFY(darkPixels(image, QRect(150, 5, 40, 30)) > 0);
    QVERIFY(darkPixels(image, textRect) > 0);
    // The long text is clipped at the rectangle's right edge.
    QCOMPARE(darkPixels(image, QRect(textRect.right() + 1, 0, 149 - textRect.right() - 1, 40)), 0);
}

QTEST_MAIN(TestLapViewTheme)
#include "tst_lapview_theme.moc"

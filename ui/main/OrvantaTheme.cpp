/*
 * Builds the gradient colours for the normal, selected and hot states and paints them. The flat
 * look has no painting code of its own: its gradients have equal ends, which fillGradient() turns
 * into a plain fill. The shared theme holds its defaults until fillOrvantaTheme() is called.
 */
#include "ui/main/OrvantaTheme.h"

#include "common/OrvantaLib.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include <array>
#include <limits>

OrvantaTheme orvantaTheme;

OrvantaTheme makeOrvantaTheme(bool flat, const QColor &windowColor)
{
    OrvantaTheme theme;
    if (flat) {
        theme.normal.gradientTop = theme.normal.gradientBottom = windowColor;
        theme.selected.gradientTop = theme.selected.gradientBottom = QColor(0xCC, 0xE8, 0xFF);
        theme.hot.gradientTop = theme.hot.gradientBottom = QColor(0xE5, 0xF3, 0xFF);
    }
    return theme;
}

// Takes the window colour from the palette as it is now; a later palette change needs a new theme.
OrvantaTheme makeOrvantaTheme(bool flat)
{
    return makeOrvantaTheme(flat, QGuiApplication::palette().color(QPalette::Active, QPalette::Base));
}

void fillOrvantaTheme()
{
    orvantaTheme = makeOrvantaTheme(isWin8OrLater());
}

// a * x / y rounded to nearest: 7 * 1 / 2 gives 4 and -7 * 1 / 2 gives -4. A zero divisor or a
// result outside int gives -1, which callers cannot tell from a real -1.
int mulDiv(int a, int x, int y)
{
    if (y == 0)
        return -1;
    // Two 32-bit factors always fit a 64-bit product.
    const qint64 product = qint64(a) * qint64(x);
    const bool negative = (product < 0) != (y < 0);
    const quint64 magnitude = product < 0 ? quint64(-product) : quint64(product);
    const quint64 divisor = y < 0 ? quint64(-qint64(y)) : quint64(y);
    // Nearest integer, a half going away from zero.
    quint64 quotient = magnitude / divisor;
    if ((magnitude % divisor) * 2 >= divisor)
        ++quotient;
    const qint64 result = negative ? -qint64(quotient) : qint64(quotient);
    if (result > std::numeric_limits<int>::max() || result < std::numeric_limits<int>::min())
        return -1;
    return int(result);
}

// Draws one-pixel rows in two linear parts that meet at the knee colour in the middle. knee counts
// in 200ths of the way from top to bottom, so 100 is the even mixture.
void fillGradient(QPainter &painter, const QRect &rect, const QColor &top, const QColor &bottom, int knee)
{
    // Alpha is dropped, so the fill is opaque.
    const QRgb topRgb = top.rgb() & RGB_MASK;
    const QRgb bottomRgb = bottom.rgb() & RGB_MASK;
    if (topRgb == bottomRgb) {
        if (!rect.isEmpty())
            painter.fillRect(rect, QColor::fromRgb(topRgb));
        return;
    }
    const int n = rect.height();
    // With a single row half is 0: mulDiv() answers -1 for the helper values, but the row takes
    // the knee value directly and the division by n - 1 is not reached.
    const int half = n / 2;
    if (n <= 0)
        return;

    // Per channel (red, green, blue): top, bottom, knee value, end of the first half, start of the second.
    std::array<int, 3> t{qRed(topRgb), qGreen(topRgb), qBlue(topRgb)};
    std::array<int, 3> b{qRed(bottomRgb), qGreen(bottomRgb), qBlue(bottomRgb)};
    std::array<int, 3> m{};
    std::array<int, 3> e{};
    std::array<int, 3> s2{};
    for (int c = 0; c < 3; ++c) {
        // Example for one channel: top 200, bottom 100, knee 50 and 10 rows give m = 175 and e =
        // 150, the value the first slope would reach if it ran over all rows. Row 4 is then 178
        // and row 5 is 175.
        m[c] = t[c] - mulDiv(t[c] - b[c], knee, 200);
        e[c] = t[c] - mulDiv(t[c] - m[c], n, half);
    }

    const int bottomEdge = rect.top() + n;   // outside the rectangle
    for (int i = 0; i < n && rect.top() + i < bottomEdge; ++i) {
        std::array<int, 3> v{};
        for (int c = 0; c < 3; ++c) {
            if (i < half) {
                v[c] = t[c] + mulDiv(i, e[c] - t[c], n - 1);
            } else if (i == half) {
                v[c] = m[c];
                // Set at the middle row, before the rows below use it. In the example it is 250,
                // so row 6 is 150 and the last row is exactly 100.
                s2[c] = b[c] + mulDiv(m[c] - b[c], n, half);
            } else {
                v[c] = s2[c] + mulDiv(i, b[c] - s2[c], n - 1);
            }
        }
        const QRect stripe(rect.left(), rect.top() + i, rect.width(), 1);
        if (!stripe.isEmpty())
            painter.fillRect(stripe, QColor(v[0] & 0xFF, v[1] & 0xFF, v[2] & 0xFF));
    }
}

// right and bottom lie outside the box: left 2 and right 5 paint 3 columns.
void fillGradientBox(QPainter &painter, int left, int top, int right, int bottom, const QColor &topColor,
                     const QColor &bottomColor)
{
    fillGradient(painter, QRect(left, top, right - left, bottom - top), topColor, bottomColor);
}

void drawTextInRect(QPainter &painter, const QRect &rect, const QString &text, int flags)
{
    // The painter's background mode decides: transparent unless the caller asked for opaque.
    painter.drawText(rect, flags, text);
}

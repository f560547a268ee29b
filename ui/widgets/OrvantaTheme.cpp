/*
 * Resolves a theme and a palette into colours on which text can be read, and paints the gradients.
 * Each state is judged by the lowest contrast found along its gradient: the painted colours stay
 * if the palette's text reads on them, otherwise a flat palette colour replaces them, and the
 * secondary text is adjusted last. The measurement and the painting place the gradient's knee by
 * the same formula, so a change to one belongs in the other. Resolved looks are held in a small
 * cache shared by all callers.
 */
#include "ui/widgets/OrvantaTheme.h"

#include "common/OrvantaLib.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>


namespace {

constexpr int DefaultKnee = 41;

// The painted fills under the gradients, seen in the rows' and the face's one-pixel margins.
const QColor RowMargin(0xFF, 0xFF, 0xFF);
const QColor SelectedRowMargin(0xEB, 0xF4, 0xFD);
const QColor FaceMargin(0xFF, 0xFF, 0xFF);

// Undoes the sRGB encoding of one channel, 0 to 255 becoming 0.0 to 1.0. The darkest values, up to
// 10 (10 / 255 = 0.039), take the linear part of the curve.
double channelLuminance(int value)
{
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

QColor mix(const QColor &from, const QColor &to, double amount)
{
    // Rounds to the nearest value: halfway from 255 to 0 is 127.5, which becomes 128. An amount of
    // 0 gives the first colour and 1 the second.
    auto channel = [amount](int a, int b) { return int(std::lround(a + (b - a) * amount)); };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()), channel(from.blue(), to.blue()),
                  channel(from.alpha(), to.alpha()));
}

// Black or white, whichever stands out more on the gradient: one of them always reaches 4.5.
QColor blackOrWhiteOn(const QColor &top, const QColor &bottom)
{
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return gradientContrast(black, top, bottom) >= gradientContrast(white, top, bottom) ? black : white;
}

// text as it is when it reads on the gradient, otherwise black or white.
QColor readableText(const QColor &text, const QColor &top, const QColor &bottom)
{
    return gradientContrast(text, top, bottom) >= MinimumTextContrast ? text : blackOrWhiteOn(top, bottom);
}

// A secondary text colour moved towards the (readable) main text colour until it reads too.
QColor readableGrayText(const QColor &gray, const QColor &text, const QColor &top, const QColor &bottom)
{
    // Starts with the gray unchanged and goes in tenths up to 0.9, so the colour moves no further
    // than it must. If none reads, the main text colour itself is the last resort, which is why
    // that one must be readable already.
    for (int step = 0; step < 10; ++step) {
        const QColor candidate = mix(gray, text, step / 10.0);
        if (gradientContrast(candidate, top, bottom) >= MinimumTextContrast)
            return candidate;
    }
    return text;
}

// The painted state when text reads on it, otherwise the flat standard colour with its text.
OrvantaLookState chooseState(const OrvantaThemeState &painted, const QColor &paintedMargin, const QColor &text,
                             const QColor &gray, const QColor &standardFill, const QColor &standardText)
{
    OrvantaLookState state;
    state.line = painted.line;
    if (gradientContrast(text, painted.gradientTop, painted.gradientBottom) >= MinimumTextContrast) {
        // The light margin goes with light rows; flat rows in a dark window colour keep their
        // own colour there instead of a white frame around each row.
        state.margin = gradientContrast(text, paintedMargin, paintedMargin) >= MinimumTextContrast
            ? paintedMargin
            : painted.gradientTop;
        state.gradientTop = painted.gradientTop;
        state.gradientBottom = painted.gradientBottom;
        state.text = text;
    } else {
        state.standard = true;
        // Margin and both gradient ends get one colour, so the row is painted flat and shows no
        // frame.
        state.margin = state.gradientTop = state.gradientBottom = standardFill;
        state.text = readableText(standardText, standardFill, standardFill);
    }
    // Must come after the branches, since it depends on the text and the gradient they settled on.
    state.grayText = readableGrayText(gray, state.text, state.gradientTop, state.gradientBottom);
    return state;
}

} // namespace

double relativeLuminance(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * channelLuminance(rgb.red()) + 0.7152 * channelLuminance(rgb.green())
         + 0.0722 * channelLuminance(rgb.blue());
}

double contrastRatio(const QColor &a, const QColor &b)
{
    // The order of the two colours does not matter. The result runs from 1 for equal luminance to
    // 1.05 / 0.05 = 21 for black and white.
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor compositeOver(const QColor &foreground, const QColor &background)
{
    // The background counts as opaque and its alpha is ignored. Black with alpha 128 over white
    // gives 255 * (1 - 128 / 255) = 127 per channel.
    const QColor fg = foreground.toRgb();
    const QColor bg = background.toRgb();
    const double a = fg.alphaF();
    auto channel = [a](int f, int b) { return int(std::lround(f * a + b * (1.0 - a))); };
    return QColor(channel(fg.red(), bg.red()), channel(fg.green(), bg.green()), channel(fg.blue(), bg.blue()));
}

double gradientContrast(const QColor &text, const QColor &top, const QColor &bottom)
{
    // The gradient runs in straight lines from the top colour to the knee colour and from there
    // to the bottom colour; luminance need not be monotonic along them, so both are sampled.
    const QColor t = top.toRgb();
    const QColor b = bottom.toRgb();
    // The knee lies 41/200 of the way down: from 255 to 0, mulDiv(255, 41, 200) is 52, so the knee
    // is 203.
    auto knee = [](int tv, int bv) { return tv - mulDiv(tv - bv, DefaultKnee, 200); };
    const QColor m(knee(t.red(), b.red()), knee(t.green(), b.green()), knee(t.blue(), b.blue()));
    constexpr int Steps = 16;
    double lowest = std::numeric_limits<double>::max();
    for (const auto &[from, to] : {std::pair{t, m}, std::pair{m, b}}) {
        for (int i = 0; i <= Steps; ++i) {
            const QColor background = mix(from, to, double(i) / Steps);
            // Translucent text looks different on each background, so it is blended anew for each
            // sample. With equal top and bottom all samples agree, and this is the plain contrast
            // on a flat colour.
            lowest = std::min(lowest, contrastRatio(compositeOver(text, background), background));
        }
    }
    return lowest;
}

QColor readableTextColor(const QColor &text, const QColor &background, const QColor &fallback)
{
    if (gradientContrast(text, background, background) >= MinimumTextContrast)
        return text;
    // The fallback is made readable first, because readableGrayText() ends with it when no mixture
    // will do.
    return readableGrayText(text, readableText(fallback, background, background), background, background);
}

OrvantaLook resolveOrvantaLook(const OrvantaTheme &theme, const QPalette &palette)
{
    // Reads the active colour group whatever the palette's current group is; orvantaLook() reads
    // the same group for its key.
    auto color = [&palette](QPalette::ColorRole role) { return palette.color(QPalette::Active, role); };
    const QColor text = color(QPalette::Text);
    const QColor gray = color(QPalette::PlaceholderText);
    const QColor highlight = color(QPalette::Highlight);
    const QColor highlightedText = color(QPalette::HighlightedText);
    const QColor windowText = color(QPalette::WindowText);

    OrvantaLook look;
    look.normal = chooseState(theme.normal, RowMargin, text, gray, color(QPalette::Base), text);
    look.hot = chooseState(theme.hot, RowMargin, text, gray, color(QPalette::AlternateBase), text);
    look.selected = chooseState(theme.selected, SelectedRowMargin, text, gray, highlight, highlightedText);
    look.face = chooseState(theme.hot, FaceMargin, windowText, windowText, color(QPalette::Window), windowText);
    look.pressedFace = chooseState(theme.selected, FaceMargin, windowText, windowText, highlight, highlightedText);
    return look;
}

OrvantaLook orvantaLook(const OrvantaTheme &theme, const QPalette &palette)
{
    // Keyed by every colour the look depends on: cheap to compare, never stale.
    using Key = std::array<QRgb, 17>;
    auto rgba = [&palette](QPalette::ColorRole role) { return palette.color(QPalette::Active, role).rgba(); };
    // Eight palette colours and nine of the theme. A colour that resolveOrvantaLook() newly reads
    // has to be added here and to the array's size, or looks resolved with its old value would
    // still be returned.
    const Key key{rgba(QPalette::Text), rgba(QPalette::PlaceholderText), rgba(QPalette::Base),
                  rgba(QPalette::AlternateBase), rgba(QPalette::Highlight), rgba(QPalette::HighlightedText),
                  rgba(QPalette::Window), rgba(QPalette::WindowText), theme.normal.gradientTop.rgba(),
                  theme.normal.gradientBottom.rgba(), theme.normal.line.rgba(),
                  theme.selected.gradientTop.rgba(), theme.selected.gradientBottom.rgba(),
                  theme.selected.line.rgba(), theme.hot.gradientTop.rgba(),
                  theme.hot.gradientBottom.rgba(), theme.hot.line.rgba()};
    struct Entry
    {
        Key key{};
        OrvantaLook look;
        bool used = false;
    };
    // Entries are replaced in turn: a fifth distinct key overwrites the first. The look is
    // returned from the entry found, without resolving it again.
    static std::array<Entry, 4> cache;
    static std::size_t next = 0;
    for (const Entry &entry : cache) {
        if (entry.used && entry.key == key)
            return entry.look;
    }
    Entry &entry = cache[next];
    next = (next + 1) % cache.size();
    entry = {key, resolveOrvantaLook(theme, palette), true};
    return entry.look;
}

OrvantaTheme makeOrvantaTheme(bool flat, const QColor &windowColor)
{
    OrvantaTheme theme;
    // Equal ends make each gradient a plain fill. The line colours, and everything when not flat,
    // keep the defaults of OrvantaTheme.
    if (flat) {
        theme.normal.gradientTop = theme.normal.gradientBottom = windowColor;
        theme.selected.gradientTop = theme.selected.gradientBottom = QColor(0xCC, 0xE8, 0xFF);
        theme.hot.gradientTop = theme.hot.gradientBottom = QColor(0xE5, 0xF3, 0xFF);
    }
    return theme;
}

OrvantaTheme makeOrvantaTheme(bool flat)
{
    return makeOrvantaTheme(flat, QGuiApplication::palette().color(QPalette::Active, QPalette::Base));
}

const OrvantaTheme &shadedOrvantaTheme()
{
    static const OrvantaTheme shaded;
    return shaded;
}

// Computes a * x / y with a 64-bit product, so the multiplication cannot overflow. A zero divisor
// or a result outside the int range gives -1, which a caller cannot tell from a true -1. Signs are
// taken off first so that halves round alike on both sides: mulDiv(-5, 1, 2) is -3, as mulDiv(5,
// 1, 2) is 3.
int mulDiv(int a, int x, int y)
{
    if (y == 0)
        return -1;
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

void fillGradient(QPainter &painter, const QRect &rect, const QColor &top, const QColor &bottom, int knee)
{
    // Alpha is masked off, so the fill is opaque whatever the colours carry.
    const QRgb topRgb = top.rgb() & RGB_MASK;
    const QRgb bottomRgb = bottom.rgb() & RGB_MASK;
    if (topRgb == bottomRgb) {
        if (!rect.isEmpty())
            painter.fillRect(rect, QColor::fromRgb(topRgb));
        return;
    }
    const int n = rect.height();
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
        m[c] = t[c] - mulDiv(t[c] - b[c], knee, 200);
        // The row formula divides by n - 1, the whole height, so the half's end value is stretched
        // to match. For 255 to 0 over 20 rows with knee 41, m is 203 and e is 255 - 104 = 151; row
        // 9 is then 206, and row 10 takes 203. With a single row half is 0 and mulDiv() gives -1,
        // but that row is the middle one and uses only m.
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
                // Set at the middle row and read by the rows below it, so the rows must run from
                // top to bottom. It is a stretched start value and may exceed 255: in the example
                // it is 406, row 11 comes to 171 and the last row lands exactly on 0.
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

void fillGradientBox(QPainter &painter, int left, int top, int right, int bottom, const QColor &topColor,
                     const QColor &bottomColor)
{
    // Right and bottom are exclusive: left 0 and right 10 cover the columns 0 to 9.
    fillGradient(painter, QRect(left, top, right - left, bottom - top), topColor, bottomColor);
}

void drawTextInRect(QPainter &painter, const QRect &rect, const QString &text, int flags)
{
    // The painter's background mode decides: transparent unless the caller asked for opaque.
    painter.drawText(rect, flags, text);
}

#pragma once

// The row palette shared by the lap list and the floating window, and the small painting
// helpers both of them use: the two-stage gradient and text drawn into a rectangle.

#include <QColor>
#include <QRect>
#include <QString>

class QPainter;
class QPalette;

// The colours of one row state: a vertical gradient and the colour of the row's lines.
struct OrvantaThemeState
{
    QColor gradientTop;
    QColor gradientBottom;
    QColor line;
};

// The row palette. The default values are the shaded (pre-Windows 8) look.
struct OrvantaTheme
{
    OrvantaThemeState normal{QColor(0xF7, 0xF7, 0xF7), QColor(0xEA, 0xEA, 0xEA), QColor(0xB0, 0xB0, 0xB0)};
    OrvantaThemeState selected{QColor(0xDD, 0xEC, 0xFD), QColor(0xC1, 0xDC, 0xFD), QColor(0x7D, 0xA2, 0xCE)};
    OrvantaThemeState hot{QColor(0xEF, 0xF5, 0xFE), QColor(0xE0, 0xEE, 0xFE), QColor(0x7D, 0xA2, 0xCE)};
    QString fontFace = QStringLiteral("Tahoma");
};

// The frame colour: the line colour of selected and hot rows, and the pen of the frames the
// main window draws around its panes and the lap list.
inline QColor orvantaFrameColor() { return QColor(0x7D, 0xA2, 0xCE); }

// The palette for flat rows (Windows 8 and later: normal rows in windowColor, selected #CCE8FF,
// hot #E5F3FF, no gradient) or shaded rows. The line colours and the font face are the same in both.
OrvantaTheme makeOrvantaTheme(bool flat, const QColor &windowColor);
// As above with the system window colour (the palette's base colour, the background of lists).
OrvantaTheme makeOrvantaTheme(bool flat);

// The colours one painted area is actually drawn in once the desktop's palette is taken into
// account. The painted colours stay where the palette's text reads on them; where it would not
// (a dark or high-contrast palette), the palette's own colours take their place.
struct OrvantaLookState
{
    QColor margin;          // the fill under the gradient, seen in its one-pixel margins
    QColor gradientTop;
    QColor gradientBottom;
    QColor line;
    QColor text;            // times and digits
    QColor grayText;        // secondary text: the lap labels
    bool standard = false;  // true: the palette's colours stand in for the painted ones
};

struct OrvantaLook
{
    // Lap rows: normal, selected and under the pointer.
    OrvantaLookState normal;
    OrvantaLookState selected;
    OrvantaLookState hot;
    // The floating window's face, and the face while the left button is held on it.
    OrvantaLookState face;
    OrvantaLookState pressedFace;
};

// The least contrast text keeps against what it is drawn on.
inline constexpr double MinimumTextContrast = 4.5;

// Relative luminance of a colour (sRGB curve, 0 for black, 1 for white); alpha is ignored.
double relativeLuminance(const QColor &color);
// Contrast ratio of two colours, (lighter + 0.05) / (darker + 0.05): from 1 (same) to 21.
double contrastRatio(const QColor &a, const QColor &b);
// The colour a translucent foreground shows as over an opaque background.
QColor compositeOver(const QColor &foreground, const QColor &background);
// The lowest contrast of text in the colour text (which may be translucent) anywhere on
// fillGradient's gradient from top to bottom.
double gradientContrast(const QColor &text, const QColor &top, const QColor &bottom);

// text where it reads on background; otherwise text moved towards fallback (or black or white,
// should fallback not read either) as far as needed to read.
QColor readableTextColor(const QColor &text, const QColor &background, const QColor &fallback);

// The colours of theme under palette: each text colour is checked against every background it is
// drawn on. Rows: the palette's Text and PlaceholderText on the row colours, or else Base,
// AlternateBase (hot) and Highlight with HighlightedText (selected). The floating window's face:
// WindowText on the hot colours (the selected ones while pressed), or else Window and Highlight
// with HighlightedText. A text colour that still does not reach MinimumTextContrast gives way to
// black or white; a secondary colour is moved towards its main text colour until it does.
OrvantaLook resolveOrvantaLook(const OrvantaTheme &theme, const QPalette &palette);
// resolveOrvantaLook(theme, palette), remembered for the last few themes and palettes (the
// user-interface thread paints with it on every row).
OrvantaLook orvantaLook(const OrvantaTheme &theme, const QPalette &palette);

// The shaded palette, which a view paints with until it is given the one the main window filled.
const OrvantaTheme &shadedOrvantaTheme();

// a * x / y computed in 64 bits and rounded to the nearest integer, halves away from zero.
// Returns -1 when y is 0 or the result does not fit an int, as the Windows call of that name does.
int mulDiv(int a, int x, int y);

// Fills rect with a vertical two-stage gradient, one pixel row per stripe: from top to the knee
// colour (knee / 200 of the way from top to bottom, 20.5 % for the default 41) over the upper half,
// then from the knee colour to bottom. A one-pixel rectangle gets the knee colour.
void fillGradient(QPainter &painter, const QRect &rect, const QColor &top, const QColor &bottom, int knee = 41);

// fillGradient with the default knee for the rectangle left, top, right, bottom, the right and
// bottom edges being outside it.
void fillGradientBox(QPainter &painter, int left, int top, int right, int bottom, const QColor &topColor,
                     const QColor &bottomColor);

// Draws text into rect with the painter's font and pen on a transparent background. flags are
// Qt alignment and text flags (Qt::AlignVCenter | Qt::TextSingleLine ...). Without
// Qt::TextShowMnemonic an "&" is drawn as it is; text is clipped to rect unless Qt::TextDontClip.
void drawTextInRect(QPainter &painter, const QRect &rect, const QString &text, int flags);

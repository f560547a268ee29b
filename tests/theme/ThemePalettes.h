#pragma once

// Desktop palettes the program must stay readable under, and the measure of rendered text.

#include "ui/widgets/OrvantaTheme.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QRect>
#include <QString>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>
#include <memory>

namespace themetest {

struct Roles
{
    QColor window, windowText, base, alternateBase, text, button, buttonText, highlight, highlightedText,
        placeholder;
};

inline QPalette makePalette(const Roles &r)
{
    QPalette p;
    p.setColor(QPalette::Window, r.window);
    p.setColor(QPalette::WindowText, r.windowText);
    p.setColor(QPalette::Base, r.base);
    p.setColor(QPalette::AlternateBase, r.alternateBase);
    p.setColor(QPalette::Text, r.text);
    p.setColor(QPalette::Button, r.button);
    p.setColor(QPalette::ButtonText, r.buttonText);
    p.setColor(QPalette::Highlight, r.highlight);
    p.setColor(QPalette::HighlightedText, r.highlightedText);
    p.setColor(QPalette::PlaceholderText, r.placeholder);
    p.setColor(QPalette::ToolTipBase, r.base);
    p.setColor(QPalette::ToolTipText, r.text);
    // Light and dark shades for the style's bevels, from the window colour.
    p.setColor(QPalette::Light, r.window.lighter(150));
    p.setColor(QPalette::Midlight, r.window.lighter(125));
    p.setColor(QPalette::Mid, r.window.darker(130));
    p.setColor(QPalette::Dark, r.window.darker(150));
    p.setColor(QPalette::Shadow, Qt::black);
    return p;
}

// Fusion's own light palette, as on a desktop without a theme.
inline QPalette lightPalette()
{
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    return fusion->standardPalette();
}

// The dark palette commonly given to Fusion; the placeholder text is the text at half strength.
inline QPalette darkPalette()
{
    return makePalette({QColor(0x35, 0x35, 0x35), Qt::white, QColor(0x2A, 0x2A, 0x2A), QColor(0x42, 0x42, 0x42),
                        Qt::white, QColor(0x35, 0x35, 0x35), Qt::white, QColor(0x2A, 0x82, 0xDA), Qt::black,
                        QColor(255, 255, 255, 128)});
}

// A high-contrast scheme: white on black, cyan selection, green grey text.
inline QPalette highContrastBlackPalette()
{
    return makePalette({Qt::black, Qt::white, Qt::black, Qt::black, Qt::white, Qt::black, Qt::white,
                        QColor(0x1A, 0xEB, 0xFF), Qt::black, QColor(0x3F, 0xF2, 0x3F)});
}

// A high-contrast scheme: black on white, purple selection, dark red grey text.
inline QPalette highContrastWhitePalette()
{
    return makePalette({Qt::white, Qt::black, Qt::white, Qt::white, Qt::black, Qt::white, Qt::black,
                        QColor(0x37, 0x00, 0x6E), Qt::white, QColor(0x60, 0x00, 0x00)});
}

// Dark window and buttons around light lists, as some desktop themes have it.
inline QPalette mixedPalette()
{
    return makePalette({QColor(0x2D, 0x2D, 0x30), QColor(0xF1, 0xF1, 0xF1), Qt::white, QColor(0xF3, 0xF3, 0xF3),
                        QColor(0x1E, 0x1E, 0x1E), QColor(0x3C, 0x3C, 0x3C), QColor(0xF1, 0xF1, 0xF1),
                        QColor(0x33, 0x99, 0xFF), Qt::white, QColor(0x76, 0x76, 0x76)});
}

inline QPalette paletteNamed(const QString &name)
{
    if (name == u"dark")
        return darkPalette();
    if (name == u"high contrast black")
        return highContrastBlackPalette();
    if (name == u"high contrast white")
        return highContrastWhitePalette();
    if (name == u"mixed")
        return mixedPalette();
    return lightPalette();
}

inline const QStringList &paletteNames()
{
    static const QStringList names{QStringLiteral("light"), QStringLiteral("dark"),
                                   QStringLiteral("high contrast black"), QStringLiteral("high contrast white"),
                                   QStringLiteral("mixed")};
    return names;
}

// The strongest contrast of any pixel in area against the background of its pixel row, read in
// the column backgroundX of the same image: the contrast of the ink of text drawn there (the
// antialiased edges are weaker). 1 where nothing is drawn.
inline double inkContrast(const QImage &image, const QRect &area, int backgroundX)
{
    double best = 1.0;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const QColor background = image.pixelColor(backgroundX, y);
        for (int x = inside.left(); x <= inside.right(); ++x)
            best = std::max(best, contrastRatio(image.pixelColor(x, y), background));
    }
    return best;
}

// As above against one background colour.
inline double inkContrast(const QImage &image, const QRect &area, const QColor &background)
{
    double best = 1.0;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            best = std::max(best, contrastRatio(image.pixelColor(x, y), background));
    }
    return best;
}

} // namespace themetest

#pragma once

#include <QColor>

class QPalette;

// The ink of the monochrome images (full screen, the lap's flag), and the least contrast an icon's
// ink needs against what it is drawn on, as for any graphic that must be made out (WCAG 2.1, 1.4.11).
inline const QColor MonochromeInk{0x37, 0x47, 0x4F};
inline constexpr double MinimumIconContrast = 3.0;

// True when the monochrome images would not stand out on the palette's window colour (a dark
// palette): they are drawn in their light variant then.
bool monochromeIconsNeedLightInk(const QPalette &palette);

// The caption of actAutostart before a language is applied: the program starts at log-in on every
// system, and only Windows calls that its start-up.
QString autostartDefaultCaption();

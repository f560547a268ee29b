/*
 * Measures whether monochrome icons stand out against a palette's window colour, and supplies the
 * autostart caption that fits the platform.
 */
#include "ui/widgets/AppActions.h"

#include "ui/widgets/OrvantaTheme.h"

#include <QPalette>

using namespace Qt::StringLiterals;

bool monochromeIconsNeedLightInk(const QPalette &palette)
{
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    return contrastRatio(MonochromeInk, window) < MinimumIconContrast;
}

QString autostartDefaultCaption()
{
#ifdef Q_OS_WIN
    return u"Run at Windows startup"_s;
#else
    return u"Run at log-in"_s;
#endif
}


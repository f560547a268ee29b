/*
 * Joins paths, hands out the compiled-in version strings and keeps two Windows version flags. The
 * flags read true until orvantaLibStartup() has run, so on Windows it must come before any code
 * that relies on them.
 */
#include "common/OrvantaLib.h"

#include <QOperatingSystemVersion>

namespace {

bool vistaOrLater = true;
bool win8OrLater = true;

} // namespace

QString joinPath(const QString &folder, const QString &name)
{
    // Only "/" counts as a separator; an empty folder gives "/" and the name.
    if (folder.endsWith(u'/'))
        return folder + name;
    return folder + u'/' + name;
}

QString fileVersionString()
{
    return QStringLiteral("4.0.0.0");
}

QString productVersionString()
{
    return QStringLiteral("4.0");
}

QString appVersion()
{
    return fileVersionString().left(5);
}

QString appProductVersion()
{
    return productVersionString();
}

bool isVistaOrLater()
{
    return vistaOrLater;
}

bool isWin8OrLater()
{
    return win8OrLater;
}

void orvantaLibStartup()
{
#ifdef Q_OS_WIN
    const QOperatingSystemVersion current = QOperatingSystemVersion::current();
    vistaOrLater = current >= QOperatingSystemVersion(QOperatingSystemVersion::Windows, 6, 0);
    win8OrLater = current >= QOperatingSystemVersion(QOperatingSystemVersion::Windows, 6, 2);
#else
    vistaOrLater = true;
    win8OrLater = true;
#endif
}

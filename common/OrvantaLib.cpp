#include "common/OrvantaLib.h"

#include <QOperatingSystemVersion>

namespace {

bool vistaOrLater = true;
bool win8OrLater = true;

} // namespace

QString JoinPath(const QString &folder, const QString &name)
{
    if (folder.endsWith(u'/'))
        return folder + name;
    return folder + u'/' + name;
}

QString FileVersionString()
{
    return QStringLiteral("4.0.0.0");
}

QString ProductVersionString()
{
    return QStringLiteral("4.0");
}

QString AppVersion()
{
    return FileVersionString().left(5);
}

QString AppProductVersion()
{
    return ProductVersionString();
}

bool IsVistaOrLater()
{
    return vistaOrLater;
}

bool IsWin8OrLater()
{
    return win8OrLater;
}

void OrvantaLibStartup()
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

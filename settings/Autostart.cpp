#include "settings/Autostart.h"

#include <QCoreApplication>
#include <QDir>

using namespace Qt::StringLiterals;

QString autostartCommand(const QString &programFilePath)
{
    return u'"' + QDir::toNativeSeparators(programFilePath) + u"\" -autorun"_s;
}

QString autostartCommand()
{
    return autostartCommand(QCoreApplication::applicationFilePath());
}

bool isAutostartRegistered()
{
    return isAutostartRegistered(QCoreApplication::applicationFilePath());
}

bool registerAutostart()
{
    return registerAutostart(QCoreApplication::applicationFilePath());
}

/*
 * Builds the quoted command line from a path, and forwards the calls without arguments to the
 * overloads taking native bytes, which each platform's own source defines.
 */
#include "settings/Autostart.h"

#include "common/ProgramFile.h"

#include <QFile>
#include <QDir>

using namespace Qt::StringLiterals;

QString autostartCommand(const QString &programFilePath)
{
    return u'"' + QDir::toNativeSeparators(programFilePath) + u"\" -autorun"_s;
}

QString autostartCommand()
{
    return autostartCommand(QFile::decodeName(programFileNativePath()));
}

bool isAutostartRegistered()
{
    return isAutostartRegistered(programFileNativePath());
}

bool registerAutostart()
{
    return registerAutostart(programFileNativePath());
}

#include "settings/Autostart.h"

#include <QFile>
#include <QSettings>

using namespace Qt::StringLiterals;

// The entry is one string value under the Run key; QSettings' native format on Windows is the
// registry, and it writes a QString as a registry string.

namespace {

QString runKey(const QString &root)
{
    return root + autostartKeyPath();
}

bool runsCommand(const QString &root, const QString &command)
{
    const QSettings run(runKey(root), QSettings::NativeFormat);
    const QVariant value = run.value(autostartEntryName());
    return run.status() == QSettings::NoError && value.typeId() == QMetaType::QString
        && value.toString() == command;
}

} // namespace

QString autostartKeyPath()
{
    return u"\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"_s;
}

QString autostartEntryName()
{
    return u"Lapsmith"_s;
}

bool registerAutostart(const QString &programFilePath)
{
    QSettings run(runKey(u"HKEY_CURRENT_USER"_s), QSettings::NativeFormat);
    run.setValue(autostartEntryName(), autostartCommand(programFilePath));
    run.sync();
    return run.status() == QSettings::NoError;
}

// Every user has the Run key; QSettings opens it (or would create it) for writing, so the one
// failure left to report is one of the registry's.
bool unregisterAutostart()
{
    QSettings run(runKey(u"HKEY_CURRENT_USER"_s), QSettings::NativeFormat);
    run.remove(autostartEntryName());
    run.sync();
    return run.status() == QSettings::NoError;
}

bool isAutostartRegistered(const QString &programFilePath)
{
    const QString command = autostartCommand(programFilePath);
    return runsCommand(u"HKEY_LOCAL_MACHINE"_s, command) || runsCommand(u"HKEY_CURRENT_USER"_s, command);
}

// A Windows path is always valid text: the bytes are only the path in another form.
bool registerAutostart(const QByteArray &nativeProgramPath)
{
    return registerAutostart(QFile::decodeName(nativeProgramPath));
}

bool isAutostartRegistered(const QByteArray &nativeProgramPath)
{
    return isAutostartRegistered(QFile::decodeName(nativeProgramPath));
}

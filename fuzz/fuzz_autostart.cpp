// Arbitrary bytes as the run-at-log-in desktop entry in the user's autostart folder, and as a
// program path that is written to it: reading never faults, an entry for another program never
// counts, and whatever path an entry can be written for reads back as registered, its Exec value
// giving exactly the path and "-autorun".

#include "settings/Autostart.h"
#include "settings/AutostartXdg.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

std::unique_ptr<QTemporaryDir> folder;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    folder = std::make_unique<QTemporaryDir>();
    check(folder->isValid());
    const QString user = folder->filePath(QStringLiteral("config"));
    const QString machine = folder->filePath(QStringLiteral("system"));
    check(QDir().mkpath(user + QStringLiteral("/autostart")) && QDir().mkpath(machine + QStringLiteral("/autostart")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(user));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(machine));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString entryPath = autostartKeyPath() + QLatin1Char('/') + autostartEntryName();

    // As an entry found there.
    {
        QFile file(entryPath);
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size());
    }
    const QString program = QStringLiteral("/opt/lapsmith/lapsmith");
    const bool registered = isAutostartRegistered(program);
    check(!registered || bytes.contains("Exec"));
    check(!isAutostartRegistered(QStringLiteral("/opt/other/lapsmith")) || !registered);
    const QString text = QString::fromUtf8(bytes);
    const std::optional<QStringList> arguments = parseExecValue(text);
    // What parses is written back the same way (each argument quoted) and reads back the same.
    if (arguments) {
        QString quoted;
        for (const QString &argument : *arguments) {
            if (!quoted.isEmpty())
                quoted += QLatin1Char(' ');
            const QString one = autostartExecValue(argument);
            if (one.isEmpty()) {
                quoted.clear();
                break;
            }
            quoted += one.chopped(QStringLiteral(" -autorun").size());
        }
        if (!quoted.isEmpty())
            check(parseExecValue(quoted) == arguments);
    }

    // As a program path in the file system's own bytes, valid text or not: the entry runs exactly
    // what it stands for, and counts as registered for that path alone.
    {
        const QByteArray native = '/' + bytes.left(300);
        const QStringList nativeArguments = autostartArguments(native);
        const QString nativeExec = autostartExecValue(nativeArguments);
        if (!nativeExec.isEmpty()) {
            check(parseExecValue(nativeExec) == nativeArguments);
            check(registerAutostart(native));
            check(isAutostartRegistered(native));
            check(!isAutostartRegistered(QByteArray(native + "x")));
        }
    }

    // As the program's path.
    const QString path = text.left(300);
    const QString exec = autostartExecValue(path);
    if (exec.isEmpty()) {
        check(autostartEntry(path).isEmpty());
        return 0;
    }
    check(parseExecValue(exec) == QStringList({path, QStringLiteral("-autorun")}));
    check(registerAutostart(path));
    check(isAutostartRegistered(path));
    check(unregisterAutostart() && !isAutostartRegistered(path));
    return 0;
}

#pragma once

// Run at log-in as an XDG desktop entry (the side of Autostart.h for systems other than Windows):
// the entry's Exec key holds autostartCommand. An entry that cannot be read, is larger than
// 64 KiB, is malformed or hidden (Hidden=true) counts as absent.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The machine-wide autostart folders: "autostart" in each absolute folder of $XDG_CONFIG_DIRS,
// or /etc/xdg/autostart when it names none.
QStringList autostartMachineFolders();

// autostartCommand as the value of an Exec key: '"', '`', '$' and '\' in the path take a
// backslash inside the quotation marks, '%' is doubled, and then backslashes, tabs, line feeds
// and carriage returns are escaped as every desktop entry string is. Empty when the path holds a
// character that no desktop entry can carry (another control character).
QString autostartExecValue(const QString &programFilePath);
// The same for any arguments: the first (the program) always in quotation marks, the others only
// where they need them.
QString autostartExecValue(const QStringList &arguments);

// What the entry runs for a program file named by the file system's own bytes: the path and
// "-autorun" when the name is valid text; otherwise /bin/sh, "-c" and a command that makes the
// name from octal escapes with printf and runs it with "-autorun", as no desktop entry, which is
// UTF-8 text, can hold such a name.
QStringList autostartArguments(const QByteArray &nativeProgramPath);

// The arguments an Exec value stands for, as a desktop environment reads it; nothing when it
// is malformed (an unknown escape, an open quotation mark, a reserved character outside
// quotation marks) or holds a field code such as %f.
std::optional<QStringList> parseExecValue(const QString &value);

// The whole desktop entry for programFilePath; empty when autostartExecValue is.
QByteArray autostartEntry(const QString &programFilePath);
QByteArray autostartEntry(const QStringList &arguments);

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Run at log-in: the desktop entry "Lapsmith.desktop" in the user's autostart folder, whose Exec
// key holds autostartCommand. An entry with the same name in a machine-wide autostart folder
// counts as registered too, but only the user's own entry is ever written or removed.

// The user's autostart folder: $XDG_CONFIG_HOME/autostart, or ~/.config/autostart when
// XDG_CONFIG_HOME is unset, empty or not an absolute path.
QString autostartKeyPath();

// The machine-wide autostart folders: "autostart" in each absolute folder of $XDG_CONFIG_DIRS,
// or /etc/xdg/autostart when it names none.
QStringList autostartMachineFolders();

// "Lapsmith.desktop"
QString autostartEntryName();

// The program file's full path in double quotation marks, then " -autorun".
QString autostartCommand(const QString &programFilePath);
QString autostartCommand(); // for this program file

// autostartCommand as the value of an Exec key: '"', '`', '$' and '\' in the path take a
// backslash inside the quotation marks, '%' is doubled, and then backslashes, tabs, line feeds
// and carriage returns are escaped as every desktop entry string is. Empty when the path holds a
// character that no desktop entry can carry (another control character).
QString autostartExecValue(const QString &programFilePath);

// The arguments an Exec value stands for, as a desktop environment reads it; nothing when it
// is malformed (an unknown escape, an open quotation mark, a reserved character outside
// quotation marks) or holds a field code such as %f.
std::optional<QStringList> parseExecValue(const QString &value);

// The whole desktop entry for programFilePath; empty when autostartExecValue is.
QByteArray autostartEntry(const QString &programFilePath);

// Writes the user's entry (creating the folder), replacing whatever entry of that name was there.
bool registerAutostart(const QString &programFilePath);
// Removes the user's entry; that there is none is no error, a missing autostart folder is.
bool unregisterAutostart();
// True when the user's or a machine-wide entry runs exactly autostartCommand(programFilePath):
// its Exec key gives the program's path and "-autorun", letter case included, and it is not
// hidden (Hidden=true). An entry that cannot be read, is larger than 64 KiB or malformed counts
// as absent.
bool isAutostartRegistered(const QString &programFilePath);

// The same for this program file, for the "Run at Windows startup" item of the main window.
bool isAutostartRegistered();
bool registerAutostart();

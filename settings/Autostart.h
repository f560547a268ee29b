#pragma once

#include <QByteArray>
#include <QString>

// Run at log-in. On Windows the entry is the string value "Lapsmith" under the current user's
// "Run" key of the registry (AutostartWindows.cpp); elsewhere it is the desktop entry
// "Lapsmith.desktop" in the user's XDG autostart folder (AutostartXdg.cpp, AutostartXdg.h). Either
// way the entry runs autostartCommand, an entry of the same name for the whole machine counts as
// registered too, and only the user's own entry is ever written or removed.

// Where the user's entry lives: the registry key "\SOFTWARE\Microsoft\Windows\CurrentVersion\Run"
// on Windows; elsewhere the user's autostart folder, $XDG_CONFIG_HOME/autostart, or
// ~/.config/autostart when XDG_CONFIG_HOME is unset, empty or not an absolute path.
QString autostartKeyPath();

// The entry's name: the registry value "Lapsmith", or the file "Lapsmith.desktop".
QString autostartEntryName();

// The program file's full path (with the system's own separators) in double quotation marks, then
// " -autorun".
QString autostartCommand(const QString &programFilePath);
QString autostartCommand(); // for this program file

// Writes the user's entry, replacing whatever entry of that name was there.
bool registerAutostart(const QString &programFilePath);
// Removes the user's entry; that there is none is no error, a missing key or folder is.
bool unregisterAutostart();
// True when the user's or the machine's entry runs exactly autostartCommand(programFilePath),
// letter case included.
bool isAutostartRegistered(const QString &programFilePath);

// The same for a program file named by the file system's own bytes (QFile::encodeName of its
// path), which need not be valid text: off Windows the entry then runs it through the shell.
bool registerAutostart(const QByteArray &nativeProgramPath);
bool isAutostartRegistered(const QByteArray &nativeProgramPath);

// The same for this program file (by its real path, programFileNativePath()), for the "Run at
// Windows startup" item of the main window.
bool isAutostartRegistered();
bool registerAutostart();

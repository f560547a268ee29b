#pragma once

#include <QByteArray>
#include <QString>

// The running program's own file, as the file system names it. Qt's applicationFilePath() is
// empty when the name is not valid text (a folder named in Latin-1 on a UTF-8 system); these work
// from the name's bytes.

// The program file's full real path in the file system's own bytes (what QFile::encodeName
// gives for a name that is valid text); empty when it cannot be found.
QByteArray programFileNativePath();

// The folder of the program file as a path the program can open. When the folder's name is not
// valid text, that is a path through a handle of the folder held open for the whole run
// (/proc/self/fd/N on Linux), which leads every open, rename and lock to that same folder. Empty
// when it cannot be found; never the root folder in its place. displayName, when given, receives
// the folder's name as people read it (with replacement characters for the bytes that are not
// text).
QString programFolderPath(QString *displayName = nullptr);

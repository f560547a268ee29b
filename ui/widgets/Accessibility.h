#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

// What assistive technology (a screen reader, a magnifier) learns of the program's windows.
//
// The painted widgets get interfaces of their own: a time label reports its current text when
// asked and announces nothing by itself, so a display refreshed a hundred times a second sends
// no stream of events. The lap list is an item view: Qt's item-view interfaces make its rows
// ("Lap 3, 00:00:04.10, 00:00:15.52", the model's spoken row) only when a client asks for them.

// Installs the interfaces of the time labels, the menu items and the tool bar; safe to call more
// than once.
void installAccessibleInterfaces();

// Gives the controls of one of the program's windows their accessible names and descriptions in
// the current language. Controls with a caption keep it as their name (without the "&" of an
// access key) and their hint as description; the others take a text of the language file.
void applyAccessibleTexts(QWidget *window);



// The access keys of a row of menu captions, one per caption (a null character where none is
// left): a caption's own "&" key first, then for the others the first letter or digit not yet
// taken, the first letters of words before the rest. Keys are upper case.
QList<QChar> chooseAccessKeys(const QStringList &captions);

// Gives the menus of the program's windows access keys while the language has automatic ones
// (not Chinese, Japanese, Korean or the right-to-left languages): Alt and a key opens a menu of
// the menu bar, a key in an open menu chooses its item. The captions stay as they are.
void installMenuAccessKeys();

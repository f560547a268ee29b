#pragma once

#include <QPalette>
#include <QList>
#include <QString>

class QMenu;
class QMenuBar;
class QWidget;

// The program's own look of its menus and tool bar: light selection frames, a grey image column,
// a soft gradient behind the tool bar.

// True when painted menus would not be readable: the menu text and the window colour come out
// as the same colour on the screen (as some high-contrast schemes set them).
bool isHighContrast(const QPalette &palette);

// True when the palette's text colours read on the painted colours of the menu bar and the tool
// bar (the painted menus bring their own text colour), as a dark palette's light text does not.
bool paintedMenusReadable(const QPalette &palette);

// Style sheet of the painted menus (main menu, pop-up menus).
QString paintedMenuStyleSheet();

// Style sheet of the tool bar; flat uses one colour instead of the gradient.
QString toolBarStyleSheet(bool flat);

// Style sheet of the tool bar in the desktop's own look: the style draws everything but the mark
// of the button with the keyboard focus, which it leaves out on tool buttons.
QString standardToolBarStyleSheet();

// The painted look on the menu bar, its menus and the tool bar, or (standard) the desktop's own.
void applyMenuLook(bool standard, QMenuBar *bar, const QList<QMenu *> &menus, QWidget *toolBar);

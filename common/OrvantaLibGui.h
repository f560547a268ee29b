#pragma once

// The shared utilities that need windows, the clipboard or the desktop.

#include <QString>
#include <Qt>

#include <functional>

class QWidget;

// Asks the desktop to open a file, folder or web address with its default program.
void openDocument(const QString &target);
// Tests catch what would be opened instead of starting a program.
void setOpenDocumentHandler(std::function<void(const QString &)> handler);

// Moves a window in normal state back inside the work area of its screen.
void keepInWorkArea(QWidget *window);

// Changes the flags of a window in place. QWidget::setWindowFlags would hide the window and
// create it anew: the window manager then forgets the size the window had before, and the new
// window is never reported active, so its losing activation is not either.
void setWindowFlagsInPlace(QWidget *window, Qt::WindowFlags flags);

// False where the window system places windows itself and tells no program where they are
// (Wayland): a window's position there is only what the program last asked for, and moving a
// window from the program has no effect.
bool windowPositionsKnown();

// Shows a window in front of all others, restoring it when minimised.
void bringWindowToFront(QWidget *window);

// Shows an error message to the user in a box that waits for an answer, parented to the window
// it belongs to, so that it stands above that window (also one that stays on top or fills the
// screen). Null only before any window exists. Tests install a handler of their own instead.
void showErrorReport(QWidget *window, const QString &message);
void setErrorReportHandler(std::function<void(const QString &)> handler);

// The nested busy cursor: the first Begin shows it, the last End takes it away.
void beginBusyCursor();
void endBusyCursor();
int busyCursorCount();

// Puts text on the clipboard; false when that failed.
bool copyTextToClipboard(const QString &text);

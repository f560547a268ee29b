#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

class QWidget;
class AppIni;

// Window placement stored under names built from the window's class name ("TMainForm",
// "TFloatingForm") followed by "Top", "Left", "Height", "Width" and "State". Positions and sizes
// are those of the outer frame.
//
// On some window systems (X11) the frame is known only once the window manager has framed the
// shown window. Until then placement works with the client area, and the window is put right
// as soon as the frame is known: the stored outer size and position, the centring and the pull
// into the work area are applied to the outer frame then. Where the window system can be asked
// (X11), the position Qt was last told is checked against the window system's own once the window
// manager's answers have settled, and taken from the window system where the two differ (a window
// manager that frames a window late can tell Qt a place the window does not have).

// Writes the placement; a maximised or minimised window writes only State = 1, so its last normal
// position and size stay stored. In full screen, and while the window is still being put where
// it belongs, the normal placement it returns to is written instead of its passing geometry.
// Never fails loudly: false when a write failed.
bool saveFormPlacement(AppIni &ini, QWidget *window, const QString &className, bool hasMaximizeButton = true);

// Applies the stored placement with the window's current values as defaults; the size is bound
// to the work area. centerFirst centres the window on its screen's work area before reading
// (used when the window starts centred). Called before the window is first shown.
void restoreFormPlacement(const AppIni &ini, QWidget *window, const QString &className,
                          bool centerFirst, bool hasMaximizeButton = true);

// Centres the window's outer frame in the work area of its screen, truncating toward zero.
void centerFormOnMonitor(QWidget *window);

// The top-left corner that centres a frame of size (width, height) in a work area.
QPoint centeredFramePosition(const QRect &workArea, int width, int height);

// The window's outer frame as far as it is known now (the client area before it is framed).
QRect outerFrame(const QWidget *window);

// Keeps the window inside its work area (keepInWorkArea) once the window manager has framed it,
// at once when it already has.
void keepInWorkAreaOnceFramed(QWidget *window);

// Full screen: Begin remembers the normal placement before the window state changes; End, after
// the former state is set again, puts the window back at that position and size.
void beginFullScreenPlacement(QWidget *window);
void endFullScreenPlacement(QWidget *window);

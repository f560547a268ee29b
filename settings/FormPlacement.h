#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

class QWidget;
class TAppIni;

// Window placement stored under names built from the window's class name ("TMainForm",
// "TFloatingForm") followed by "Top", "Left", "Height", "Width" and "State".

// Writes the placement; a maximised or minimised window writes only State = 1, so its last normal
// position and size stay stored. Never fails loudly: false when a write failed.
bool SaveFormPlacement(TAppIni &ini, QWidget *window, const QString &className, bool hasMaximizeButton = true);

// Applies the stored placement with the window's current values as defaults. centerFirst centres
// the window on its screen's work area before reading (used when the window starts centred).
void RestoreFormPlacement(const TAppIni &ini, QWidget *window, const QString &className,
                          bool centerFirst, bool hasMaximizeButton = true);

// Centres the window's outer frame in the work area of its screen, truncating toward zero.
void CenterFormOnMonitor(QWidget *window);

// The top-left corner that centres a frame of size (width, height) in a work area.
QPoint CenteredFramePosition(const QRect &workArea, int width, int height);

// Once the window is shown and its frame is known, makes its outer size the stored one (before
// the first showing the frame's size cannot be known on every window system).
void CorrectOuterSize(const TAppIni &ini, QWidget *window, const QString &className);

#pragma once

// How this system brings a window to the front: WindowFrontWindows.cpp on Windows, where a program
// may take the foreground only under conditions of the system's; WindowFrontQt.cpp elsewhere.
// bringWindowToFront (OrvantaLibGui.h) decides when to call them.

class QWidget;

// True when the window is the one the user is working in.
bool isFrontWindow(const QWidget *window);

// Puts a visible window in front of all others with the keyboard focus, and restores it when it
// is minimised.
void pushWindowToFront(QWidget *window);

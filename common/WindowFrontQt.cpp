#include "common/WindowFront.h"

#include <QWidget>

bool isFrontWindow(const QWidget *window)
{
    return window->isActiveWindow();
}

void pushWindowToFront(QWidget *window)
{
    // Restored first: a minimised window is neither raised nor given the focus.
    if (window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
}

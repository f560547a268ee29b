/*
 * Switches full screen by changing the window's flags and state, and restores both from values
 * saved on entry. While it is on, the saved stay-on-top value stands in for the user's choice.
 */
#include "ui/main/WindowModes.h"

#include "common/OrvantaLibGui.h"
#include "settings/FormPlacement.h"

#include <QWidget>

WindowModes::WindowModes(QWidget *window, QList<QWidget *> bars)
    : m_window(window)
    , m_bars(std::move(bars))
{
}

void WindowModes::setFullScreen(bool on)
{
    if (on == m_fullScreen)
        return;
    m_fullScreen = on;
    QWidget *w = m_window;
    if (on) {
        // Read before the flags change below, which set the hint regardless of the user's choice.
        m_savedStayOnTop = w->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        m_savedWindowState = w->windowState();
        beginFullScreenPlacement(w);
        for (QWidget *bar : std::as_const(m_bars))
            bar->hide();
        setWindowFlagsInPlace(w, w->windowFlags() | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        w->setWindowState(Qt::WindowFullScreen);
    } else {
        for (QWidget *bar : std::as_const(m_bars))
            bar->show();
        Qt::WindowFlags flags = w->windowFlags() & ~Qt::FramelessWindowHint;
        flags.setFlag(Qt::WindowStaysOnTopHint, m_savedStayOnTop);
        setWindowFlagsInPlace(w, flags);
        // A window that was maximized returns maximized; the full-screen bit is masked out so that
        // leaving cannot restore it.
        w->setWindowState(m_savedWindowState & ~Qt::WindowFullScreen);
        endFullScreenPlacement(w);
    }
}

void WindowModes::setStayOnTop(bool on)
{
    m_stayOnTop = on;
    if (m_fullScreen) {
        m_savedStayOnTop = on;
        return;
    }
    // The XOR flips the flag, so it may run only when the flag differs from the wanted value.
    if (m_window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != on)
        setWindowFlagsInPlace(m_window, m_window->windowFlags() ^ Qt::WindowStaysOnTopHint);
}

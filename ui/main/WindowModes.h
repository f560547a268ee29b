#pragma once

#include <QList>
#include <Qt>

class QWidget;

// Full screen and stay on top of a window. In full screen the window has no frame, stands above
// the others and hides its bars; leaving it brings back the placement, the state and the stay on
// top it had (or the one chosen meanwhile).
class WindowModes
{
public:
    // bars: hidden while in full screen (the menu bar, the tool bar).
    WindowModes(QWidget *window, QList<QWidget *> bars);

    bool isFullScreen() const { return m_fullScreen; }
    bool isStayOnTop() const { return m_stayOnTop; }
    void setFullScreen(bool on);
    void setStayOnTop(bool on);

private:
    QWidget *m_window;
    QList<QWidget *> m_bars;
    bool m_fullScreen = false;
    bool m_stayOnTop = false;
    Qt::WindowStates m_savedWindowState;
    bool m_savedStayOnTop = false;
};

#pragma once

#include <QPoint>

#include <optional>

class QWindow;

// Where the window system has the window's client area at this moment, asked of it directly
// rather than taken from what Qt last heard: a window manager that frames a window late can
// leave Qt with a position the window does not have. Nothing where the window system cannot be
// asked (any platform but X11, a scaled display, a window not yet created).
std::optional<QPoint> windowSystemPosition(const QWindow *window);

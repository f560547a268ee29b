/*
 * Asks the X server where a window's client area lies on the root window, and gives no value
 * wherever that can't be asked or answered.
 */
#include "settings/WindowSystemPosition.h"

#include <QGuiApplication>
#include <QWindow>

#ifdef LAPSMITH_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#endif

std::optional<QPoint> windowSystemPosition(const QWindow *window)
{
#ifdef LAPSMITH_HAVE_XCB
    // Without a handle, winId() below would create the native window as a side effect; at ratios
    // other than 1, X11's pixels differ from Qt's coordinates.
    if (!window || !window->handle() || window->devicePixelRatio() != 1.0)
        return std::nullopt;
    // Null when Qt runs on another platform, such as Wayland.
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return std::nullopt;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return std::nullopt;
    // The client area's origin in root coordinates, whatever frame the window manager put round it.
    const xcb_translate_coordinates_cookie_t cookie =
        xcb_translate_coordinates(connection, xcb_window_t(window->winId()), screen->root, 0, 0);
    xcb_translate_coordinates_reply_t *reply = xcb_translate_coordinates_reply(connection, cookie, nullptr);
    if (!reply)
        return std::nullopt;
    const QPoint position(reply->dst_x, reply->dst_y);
    // xcb allocates the reply with malloc and leaves it to the caller.
    std::free(reply);
    return position;
#else
    Q_UNUSED(window);
    return std::nullopt;
#endif
}

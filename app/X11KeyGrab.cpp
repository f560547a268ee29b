/*
 * Turns the first key of a sequence into an X key code and a modifier mask, grabs that pair on the
 * root window and reports its presses by id. grab() stores each success in m_grabs, and the first
 * success also installs the object as a native event filter. nativeEventFilter() compares key
 * presses with that list and emits activated(). releaseAll() gives back the grabs and removes the
 * filter; the destructor calls it. Built without LAPSMITH_HAVE_XCB, the methods remain but grab()
 * answers Unsupported.
 */
#include "app/X11KeyGrab.h"

#include <QGuiApplication>

#ifdef LAPSMITH_HAVE_XCB
#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <cstdlib>
#include <memory>
#endif

namespace {

#ifdef LAPSMITH_HAVE_XCB
// The connection belongs to Qt and must not be closed here. It is null without an application
// object or on a platform other than xcb.
xcb_connection_t *x11Connection()
{
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t *connection)
{
    const xcb_setup_t *setup = xcb_get_setup(connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    // Only the first screen's root window is used.
    return screens.rem > 0 ? screens.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

// The X key symbol of a Qt key, for the keys a shortcut is usually made of; 0 for others.
quint32 keysymOf(int key)
{
    // The letters also lie in the printable range tested next, so this test has to come first for
    // Key_A to give 'a' instead of 'A'.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return quint32(key - Qt::Key_A + 'a');
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
        return quint32(key);
    // Function keys are consecutive in both numberings: F5 gives 0xffbe + 4 = 0xffc2.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return quint32(0xffbe + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Escape: return 0xff1b;
    case Qt::Key_Tab: return 0xff09;
    case Qt::Key_Backspace: return 0xff08;
    case Qt::Key_Return: return 0xff0d;
    case Qt::Key_Enter: return 0xff8d;
    case Qt::Key_Insert: return 0xff63;
    case Qt::Key_Delete: return 0xffff;
    case Qt::Key_Pause: return 0xff13;
    case Qt::Key_Print: return 0xff61;
    case Qt::Key_Home: return 0xff50;
    case Qt::Key_End: return 0xff57;
    case Qt::Key_Left: return 0xff51;
    case Qt::Key_Up: return 0xff52;
    case Qt::Key_Right: return 0xff53;
    case Qt::Key_Down: return 0xff54;
    case Qt::Key_PageUp: return 0xff55;
    case Qt::Key_PageDown: return 0xff56;
    default: return 0;
    }
}

// The key code that gives keysym on this keyboard, or 0.
quint8 keycodeOf(xcb_connection_t *connection, quint32 keysym)
{
    const xcb_setup_t *setup = xcb_get_setup(connection);
    const int first = setup->min_keycode;
    // Both ends count: key codes 8 to 255 make 248, which still fits the quint8 of the request.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    // xcb allocates the reply with malloc, hence std::free as the deleter. Fetching it waits for
    // the server.
    const std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> mapping(
        xcb_get_keyboard_mapping_reply(connection,
            xcb_get_keyboard_mapping(connection, xcb_keycode_t(first), quint8(count)), nullptr),
        &std::free);
    if (!mapping)
        return 0;
    const xcb_keysym_t *symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perCode = mapping->keysyms_per_keycode;
    // The symbols lie row after row, perCode to a key code. With first 8 and perCode 7, row 30,
    // column 1 is symbols[211] and returns key code 38. The lowest matching key code wins.
    for (int code = 0; code < count; ++code) {
        for (int column = 0; column < perCode; ++column) {
            if (symbols[code * perCode + column] == keysym)
                return quint8(first + code);
        }
    }
    return 0;
}

// Ctrl+Alt gives 4 | 8 = 12. Modifiers outside these four, such as the keypad one, are dropped.
// nativeEventFilter() keeps the same four bits of a press, so the two must change together or a
// grab would never match.
quint16 modifiersOf(Qt::KeyboardModifiers modifiers)
{
    quint16 mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

// Caps Lock and Num Lock (mod2 on nearly every keyboard map) in every combination.
constexpr quint16 kLockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
#endif

} // namespace

X11KeyGrab::X11KeyGrab(QObject *parent)
    : QObject(parent)
{
}

X11KeyGrab::~X11KeyGrab()
{
    releaseAll();
}

bool X11KeyGrab::isAvailable()
{
#ifdef LAPSMITH_HAVE_XCB
    return x11Connection() != nullptr;
#else
    return false;
#endif
}

X11KeyGrab::Outcome X11KeyGrab::grab(int id, const QKeySequence &sequence)
{
#ifdef LAPSMITH_HAVE_XCB
    xcb_connection_t *connection = x11Connection();
    if (!connection || sequence.isEmpty())
        return Outcome::Unsupported;
    const QKeyCombination combination = sequence[0];
    const quint32 keysym = keysymOf(combination.key());
    // A symbol of 0 must not be searched for: unused places in the keyboard mapping hold 0 too,
    // and would match an unrelated key.
    const quint8 keycode = keysym ? keycodeOf(connection, keysym) : 0;
    if (keycode == 0)
        return Outcome::Unsupported;
    const quint16 modifiers = modifiersOf(combination.keyboardModifiers());
    const xcb_window_t root = rootWindow(connection);
    // All four requests are sent before the first answer is waited for.
    xcb_void_cookie_t cookies[std::size(kLockVariants)];
    for (std::size_t i = 0; i < std::size(kLockVariants); ++i)
        cookies[i] = xcb_grab_key_checked(connection, 1, root, quint16(modifiers | kLockVariants[i]), keycode,
            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    bool held = false;
    for (xcb_void_cookie_t cookie : cookies) {
        // The loop goes on after a failure because each error is a separate block to be freed. Any
        // error on any variant counts as held.
        if (xcb_generic_error_t *error = xcb_request_check(connection, cookie)) {
            held = true;
            std::free(error);
        }
    }
    if (held) {
        // What was granted of it is given back: the key stays the other program's.
        for (quint16 lock : kLockVariants)
            xcb_ungrab_key(connection, keycode, root, quint16(modifiers | lock));
        // The ungrab requests are only queued until the flush sends them.
        xcb_flush(connection);
        return Outcome::HeldByAnother;
    }
    // Recorded only once all four variants are granted, and without lock bits, which releaseAll()
    // adds again.
    m_grabs.append(Grab{id, keycode, modifiers});
    if (!m_filtering) {
        qApp->installNativeEventFilter(this);
        m_filtering = true;
    }
    return Outcome::Grabbed;
#else
    Q_UNUSED(id);
    Q_UNUSED(sequence);
    return Outcome::Unsupported;
#endif
}

void X11KeyGrab::releaseAll()
{
#ifdef LAPSMITH_HAVE_XCB
    // Without a connection there is nothing to ungrab, but the list and the filter below are still
    // cleared.
    if (xcb_connection_t *connection = x11Connection(); connection && !m_grabs.isEmpty()) {
        const xcb_window_t root = rootWindow(connection);
        for (const Grab &grab : std::as_const(m_grabs)) {
            for (quint16 lock : kLockVariants)
                xcb_ungrab_key(connection, grab.keycode, root, quint16(grab.modifiers | lock));
        }
        xcb_flush(connection);
    }
#endif
    m_grabs.clear();
    // The object may outlive the application, and then there is no filter list to leave.
    if (m_filtering && qApp)
        qApp->removeNativeEventFilter(this);
    m_filtering = false;
}

bool X11KeyGrab::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result)
{
    Q_UNUSED(result);
#ifdef LAPSMITH_HAVE_XCB
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The high bit only marks an event sent by another client, so it is masked off before the type
    // is compared.
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
        return false;
    const auto *press = static_cast<const xcb_key_press_event_t *>(message);
    // The state also carries the locks and the mouse buttons. Ctrl with Num Lock arrives as 4 | 16
    // = 20 and is reduced to 4, the stored mask.
    const quint16 state = press->state & quint16(XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4);
    for (const Grab &grab : std::as_const(m_grabs)) {
        if (grab.keycode == press->detail && grab.modifiers == state) {
            emit activated(grab.id);
            // True ends the handling of the press, so Qt does not deliver it to a window as well.
            return true;
        }
    }
#else
    Q_UNUSED(eventType);
    Q_UNUSED(message);
#endif
    return false;
}

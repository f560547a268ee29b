#pragma once

#include <QAbstractNativeEventFilter>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

// Global shortcuts on X11 without the desktop portal: a passive grab of a key on the root
// window, so that the key reaches this program whichever window has the focus. Each grab is made
// with and without Caps Lock and Num Lock, which would otherwise keep the key from matching.
// Every grab is released when the object goes (or by releaseAll()). Only on Qt's xcb platform;
// elsewhere (Wayland, offscreen) grab() answers Unsupported.
class X11KeyGrab : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    enum class Outcome {
        Grabbed,
        HeldByAnother, // another program grabbed the key first
        Unsupported,   // not on X11, or a key with no X key code on this keyboard
    };

    explicit X11KeyGrab(QObject *parent = nullptr);
    ~X11KeyGrab() override;

    // Whether the program runs on X11 with an X connection to grab on.
    static bool isAvailable();

    // Grabs the first key of sequence for id; activated(id) follows each press of it.
    Outcome grab(int id, const QKeySequence &sequence);
    void releaseAll();

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    void activated(int id);

private:
    struct Grab
    {
        int id;
        quint8 keycode;
        quint16 modifiers;
    };
    QList<Grab> m_grabs;
    bool m_filtering = false;
};

#pragma once

#include <QEvent>
#include <QtGlobal>

class QObject;

// Command messages a main window accepts, from its own start-up and from other instances.
enum TRemoteMessage : int {
    WM_REMOTE_STOP = 1384,
    WM_REMOTE_START = 1385,
    WM_REMOTE_RESET = 1386,
    WM_REMOTE_EXIT = 1426,
};

// Every command carries these two markers; a message without both is no command.
inline constexpr quint32 RemoteMarker1 = 0x4C61704DU; // "LapM"
inline constexpr quint32 RemoteMarker2 = 0x53777463U; // "Swtc"

// A command message posted to a main window; it runs once the message loop runs.
class TRemoteCommandEvent : public QEvent
{
public:
    TRemoteCommandEvent(int message, quint32 param1, quint32 param2);

    static QEvent::Type eventType();

    int message() const { return m_message; }
    quint32 param1() const { return m_param1; }
    quint32 param2() const { return m_param2; }
    bool hasMarkers() const { return m_param1 == RemoteMarker1 && m_param2 == RemoteMarker2; }

private:
    int m_message;
    quint32 m_param1;
    quint32 m_param2;
};

// Posts message with the two markers to receiver.
void PostRemoteCommand(QObject *receiver, int message);

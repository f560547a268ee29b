#pragma once

#include <QEvent>
#include <QtGlobal>

class QObject;

// Command messages a main window accepts, from its own start-up and from other instances.
enum RemoteMessage : int {
    kRemoteStop = 1384,
    kRemoteStart = 1385,
    kRemoteReset = 1386,
    kRemoteExit = 1426,
};

// Every command carries these two markers; a message without both is no command.
inline constexpr quint32 kRemoteMarker1 = 0x4C61704DU; // "LapM"
inline constexpr quint32 kRemoteMarker2 = 0x53777463U; // "Swtc"

// A command message posted to a main window; it runs once the message loop runs.
class RemoteCommandEvent : public QEvent
{
public:
    RemoteCommandEvent(int message, quint32 param1, quint32 param2);

    static QEvent::Type eventType();

    int message() const { return m_message; }
    quint32 param1() const { return m_param1; }
    quint32 param2() const { return m_param2; }
    bool hasMarkers() const { return m_param1 == kRemoteMarker1 && m_param2 == kRemoteMarker2; }

private:
    int m_message;
    quint32 m_param1;
    quint32 m_param2;
};

// Posts message with the two markers to receiver.
void postRemoteCommand(QObject *receiver, int message);

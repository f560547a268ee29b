#pragma once

#include <QEvent>
#include <QString>
#include <QtGlobal>

class QObject;

// Command messages a main window accepts, from its own start-up and from other instances.
enum RemoteMessage : int {
    kRemoteStop = 1384,
    kRemoteStart = 1385,
    kRemoteReset = 1386,
    kRemoteLap = 1387,
    kRemoteStartStop = 1388, // Start when stopped, Stop when running
    kRemoteExit = 1426,
    // No command: asks the instance for its state (a status frame, app/CommandFrame.h), sent once
    // every command that came before it on the connection has run.
    kRemoteStatusRequest = 1389,
};

// The message of a word of "--remote": start, stop, toggle, lap, reset, exit (letter case
// ignored); 0 for any other word.
int remoteMessageForWord(const QString &word);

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
// Runs message with the two markers in receiver now (on receiver's thread).
void sendRemoteCommand(QObject *receiver, int message);

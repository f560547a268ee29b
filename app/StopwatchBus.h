#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QDBusConnection;
class StopwatchSession;

// One stopwatch on the D-Bus session bus, as the interface org.orvanta.Lapsmith.Stopwatch
// (app/org.orvanta.Lapsmith.Stopwatch.xml): the methods Start, Stop, StartStop, Lap and Reset,
// the read-only properties Running, Elapsed and LapElapsed (milliseconds) and LapCount, the
// signal LapAdded (number, lap time, total), and org.freedesktop.DBus.Properties.PropertiesChanged
// with all four properties whenever the stopwatch's state changes (a command, a loaded result, a
// deleted lap; never a refresh of the display).
//
// The methods do nothing themselves: each hands its command number (common/RemoteCommands.h) to the
// command callback, which runs it the way the keys and menus do; the state is then read back from
// the session. Several stopwatches get one object each, at a path of their own.
// (StopwatchBusXdg.cpp; StopwatchBusWindows.cpp, where there is no session bus, takes nothing.)
class StopwatchBusObject : public QObject
{
    Q_OBJECT

public:
    using Command = std::function<void(int message)>;

    StopwatchBusObject(StopwatchSession *session, Command command, QObject *parent = nullptr);

    // Exports the object at path on connection; false when the path is taken.
    bool exportOn(const QDBusConnection &connection, const QString &path);
    QString path() const { return m_path; }

    bool running() const;
    qint64 elapsed() const;
    qint64 lapElapsed() const;
    int lapCount() const;
    void runCommand(int message);

signals:
    void lapAdded(int number, qint64 time, qint64 total);

private:
    void announceState();
    void announceLap();

    StopwatchSession *m_session;
    Command m_command;
    QString m_connectionName; // the bus the object is exported on
    QString m_path;
};

// The program on the session bus: takes the name org.orvanta.Lapsmith and puts the stopwatch at
// /org/orvanta/Lapsmith (the selected stopwatch; the n-th of several also goes at
// /org/orvanta/Lapsmith/Stopwatch/n). Only the copy that owns the stored state starts it. Without a
// session bus, or when another program holds the name, it takes nothing and says nothing.
class LapsmithBusService : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *kServiceName = "org.orvanta.Lapsmith";
    static constexpr const char *kMainPath = "/org/orvanta/Lapsmith";

    explicit LapsmithBusService(QObject *parent = nullptr);
    ~LapsmithBusService() override;

    // Takes the name and exports session's stopwatch; false (quietly) when there is no session bus
    // or the name is taken.
    bool start(StopwatchSession *session, StopwatchBusObject::Command command);
    bool isRegistered() const { return m_registered; }

private:
    QString m_connectionName;
    StopwatchBusObject *m_main = nullptr;
    bool m_registered = false;
};

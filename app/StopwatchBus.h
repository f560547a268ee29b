#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QDBusConnection;
class StopwatchSession;
class StopwatchSet;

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
    ~StopwatchBusObject() override;

    // Follows another stopwatch from now on (the main path after a change of the selection);
    // announces the new one's state.
    void setSession(StopwatchSession *session);
    StopwatchSession *session() const { return m_session; }
    // The property Name: the stopwatch's name (empty while the program shows only one).
    void setName(const QString &name);
    QString name() const { return m_name; }

    // Exports the object at path on connection; false when the path is taken.
    bool exportOn(const QDBusConnection &connection, const QString &path);
    QString path() const { return m_path; }

    bool running() const;
    qint64 elapsed() const;
    qint64 lapElapsed() const;
    int lapCount() const;
    void runCommand(int message);
    void setCommandTarget(Command command) { m_command = std::move(command); }

signals:
    void lapAdded(int number, qint64 time, qint64 total);

private:
    void announceState();
    void announceLap();
    void follow();

    StopwatchSession *m_session;
    Command m_command;
    QString m_name;
    QList<QMetaObject::Connection> m_following;
    QString m_connectionName; // the bus the object is exported on
    QString m_path;
};

// Every stopwatch of a set on the bus: the n-th at /org/orvanta/Lapsmith/Stopwatch/n, n the set's
// number for it (1 for the first; numbers of removed stopwatches are not given again, so a path
// keeps meaning the same stopwatch), each with the interface and its Name; the main path
// /org/orvanta/Lapsmith stands for the selected one. Objects come and go with the set's
// stopwatches and follow their renames and the selection.
class StopwatchSetBus : public QObject
{
    Q_OBJECT

public:
    // A command for the stopwatch at index in the set (the main path: the selected one's index).
    using Command = std::function<void(int index, int message)>;

    static constexpr const char *kStopwatchPath = "/org/orvanta/Lapsmith/Stopwatch/";

    StopwatchSetBus(StopwatchSet *set, Command command, QObject *parent = nullptr);
    ~StopwatchSetBus() override;

    // Exports the main path and one object per stopwatch; false when the main path is taken.
    bool exportOn(const QDBusConnection &connection);
    QString pathOf(int index) const;

private:
    StopwatchBusObject *makeObject(StopwatchSession *session);
    void exportStopwatch(int index);
    void followSelection();

    StopwatchSet *m_set;
    Command m_command;
    StopwatchBusObject *m_main = nullptr;
    QList<StopwatchBusObject *> m_objects; // in the set's order
    QString m_connectionName;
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
    // The same for several stopwatches: each at its own path, the main path the selected one.
    bool start(StopwatchSet *set, StopwatchSetBus::Command command);
    bool isRegistered() const { return m_registered; }

private:
    bool takeName(QDBusConnection *bus);

    QString m_connectionName;
    StopwatchBusObject *m_main = nullptr;
    StopwatchSetBus *m_set = nullptr;
    bool m_registered = false;
};

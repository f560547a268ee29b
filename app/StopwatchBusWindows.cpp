/*
 * Gives the bus classes bodies that work without D-Bus, so code using them builds and runs
 * unchanged. Exports and starts report failure, and the state readers give fixed values. The
 * objects still store their session, name and command, and a command passed to a stopwatch object
 * directly still reaches its callback.
 */
#include "app/StopwatchBus.h"

// Windows has no session bus: nothing is exported and no name is taken.

StopwatchBusObject::StopwatchBusObject(StopwatchSession *session, Command command, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_command(std::move(command))
{
}

// The same answer as for a taken path, so a caller needs no separate case; the stored path stays
// empty.
bool StopwatchBusObject::exportOn(const QDBusConnection &, const QString &)
{
    return false;
}

// This and the three readers below give constants and do not ask the session.
bool StopwatchBusObject::running() const
{
    return false;
}

qint64 StopwatchBusObject::elapsed() const
{
    return 0;
}

qint64 StopwatchBusObject::lapElapsed() const
{
    return 0;
}

int StopwatchBusObject::lapCount() const
{
    return 0;
}

void StopwatchBusObject::runCommand(int message)
{
    if (m_command)
        m_command(message);
}

void StopwatchBusObject::announceState() {}

void StopwatchBusObject::announceLap() {}

LapsmithBusService::LapsmithBusService(QObject *parent)
    : QObject(parent)
{
}

LapsmithBusService::~LapsmithBusService() = default;

// The arguments are dropped and m_registered is left false, so isRegistered() agrees with the
// result.
bool LapsmithBusService::start(StopwatchSession *, StopwatchBusObject::Command)
{
    return false;
}

bool LapsmithBusService::start(StopwatchSet *, StopwatchSetBus::Command)
{
    return false;
}

StopwatchBusObject::~StopwatchBusObject() = default;

// No connections are held here, so replacing the pointer is the whole change.
void StopwatchBusObject::setSession(StopwatchSession *session)
{
    m_session = session;
}

void StopwatchBusObject::setName(const QString &name)
{
    m_name = name;
}

void StopwatchBusObject::follow() {}

StopwatchSetBus::StopwatchSetBus(StopwatchSet *set, Command command, QObject *parent)
    : QObject(parent)
    , m_set(set)
    , m_command(std::move(command))
{
}

StopwatchSetBus::~StopwatchSetBus() = default;

bool StopwatchSetBus::exportOn(const QDBusConnection &)
{
    return false;
}

QString StopwatchSetBus::pathOf(int) const
{
    return QString();
}

// No object is made, and the set's object list stays empty.
StopwatchBusObject *StopwatchSetBus::makeObject(StopwatchSession *)
{
    return nullptr;
}

void StopwatchSetBus::exportStopwatch(int) {}

void StopwatchSetBus::followSelection() {}

/*
 * Publishes stopwatches on the session bus and keeps what is published in step with the sessions
 * behind it. A method call goes from the adaptor through StopwatchBusObject to the command
 * callback; changes come back as session signals and leave as bus signals. For a set, one object
 * per stopwatch is kept in the set's order, plus a main one that moves with the selection. The
 * service name is taken before anything is exported and given up after the objects are gone.
 */
#include "app/StopwatchBus.h"

#include "common/RemoteCommands.h"
#include "stopwatch/StopwatchSession.h"
#include "stopwatch/StopwatchSet.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QVariantMap>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Durations are fractions of a day: 0.5 becomes 43,200,000. Negative, infinite or NaN values give
// 0, as casting them could be undefined or send a negative time.
qint64 toMSecs(DateTime duration)
{
    const double ms = std::round(duration * MSecsPerDay);
    return std::isfinite(ms) && ms > 0 ? qint64(ms) : 0;
}

const QString kInterface = u"org.orvanta.Lapsmith.Stopwatch"_s;

// The bus property is an int, so a longer list is capped and does not wrap to a negative count.
int lapCountOf(const StopwatchSession *session)
{
    return int(qMin<qsizetype>(session->laps().size(), std::numeric_limits<int>::max()));
}

} // namespace

// The interface as Qt exports it: the slots are the methods, the properties are read-only.
class StopwatchAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.orvanta.Lapsmith.Stopwatch")
    Q_PROPERTY(bool Running READ running)
    Q_PROPERTY(qlonglong Elapsed READ elapsed)
    Q_PROPERTY(qlonglong LapElapsed READ lapElapsed)
    Q_PROPERTY(int LapCount READ lapCount)
    Q_PROPERTY(QString Name READ name)

public:
    // Being a child of the object, the adaptor is found by Qt when the object is registered, and
    // is deleted with it.
    explicit StopwatchAdaptor(StopwatchBusObject *object)
        : QDBusAbstractAdaptor(object)
        , m_object(object)
    {
        // Clients see the adaptor's signals, not the object's own, so the lap has to be emitted
        // again under the interface's name.
        connect(object, &StopwatchBusObject::lapAdded, this,
            [this](int number, qint64 time, qint64 total) { emit LapAdded(number, time, total); });
    }

    bool running() const { return m_object->running(); }
    qlonglong elapsed() const { return m_object->elapsed(); }
    qlonglong lapElapsed() const { return m_object->lapElapsed(); }
    int lapCount() const { return m_object->lapCount(); }
    QString name() const { return m_object->name(); }

public slots:
    // The five methods return nothing to the caller; the outcome shows in the properties and in
    // PropertiesChanged.
    void Start() { m_object->runCommand(kRemoteStart); }
    void Stop() { m_object->runCommand(kRemoteStop); }
    void StartStop() { m_object->runCommand(kRemoteStartStop); }
    void Lap() { m_object->runCommand(kRemoteLap); }
    void Reset() { m_object->runCommand(kRemoteReset); }

signals:
    void LapAdded(int number, qlonglong time, qlonglong total);

private:
    StopwatchBusObject *m_object;
};

StopwatchBusObject::StopwatchBusObject(StopwatchSession *session, Command command, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_command(std::move(command))
{
    // The pointer is not kept, since the parent owns the adaptor. It must exist before exportOn,
    // which exports adaptors only.
    new StopwatchAdaptor(this);
    follow();
}

StopwatchBusObject::~StopwatchBusObject()
{
    // The path is set only by a successful export, so an object that never reached the bus has
    // nothing to withdraw.
    if (!m_path.isEmpty())
        QDBusConnection(m_connectionName).unregisterObject(m_path);
}

// Drops the connections to the former session first; otherwise its changes would still be
// announced under this object's path.
void StopwatchBusObject::follow()
{
    for (const QMetaObject::Connection &c : std::as_const(m_following))
        disconnect(c);
    m_following.clear();
    if (!m_session)
        return;
    m_following << connect(m_session, &StopwatchSession::stateChanged, this, &StopwatchBusObject::announceState)
                << connect(m_session, &StopwatchSession::lapAdded, this, &StopwatchBusObject::announceLap)
                << connect(m_session, &QObject::destroyed, this, [this] {
                       // Once the session is gone the readers must not touch it: with a null
                       // pointer they report not running, zero times and no laps.
                       m_session = nullptr;
                       m_following.clear();
                   });
}

void StopwatchBusObject::setSession(StopwatchSession *session)
{
    if (session == m_session)
        return;
    m_session = session;
    // Reads the new m_session, so it has to come after the assignment.
    follow();
    announceState();
}

void StopwatchBusObject::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    announceState();
}

bool StopwatchBusObject::exportOn(const QDBusConnection &connection, const QString &path)
{
    // registerObject is not const, so it is called on a copy, which refers to the same connection.
    QDBusConnection bus = connection;
    if (!bus.registerObject(path, this, QDBusConnection::ExportAdaptors))
        return false;
    // Recorded only after success, because a non-empty path is what lets announceState send and
    // the destructor unregister.
    m_connectionName = connection.name();
    m_path = path;
    return true;
}

bool StopwatchBusObject::running() const
{
    return m_session && m_session->isRunning();
}

qint64 StopwatchBusObject::elapsed() const
{
    // The condition groups as "no session or clear", so the session is used only when it exists.
    return !m_session || m_session->isClear() ? 0 : toMSecs(m_session->stopwatch().elapsed());
}

qint64 StopwatchBusObject::lapElapsed() const
{
    return !m_session || m_session->isClear() ? 0 : toMSecs(m_session->stopwatch().lapElapsed());
}

int StopwatchBusObject::lapCount() const
{
    return m_session ? lapCountOf(m_session) : 0;
}

void StopwatchBusObject::runCommand(int message)
{
    if (m_command)
        m_command(message);
}

void StopwatchBusObject::announceState()
{
    // Until the object is exported there is no path to send from, so earlier changes of name or
    // session stay silent.
    if (m_path.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(m_path, u"org.freedesktop.DBus.Properties"_s, u"PropertiesChanged"_s);
    const QVariantMap changed{
        {u"Running"_s, running()},
        {u"Elapsed"_s, qlonglong(elapsed())},
        {u"LapElapsed"_s, qlonglong(lapElapsed())},
        {u"LapCount"_s, lapCount()},
        {u"Name"_s, m_name},
    };
    // The signal's arguments are the interface, the changed values and the names of properties to
    // be read again; the last is empty because the values are all sent along.
    signal << kInterface << changed << QStringList();
    QDBusConnection(m_connectionName).send(signal);
}

void StopwatchBusObject::announceLap()
{
    if (!m_session)
        return;
    const QList<DateTime> &laps = m_session->laps();
    if (laps.isEmpty())
        return;
    const qsizetype last = laps.size() - 1;
    // The list holds running totals. With laps ended at 10 s and 25 s, the second is sent as
    // number 2, time 15000 and total 25000.
    emit lapAdded(lapCount(), toMSecs(m_session->stopwatch().lapTime(last)), toMSecs(laps.at(last)));
}

LapsmithBusService::LapsmithBusService(QObject *parent)
    : QObject(parent)
{
}

LapsmithBusService::~LapsmithBusService()
{
    if (m_registered) {
        QDBusConnection bus(m_connectionName);
        // Deleted here and not left to the QObject destructor, which runs later: the objects
        // withdraw their paths while the name is still held. At most one of the two is set, and
        // deleting null does nothing.
        delete m_set;
        delete m_main;
        bus.unregisterService(QString::fromLatin1(kServiceName));
    }
}

bool LapsmithBusService::takeName(QDBusConnection *bus)
{
    *bus = QDBusConnection::sessionBus();
    // The name first: a copy that does not get it exports nothing.
    return bus->isConnected() && bus->registerService(QString::fromLatin1(kServiceName));
}

bool LapsmithBusService::start(StopwatchSession *session, StopwatchBusObject::Command command)
{
    // Both forms of start share this flag, so a second call succeeds without using its arguments.
    if (m_registered)
        return true;
    // QDBusConnection has no default constructor, so the variable begins with the connection that
    // takeName then assigns again.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!takeName(&bus))
        return false;
    m_main = new StopwatchBusObject(session, std::move(command), this);
    if (!m_main->exportOn(bus, QString::fromLatin1(kMainPath))) {
        // Gives the name back, so a failed start leaves it free and start can be tried again.
        bus.unregisterService(QString::fromLatin1(kServiceName));
        delete m_main;
        m_main = nullptr;
        return false;
    }
    m_connectionName = bus.name();
    m_registered = true;
    return true;
}

bool LapsmithBusService::start(StopwatchSet *set, StopwatchSetBus::Command command)
{
    if (m_registered)
        return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!takeName(&bus))
        return false;
    m_set = new StopwatchSetBus(set, std::move(command), this);
    if (!m_set->exportOn(bus)) {
        bus.unregisterService(QString::fromLatin1(kServiceName));
        // Also deletes the main object that exportOn had made before it failed.
        delete m_set;
        m_set = nullptr;
        return false;
    }
    m_connectionName = bus.name();
    m_registered = true;
    return true;
}

StopwatchSetBus::StopwatchSetBus(StopwatchSet *set, Command command, QObject *parent)
    : QObject(parent)
    , m_set(set)
    , m_command(std::move(command))
{
}

StopwatchSetBus::~StopwatchSetBus()
{
    qDeleteAll(m_objects);
    delete m_main;
}

// Uses the set's number, not the position: a stopwatch at index 1 with number 3 has a path ending
// in 3.
QString StopwatchSetBus::pathOf(int index) const
{
    return QString::fromLatin1(kStopwatchPath) + QString::number(m_set->number(index));
}

StopwatchBusObject *StopwatchSetBus::makeObject(StopwatchSession *session)
{
    // The index is looked up at each call: removals before it move it.
    auto *object = new StopwatchBusObject(session, {}, this);
    // Set after construction because the callback needs the object itself: it asks for the current
    // session at each call, so the main object commands whichever stopwatch is selected then. A
    // negative index drops the command.
    object->setCommandTarget([this, object](int message) {
        const int index = m_set->indexOf(object->session());
        if (index >= 0 && m_command)
            m_command(index, message);
    });
    return object;
}

void StopwatchSetBus::exportStopwatch(int index)
{
    StopwatchBusObject *object = makeObject(m_set->session(index));
    // Named before the export, while the path is still empty, so that setName sends no change
    // signal for a new object.
    object->setName(m_set->name(index));
    object->exportOn(QDBusConnection(m_connectionName), pathOf(index));
    // Inserted at the set's own index, since the handlers for removal and renaming find the object
    // by that index.
    m_objects.insert(index, object);
}

bool StopwatchSetBus::exportOn(const QDBusConnection &connection)
{
    // Must be stored first, because exportStopwatch takes the connection from this name.
    m_connectionName = connection.name();
    m_main = makeObject(m_set->selected());
    m_main->setName(m_set->name(m_set->selectedIndex()));
    if (!m_main->exportOn(connection, QString::fromLatin1(LapsmithBusService::kMainPath)))
        return false;
    // The stopwatches already present are exported before the signals are connected; later ones
    // arrive through stopwatchAdded.
    for (int i = 0; i < m_set->count(); ++i)
        exportStopwatch(i);
    connect(m_set, &StopwatchSet::stopwatchAdded, this, &StopwatchSetBus::exportStopwatch);
    connect(m_set, &StopwatchSet::stopwatchRemoved, this, [this](int index) {
        // The object withdraws the path it stored, so pathOf is not needed for a stopwatch that is
        // being removed.
        if (index >= 0 && index < m_objects.size())
            delete m_objects.takeAt(index); // leaves the bus
    });
    connect(m_set, &StopwatchSet::stopwatchRenamed, this, [this](int index, const QString &name) {
        if (index >= 0 && index < m_objects.size())
            m_objects.at(index)->setName(name);
        // The main object keeps its own copy of the name, so a renamed selected stopwatch is
        // updated in two places.
        if (index == m_set->selectedIndex())
            m_main->setName(name);
    });
    connect(m_set, &StopwatchSet::selectionChanged, this, &StopwatchSetBus::followSelection);
    return true;
}

void StopwatchSetBus::followSelection()
{
    // The other stopwatch's state is announced, then its name when that differs.
    const int index = m_set->selectedIndex();
    // If the selected session and its name are unchanged, both setters return early and nothing is
    // sent.
    m_main->setSession(m_set->selected());
    m_main->setName(m_set->name(index));
}

#include "StopwatchBusXdg.moc"

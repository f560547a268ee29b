#include "app/StopwatchBus.h"

#include "common/RemoteCommands.h"
#include "stopwatch/StopwatchSession.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QVariantMap>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

qint64 toMSecs(DateTime duration)
{
    const double ms = std::round(duration * MSecsPerDay);
    return std::isfinite(ms) && ms > 0 ? qint64(ms) : 0;
}

const QString kInterface = u"org.orvanta.Lapsmith.Stopwatch"_s;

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

public:
    explicit StopwatchAdaptor(StopwatchBusObject *object)
        : QDBusAbstractAdaptor(object)
        , m_object(object)
    {
        connect(object, &StopwatchBusObject::lapAdded, this,
            [this](int number, qint64 time, qint64 total) { emit LapAdded(number, time, total); });
    }

    bool running() const { return m_object->running(); }
    qlonglong elapsed() const { return m_object->elapsed(); }
    qlonglong lapElapsed() const { return m_object->lapElapsed(); }
    int lapCount() const { return m_object->lapCount(); }

public slots:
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
    new StopwatchAdaptor(this);
    connect(session, &StopwatchSession::stateChanged, this, &StopwatchBusObject::announceState);
    connect(session, &StopwatchSession::lapAdded, this, &StopwatchBusObject::announceLap);
}

bool StopwatchBusObject::exportOn(const QDBusConnection &connection, const QString &path)
{
    QDBusConnection bus = connection;
    if (!bus.registerObject(path, this, QDBusConnection::ExportAdaptors))
        return false;
    m_connectionName = connection.name();
    m_path = path;
    return true;
}

bool StopwatchBusObject::running() const
{
    return m_session->isRunning();
}

qint64 StopwatchBusObject::elapsed() const
{
    return m_session->isClear() ? 0 : toMSecs(m_session->stopwatch().elapsed());
}

qint64 StopwatchBusObject::lapElapsed() const
{
    return m_session->isClear() ? 0 : toMSecs(m_session->stopwatch().lapElapsed());
}

int StopwatchBusObject::lapCount() const
{
    return lapCountOf(m_session);
}

void StopwatchBusObject::runCommand(int message)
{
    if (m_command)
        m_command(message);
}

void StopwatchBusObject::announceState()
{
    if (m_path.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(m_path, u"org.freedesktop.DBus.Properties"_s, u"PropertiesChanged"_s);
    const QVariantMap changed{
        {u"Running"_s, running()},
        {u"Elapsed"_s, qlonglong(elapsed())},
        {u"LapElapsed"_s, qlonglong(lapElapsed())},
        {u"LapCount"_s, lapCount()},
    };
    signal << kInterface << changed << QStringList();
    QDBusConnection(m_connectionName).send(signal);
}

void StopwatchBusObject::announceLap()
{
    const QList<DateTime> &laps = m_session->laps();
    if (laps.isEmpty())
        return;
    const qsizetype last = laps.size() - 1;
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
        bus.unregisterObject(QString::fromLatin1(kMainPath));
        bus.unregisterService(QString::fromLatin1(kServiceName));
    }
}

bool LapsmithBusService::start(StopwatchSession *session, StopwatchBusObject::Command command)
{
    if (m_registered)
        return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // The name first: a copy that does not get it exports nothing.
    if (!bus.registerService(QString::fromLatin1(kServiceName)))
        return false;
    m_main = new StopwatchBusObject(session, std::move(command), this);
    if (!m_main->exportOn(bus, QString::fromLatin1(kMainPath))) {
        bus.unregisterService(QString::fromLatin1(kServiceName));
        delete m_main;
        m_main = nullptr;
        return false;
    }
    m_connectionName = bus.name();
    m_registered = true;
    return true;
}

#include "StopwatchBusXdg.moc"

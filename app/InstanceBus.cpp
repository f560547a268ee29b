#include "app/InstanceBus.h"

#include "app/CommandFrame.h"
#include "app/RemoteCommands.h"
#include "settings/StartupState.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <future>
#include <mutex>
#include <optional>
#include <vector>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcInstances, "lapsmith.instances")

namespace {

std::atomic<InstanceBus *> currentBus{nullptr};

// A socket's name: the program's hash, a dash, the process id.
const QRegularExpression &socketNamePattern()
{
    static const QRegularExpression pattern(u"^([0-9a-f]{16})-([1-9][0-9]{0,18})$"_s);
    return pattern;
}

// Whether a process with this id exists (another user's counts too).
bool processExists(qint64 pid)
{
#ifdef Q_OS_UNIX
    if (pid <= 0 || pid != qint64(pid_t(pid)))
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#else
    Q_UNUSED(pid);
    return true;
#endif
}

// Carries commands from the bus thread to the receiver's thread. The bus thread only queues the
// frames, under a mutex, and posts the one wake-up event the relay made beforehand; the relay then
// makes the commands' events on its own thread and posts them to the receiver, in order. So no
// event is made on one thread and read on another (the thread sanitizer cannot see the lock of
// Qt's event queue, which is not built with it).
class CommandRelay : public QObject
{
public:
    explicit CommandRelay(QObject *receiver)
        : m_receiver(receiver)
        , m_wakeUp(new QEvent(wakeUpType()))
    {
    }
    ~CommandRelay() override { delete m_wakeUp; }

    // Called on the bus thread.
    void push(const QList<CommandFrame> &frames)
    {
        if (frames.isEmpty())
            return;
        QEvent *wakeUp = nullptr;
        {
            const std::lock_guard lock(m_mutex);
            m_frames.append(frames);
            std::swap(wakeUp, m_wakeUp);
        }
        if (wakeUp)
            QCoreApplication::postEvent(this, wakeUp);
    }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != wakeUpType())
            return QObject::event(event);
        QList<CommandFrame> frames;
        {
            const std::lock_guard lock(m_mutex);
            frames.swap(m_frames);
            m_wakeUp = new QEvent(wakeUpType());
        }
        for (const CommandFrame &frame : std::as_const(frames))
            QCoreApplication::postEvent(m_receiver, new RemoteCommandEvent(frame.message, frame.marker1, frame.marker2));
        return true;
    }

private:
    static QEvent::Type wakeUpType()
    {
        static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
        return type;
    }

    QObject *m_receiver;
    std::mutex m_mutex;
    QList<CommandFrame> m_frames; // guarded by m_mutex
    QEvent *m_wakeUp;              // guarded by m_mutex; null while one is posted
};

struct ConnectionLimits
{
    int deadlineMs;
    qint64 byteLimit;
};

// One connection to this instance: the identity goes out at once, command frames come in.
class BusConnection : public QObject
{
public:
    BusConnection(QLocalSocket *socket, CommandRelay *relay, const QByteArray &identity, ConnectionLimits limits,
        QObject *parent)
        : QObject(parent)
        , m_socket(socket)
        , m_relay(relay)
        , m_byteLimit(limits.byteLimit)
    {
        socket->setParent(this);
        connect(socket, &QLocalSocket::readyRead, this, &BusConnection::readFrames);
        connect(socket, &QLocalSocket::disconnected, this, &BusConnection::finish);
        connect(socket, &QLocalSocket::errorOccurred, this, &BusConnection::finish);
        auto *deadline = new QTimer(this);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, this, &BusConnection::finish);
        deadline->start(limits.deadlineMs);
        socket->write(identity);
        readFrames();
    }

private:
    void readFrames()
    {
        if (m_done)
            return;
        while (m_socket->bytesAvailable() > 0) {
            const QByteArray chunk = m_socket->read(qMin<qint64>(m_socket->bytesAvailable(), 64 * 1024));
            if (chunk.isEmpty())
                break;
            m_received += chunk.size();
            if (m_received > m_byteLimit) {
                finish();
                return;
            }
            m_buffer.append(chunk);
            m_relay->push(takeCommandFrames(&m_buffer));
        }
    }

    void finish()
    {
        if (m_done)
            return;
        // Frames that came with the end of the connection are still taken.
        readFrames();
        m_done = true;
        m_socket->disconnect(this);
        m_socket->abort();
        deleteLater();
    }

    QLocalSocket *m_socket;
    CommandRelay *m_relay;
    qint64 m_byteLimit;
    QByteArray m_buffer;
    qint64 m_received = 0;
    bool m_done = false;
};

} // namespace

// Accepts connections and serves them.
class InstanceBusServer : public QObject
{
public:
    InstanceBusServer(CommandRelay *relay, const QByteArray &identity, ConnectionLimits limits)
        : m_relay(relay)
        , m_identity(identity)
        , m_limits(limits)
    {
    }

    bool listen(const QString &socketPath, QString *error)
    {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket *socket = m_server->nextPendingConnection())
                new BusConnection(socket, m_relay, m_identity, m_limits, this);
        });
        if (m_server->listen(socketPath))
            return true;
        // The name holds this process's id, so a socket already there was left by a process
        // that had the same id before and ended without removing it.
        if (m_server->serverError() == QAbstractSocket::AddressInUseError) {
            QLocalServer::removeServer(socketPath);
            if (m_server->listen(socketPath))
                return true;
        }
        *error = m_server->errorString();
        return false;
    }

    // Posted to the server to end the bus thread's loop. Made on the bus thread: see below.
    static QEvent::Type stopType()
    {
        static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
        return type;
    }

    // Set once the stop event is posted: posting still wakes this thread's loop after the event
    // is queued, and the loop must not close before that.
    void setStopPosted(std::shared_future<void> posted) { m_stopPosted = std::move(posted); }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != stopType())
            return QObject::event(event);
        if (m_stopPosted.valid())
            m_stopPosted.wait();
        QThread::currentThread()->quit();
        return true;
    }

private:
    std::shared_future<void> m_stopPosted;
    CommandRelay *m_relay;
    QByteArray m_identity;
    ConnectionLimits m_limits;
    QLocalServer *m_server = nullptr;
};

// The bus thread: the server is made, listens, serves and is destroyed (removing its socket) on
// it. The thread sanitizer cannot see Qt's own hand-overs between threads (Qt is not built with
// it), so every one here is one it can see: what the thread needs is given before it starts, the
// outcome of listening comes back and the end of its work is awaited through promises, and the
// thread is ended by an event it made itself, so that it quits its own loop once the poster is
// done waking it (QThread::quit from another thread would wake the loop while it is closing).
class InstanceBusThread : public QThread
{
public:
    InstanceBusThread(const QString &socketPath, QObject *receiver, const QByteArray &identity, ConnectionLimits limits)
        : m_socketPath(socketPath)
        , m_relay(std::make_unique<CommandRelay>(receiver))
        , m_identity(identity)
        , m_limits(limits)
    {
        setObjectName(u"InstanceBus"_s);
    }
    ~InstanceBusThread() override
    {
        if (m_stop.server) {
            QCoreApplication::postEvent(m_stop.server, m_stop.event);
            m_stopPosted.set_value();
        }
        if (m_ended.valid())
            m_ended.wait();
        wait();
    }

    // Starts the thread; the error text when it cannot listen, which ends the thread.
    std::optional<QString> startListening()
    {
        std::future<Outcome> outcome = m_outcome.get_future();
        m_ended = m_endPromise.get_future();
        start();
        Outcome result = outcome.get();
        m_stop = result.stop;
        return result.error;
    }

protected:
    void run() override
    {
        {
            InstanceBusServer server(m_relay.get(), m_identity, m_limits);
            server.setStopPosted(m_stopPosted.get_future().share());
            QString error;
            if (server.listen(m_socketPath, &error)) {
                m_outcome.set_value(Outcome{std::nullopt, Stop{&server, new QEvent(InstanceBusServer::stopType())}});
                exec();
            } else {
                m_outcome.set_value(Outcome{error, Stop{}});
            }
        }
        m_endPromise.set_value();
    }

private:
    struct Stop
    {
        QObject *server = nullptr;
        QEvent *event = nullptr;
    };
    struct Outcome
    {
        std::optional<QString> error;
        Stop stop;
    };

    const QString m_socketPath;
    // Lives on the thread that made the bus; destroyed after the bus thread has ended.
    const std::unique_ptr<CommandRelay> m_relay;
    const QByteArray m_identity;
    const ConnectionLimits m_limits;
    std::promise<Outcome> m_outcome;
    std::promise<void> m_stopPosted;
    std::promise<void> m_endPromise;
    std::future<void> m_ended;
    Stop m_stop;
};

InstanceBus::InstanceBus(const QString &programFilePath, QObject *receiver, QObject *parent)
    : QObject(parent)
    , m_programFilePath(programFilePath)
    , m_receiver(receiver)
{
}

InstanceBus::~InstanceBus()
{
    InstanceBus *self = this;
    currentBus.compare_exchange_strong(self, nullptr);
}

void InstanceBus::setConnectionLimits(int deadlineMs, qint64 byteLimit)
{
    m_deadlineMs = deadlineMs;
    m_byteLimit = byteLimit;
}

bool InstanceBus::listen()
{
    if (isListening())
        return true;
    const QString folder = socketFolder(&m_error);
    if (folder.isEmpty()) {
        qCWarning(lcInstances).noquote() << m_error;
        return false;
    }
    const QString path = folder + u'/' + socketBaseName(m_programFilePath) + u'-'
        + QString::number(QCoreApplication::applicationPid());

    auto thread = std::make_unique<InstanceBusThread>(path, m_receiver,
        encodeIdentityFrame(QCoreApplication::applicationPid(), m_programFilePath), ConnectionLimits{m_deadlineMs, m_byteLimit});
    if (const std::optional<QString> error = thread->startListening()) {
        m_error = tr("Other instances cannot reach this one: %1").arg(*error);
        qCWarning(lcInstances).noquote() << m_error;
        return false;
    }
    m_thread = std::move(thread);
    m_socketPath = path;
    m_error.clear();
    currentBus.store(this);
    return true;
}

bool InstanceBus::findOtherInstances(bool tellToExit) const
{
    return findInstances(m_programFilePath, tellToExit) > 0;
}

InstanceBus *InstanceBus::current()
{
    return currentBus.load();
}

QString InstanceBus::socketFolder(QString *error)
{
    QString folder = qEnvironmentVariable("LAPSMITH_INSTANCE_DIR");
#ifdef Q_OS_UNIX
    if (folder.isEmpty()) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
            folder = runtime + u"/lapsmith"_s;
        else
            folder = QDir::tempPath() + u"/lapsmith-"_s + QString::number(::geteuid());
    }
    folder = QDir::cleanPath(folder);
    const QByteArray native = QFile::encodeName(folder);
    QString problem;
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        problem = qt_error_string(errno);
    } else {
        struct stat info {};
        if (::lstat(native.constData(), &info) != 0)
            problem = qt_error_string(errno);
        else if (!S_ISDIR(info.st_mode))
            problem = tr("it is not a folder");
        else if (info.st_uid != ::geteuid())
            problem = tr("it belongs to another user");
        else if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
            problem = tr("others may open it");
    }
    if (problem.isEmpty())
        return folder;
    if (error)
        *error = tr("The folder \"%1\" for other instances is not used: %2").arg(QDir::toNativeSeparators(folder), problem);
    return QString();
#else
    if (error)
        *error = tr("Instances do not find each other on this system");
    return QString();
#endif
}

QString InstanceBus::socketBaseName(const QString &programFilePath)
{
    const QByteArray hash = QCryptographicHash::hash(programFilePath.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(hash.toHex().left(16));
}

int InstanceBus::findInstances(const QString &programFilePath, bool tellToExit)
{
    const QString folder = socketFolder();
    if (folder.isEmpty())
        return 0;
    const QString ownBase = socketBaseName(programFilePath);
    const qint64 ownPid = QCoreApplication::applicationPid();

    struct Peer
    {
        QString path;
        qint64 pid = 0;
        std::unique_ptr<QLocalSocket> socket;
        QByteArray buffer;
    };
    std::vector<Peer> peers;
    const QStringList names = QDir(folder).entryList(QDir::System | QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = socketNamePattern().match(name);
        if (!match.hasMatch())
            continue;
        bool ok = false;
        const qint64 pid = match.captured(2).toLongLong(&ok);
        if (!ok || pid == ownPid)
            continue;
        const QString path = folder + u'/' + name;
        if (!processExists(pid)) {
            QLocalServer::removeServer(path);
            continue;
        }
        if (match.captured(1) != ownBase)
            continue;
        Peer peer;
        peer.path = path;
        peer.pid = pid;
        peer.socket = std::make_unique<QLocalSocket>();
        peer.socket->connectToServer(path);
        peers.push_back(std::move(peer));
    }

    const QDeadlineTimer searchDeadline(kSearchTimeoutMs);
    int found = 0;
    for (Peer &peer : peers) {
        QLocalSocket &socket = *peer.socket;
        QDeadlineTimer deadline(qMin<qint64>(kAnswerTimeoutMs, searchDeadline.remainingTime()));
        if (socket.state() == QLocalSocket::ConnectingState)
            socket.waitForConnected(int(deadline.remainingTime()));
        if (socket.state() != QLocalSocket::ConnectedState) {
            // Nothing listens there any more: the process ended without removing it.
            if (socket.error() == QLocalSocket::ConnectionRefusedError)
                QLocalServer::removeServer(peer.path);
            continue;
        }
        InstanceIdentity identity;
        FrameStatus status = FrameStatus::Incomplete;
        for (;;) {
            peer.buffer.append(socket.readAll());
            status = takeIdentityFrame(&peer.buffer, &identity);
            if (status != FrameStatus::Incomplete || socket.state() != QLocalSocket::ConnectedState)
                break;
            if (!socket.waitForReadyRead(int(deadline.remainingTime())) && socket.bytesAvailable() == 0)
                break;
        }
        if (status != FrameStatus::Complete || identity.processId != peer.pid || identity.programPath != programFilePath) {
            socket.abort();
            continue;
        }
        ++found;
        if (tellToExit) {
            socket.write(encodeCommandFrame(kRemoteExit));
            socket.flush();
            if (socket.bytesToWrite() > 0)
                socket.waitForBytesWritten(kAnswerTimeoutMs);
        }
        socket.disconnectFromServer();
    }
    return found;
}

bool findOtherInstances()
{
    const InstanceBus *bus = InstanceBus::current();
    return bus && bus->findOtherInstances(closeRequested);
}

#include "app/InstanceBus.h"

#include "app/CommandFrame.h"
#include "app/InstanceLock.h"
#include "common/RemoteCommands.h"
#include "common/ThreadRelay.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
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

// Carries commands from the bus thread to the receiver's thread, in order: the bus thread only
// hands the frames to the relay, which makes the commands' events on the receiver's thread and
// posts them to it. A status request is answered by a call posted behind the commands before it,
// so the state it reports is the one they left; the answer goes back through the reply the
// connection gave, which hands it to the bus thread.
class CommandRelay
{
public:
    // Hands an answer to the bus thread; called on the receiver's thread.
    using Reply = std::function<void(const QByteArray &bytes)>;

    explicit CommandRelay(QObject *receiver)
        : m_receiver(receiver)
        , m_relay(receiver)
    {
    }

    // Set before the bus listens; called on the receiver's thread.
    void setStatusProvider(std::function<RemoteStatus()> provider) { m_statusProvider = std::move(provider); }
    void setNamedCommands(InstanceBus::NamedCommands named) { m_named = std::move(named); }

    // Called on the bus thread.
    void push(const QList<CommandFrame> &frames, Reply reply)
    {
        if (frames.isEmpty())
            return;
        m_relay.post([this, frames, reply = std::move(reply)] {
            for (const CommandFrame &frame : frames) {
                if (frame.named && frame.message == kRemoteStatusRequest) {
                    m_relay.post([this, reply, word = frame.stopwatch] {
                        RemoteStatus status;
                        if (m_named.status)
                            status = m_named.status(word);
                        else
                            status.noSuchStopwatch = true;
                        if (reply)
                            reply(encodeStatusFrame(status));
                    });
                } else if (frame.named) {
                    m_relay.post([this, word = frame.stopwatch, message = frame.message] {
                        if (m_named.run)
                            m_named.run(word, message);
                    });
                } else if (frame.message == kRemoteStatusRequest) {
                    m_relay.post([this, reply] {
                        if (reply)
                            reply(encodeStatusFrame(m_statusProvider ? m_statusProvider() : RemoteStatus{}));
                    });
                } else {
                    QCoreApplication::postEvent(m_receiver, new RemoteCommandEvent(frame.message, frame.marker1, frame.marker2));
                }
            }
        });
    }

private:
    QObject *m_receiver;
    std::function<RemoteStatus()> m_statusProvider;
    InstanceBus::NamedCommands m_named;
    ThreadRelay m_relay;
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
    using FinishedHandler = std::function<void(BusConnection *)>;

    BusConnection(quint64 id, QLocalSocket *socket, CommandRelay *relay, const QByteArray &identity,
        ConnectionLimits limits, FinishedHandler finished, QObject *parent)
        : QObject(parent)
        , m_id(id)
        , m_socket(socket)
        , m_relay(relay)
        , m_byteLimit(limits.byteLimit)
        , m_finished(std::move(finished))
        , m_lastActivity(std::chrono::steady_clock::now())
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

    // When bytes last came in, or the connection was made.
    std::chrono::steady_clock::time_point lastActivity() const { return m_lastActivity; }

    // Ends the connection now; frames that are already there are still taken.
    void drop() { finish(); }

    quint64 id() const { return m_id; }
    // How answers to this connection's requests come back to it.
    void setReply(CommandRelay::Reply reply) { m_reply = std::move(reply); }

    // Sends bytes back, unless the connection has ended.
    void reply(const QByteArray &bytes)
    {
        if (!m_done)
            m_socket->write(bytes);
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
            m_lastActivity = std::chrono::steady_clock::now();
            m_received += chunk.size();
            if (m_received > m_byteLimit) {
                finish();
                return;
            }
            m_buffer.append(chunk);
            m_relay->push(takeCommandFrames(&m_buffer), m_reply);
        }
    }

    void finish()
    {
        if (m_done)
            return;
        // Frames that came with the end of the connection are still taken.
        readFrames();
        if (m_done)
            return;
        m_done = true;
        m_socket->disconnect(this);
        m_socket->abort();
        if (m_finished)
            m_finished(this);
        deleteLater();
    }

    const quint64 m_id;
    CommandRelay::Reply m_reply;
    QLocalSocket *m_socket;
    CommandRelay *m_relay;
    qint64 m_byteLimit;
    FinishedHandler m_finished;
    std::chrono::steady_clock::time_point m_lastActivity;
    QByteArray m_buffer;
    qint64 m_received = 0;
    bool m_done = false;
};

#ifdef Q_OS_UNIX
// The file system's identity of a socket file; empty when there is no socket at path.
struct SocketFileId
{
    dev_t device = 0;
    ino_t inode = 0;
    bool exists = false;
    bool operator==(const SocketFileId &other) const
    {
        return exists == other.exists && device == other.device && inode == other.inode;
    }
};

SocketFileId socketFileId(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISSOCK(info.st_mode))
        return {};
    return SocketFileId{info.st_dev, info.st_ino, true};
}
#endif

} // namespace

// Accepts connections and serves them. At most kMaxConnections are held at once: one more drops
// the connection that has been idle longest, so a flood of connections cannot use up the
// process's file descriptors. Should the socket go all the same (Qt closes a server whose accept
// fails, and removes its file; or someone removes the file), it is made again: the check runs
// after each batch of connections and on a slow timer.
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
        m_socketPath = socketPath;
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &InstanceBusServer::acceptConnections);
        if (!listenOnce(error))
            return false;
        auto *check = new QTimer(this);
        connect(check, &QTimer::timeout, this, &InstanceBusServer::checkSocket);
        check->start(InstanceBus::kSocketCheckIntervalMs);
        return true;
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
    bool listenOnce(QString *error)
    {
        bool listening = m_server->listen(m_socketPath);
        // The name holds this process's id, so a socket already there was left by a process
        // that had the same id before and ended without removing it.
        if (!listening && m_server->serverError() == QAbstractSocket::AddressInUseError) {
            QLocalServer::removeServer(m_socketPath);
            listening = m_server->listen(m_socketPath);
        }
        if (!listening) {
            *error = m_server->errorString();
            return false;
        }
#ifdef Q_OS_UNIX
        m_socketFile = socketFileId(m_socketPath);
#endif
        return true;
    }

    void acceptConnections()
    {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            if (m_connections.size() >= std::size_t(InstanceBus::kMaxConnections))
                dropIdlest();
            auto *connection = new BusConnection(++m_lastConnectionId, socket, m_relay, m_identity, m_limits,
                [this](BusConnection *finished) { forget(finished); }, this);
            // An answer reaches the connection on this thread, if both are still there by then.
            connection->setReply([send = m_replies.sender(), this, id = connection->id()](const QByteArray &bytes) {
                send([this, id, bytes] { deliverReply(id, bytes); });
            });
            m_connections.push_back(connection);
        }
        checkSocket();
    }

    void dropIdlest()
    {
        BusConnection *idlest = nullptr;
        for (BusConnection *connection : m_connections) {
            if (!idlest || connection->lastActivity() < idlest->lastActivity())
                idlest = connection;
        }
        if (idlest)
            idlest->drop(); // forgets it
    }

    void forget(BusConnection *connection)
    {
        std::erase(m_connections, connection);
    }

    // Makes the socket again when the server no longer listens or its file is gone.
    void checkSocket()
    {
        bool intact = m_server->isListening();
#ifdef Q_OS_UNIX
        intact = intact && socketFileId(m_socketPath) == m_socketFile;
#endif
        if (intact) {
            m_lossReported = false;
            return;
        }
        // Removes the file at the name, if any: the name holds this process's id, so it is ours.
        m_server->close();
        QString error;
        const bool listening = listenOnce(&error);
        if (!m_lossReported || listening) {
            if (listening)
                qCWarning(lcInstances).noquote() << tr("The socket for other instances was lost and is made again: %1")
                                                        .arg(QDir::toNativeSeparators(m_socketPath));
            else
                qCWarning(lcInstances).noquote() << tr("The socket for other instances was lost and cannot be made "
                                                       "again yet: %1").arg(error);
        }
        m_lossReported = !listening;
    }

    static QString tr(const char *text) { return QCoreApplication::translate("InstanceBus", text); }

    void deliverReply(quint64 id, const QByteArray &bytes)
    {
        for (BusConnection *connection : m_connections) {
            if (connection->id() == id)
                connection->reply(bytes);
        }
    }

    std::shared_future<void> m_stopPosted;
    CommandRelay *m_relay;
    ThreadRelay m_replies; // runs the answers on this (the bus) thread
    quint64 m_lastConnectionId = 0;
    QByteArray m_identity;
    ConnectionLimits m_limits;
    QString m_socketPath;
    QLocalServer *m_server = nullptr;
    std::vector<BusConnection *> m_connections; // open ones, oldest first
#ifdef Q_OS_UNIX
    SocketFileId m_socketFile;
#endif
    bool m_lossReported = false;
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

public:
    CommandRelay *relay() const { return m_relay.get(); }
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
    QString note;
    const QString folder = socketFolder(&m_error, &note);
    if (folder.isEmpty()) {
        qCWarning(lcInstances).noquote() << m_error;
        return false;
    }
    if (!note.isEmpty())
        qCWarning(lcInstances).noquote() << note;
    const QString path = folder + u'/' + socketBaseName(m_programFilePath) + u'-'
        + QString::number(QCoreApplication::applicationPid());

    auto thread = std::make_unique<InstanceBusThread>(path, m_receiver,
        encodeIdentityFrame(QCoreApplication::applicationPid(), m_programFilePath), ConnectionLimits{m_deadlineMs, m_byteLimit});
    thread->relay()->setStatusProvider(m_statusProvider);
    thread->relay()->setNamedCommands(m_named);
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

namespace {

#ifdef Q_OS_UNIX
// Why folder cannot take the sockets, or an empty text when it can: it must be a real folder (not
// a link), the user's own, closed to everyone else. With create, a missing folder is made with
// mode 0700.
QString folderProblem(const QString &folder, bool create)
{
    const QByteArray native = QFile::encodeName(folder);
    if (create && ::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return qt_error_string(errno);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0)
        return qt_error_string(errno);
    if (!S_ISDIR(info.st_mode))
        return QCoreApplication::translate("InstanceBus", "it is not a folder");
    if (info.st_uid != ::geteuid())
        return QCoreApplication::translate("InstanceBus", "it belongs to another user");
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return QCoreApplication::translate("InstanceBus", "others may open it");
    return QString();
}

QString usualSocketFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        return QDir::cleanPath(runtime + u"/lapsmith"_s);
    return QDir::cleanPath(QDir::tempPath() + u"/lapsmith-"_s + QString::number(::geteuid()));
}
#endif

} // namespace

QString InstanceBus::fallbackSocketFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        return QString();
    return QDir::cleanPath(cache + u"/lapsmith"_s);
}

QString InstanceBus::socketFolder(QString *error, QString *note)
{
#ifdef Q_OS_UNIX
    const auto refusal = [](const QString &folder, const QString &problem) {
        return tr("The folder \"%1\" for other instances is not used: %2").arg(QDir::toNativeSeparators(folder), problem);
    };
    const QString chosen = qEnvironmentVariable("LAPSMITH_INSTANCE_DIR");
    if (!chosen.isEmpty()) {
        // Whoever names the folder gets that one or none.
        const QString folder = QDir::cleanPath(chosen);
        const QString problem = folderProblem(folder, true);
        if (problem.isEmpty())
            return folder;
        if (error)
            *error = refusal(folder, problem);
        return QString();
    }
    const QString usual = usualSocketFolder();
    const QString problem = folderProblem(usual, true);
    if (problem.isEmpty())
        return usual;
    // Anyone may have made the usual folder first in a shared temporary folder: then the user's
    // own cache folder serves, which nobody else can take.
    QString text = refusal(usual, problem);
    const QString fallback = fallbackSocketFolder();
    if (!fallback.isEmpty() && fallback != usual) {
        QDir().mkpath(QFileInfo(fallback).path());
        const QString fallbackProblem = folderProblem(fallback, true);
        if (fallbackProblem.isEmpty()) {
            if (note)
                *note = tr("%1; \"%2\" is used instead").arg(text, QDir::toNativeSeparators(fallback));
            return fallback;
        }
        text = tr("%1; nor is \"%2\": %3").arg(text, QDir::toNativeSeparators(fallback), fallbackProblem);
    }
    if (error)
        *error = text;
    return QString();
#else
    Q_UNUSED(note);
    if (error)
        *error = tr("Instances do not find each other on this system");
    return QString();
#endif
}

QStringList InstanceBus::searchFolders()
{
    QStringList folders;
    const QString folder = socketFolder();
    if (!folder.isEmpty())
        folders << folder;
#ifdef Q_OS_UNIX
    // An instance that started while the usual folder could not be used listens in the fallback
    // folder; it is searched as well whenever it is there, without making it.
    if (qEnvironmentVariableIsEmpty("LAPSMITH_INSTANCE_DIR")) {
        const QString fallback = fallbackSocketFolder();
        if (!fallback.isEmpty() && !folders.contains(fallback) && folderProblem(fallback, false).isEmpty())
            folders << fallback;
    }
#endif
    return folders;
}

QString InstanceBus::socketBaseName(const QString &programFilePath)
{
    const QByteArray hash = QCryptographicHash::hash(programFilePath.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(hash.toHex().left(16));
}

namespace {

// A live instance of this program file, connected, that told its identity.
struct Peer
{
    QString path;
    qint64 pid = 0;
    std::unique_ptr<QLocalSocket> socket;
    QByteArray buffer; // what came after the identity frame
};

// Connects to every live instance of programFilePath other than this process, and keeps those that
// answer with exactly that path (letter case included) in time. Sockets whose process has gone are
// removed on the way.
std::vector<Peer> connectToInstances(const QString &programFilePath)
{
    std::vector<Peer> peers;
    const QStringList folders = InstanceBus::searchFolders();
    if (folders.isEmpty())
        return peers;
    const QString ownBase = InstanceBus::socketBaseName(programFilePath);
    const qint64 ownPid = QCoreApplication::applicationPid();

    for (const QString &folder : folders) {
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
    }

    const QDeadlineTimer searchDeadline(InstanceBus::kSearchTimeoutMs);
    std::vector<Peer> found;
    for (Peer &peer : peers) {
        QLocalSocket &socket = *peer.socket;
        QDeadlineTimer deadline(qMin<qint64>(InstanceBus::kAnswerTimeoutMs, searchDeadline.remainingTime()));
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
        found.push_back(std::move(peer));
    }
    return found;
}

bool writeAll(QLocalSocket &socket, const QByteArray &bytes, int timeoutMs)
{
    socket.write(bytes);
    socket.flush();
    const QDeadlineTimer deadline(timeoutMs);
    while (socket.bytesToWrite() > 0 && socket.state() == QLocalSocket::ConnectedState) {
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            break;
    }
    return socket.bytesToWrite() == 0 && socket.state() == QLocalSocket::ConnectedState;
}

// Reads the status frame that answers a request on peer's connection, waiting up to timeoutMs.
bool readStatus(Peer &peer, int timeoutMs, RemoteStatus *status)
{
    QLocalSocket &socket = *peer.socket;
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        peer.buffer.append(socket.readAll());
        const FrameStatus frame = takeStatusFrame(&peer.buffer, status);
        if (frame != FrameStatus::Incomplete)
            return frame == FrameStatus::Complete;
        if (socket.state() != QLocalSocket::ConnectedState || deadline.hasExpired())
            return false;
        if (!socket.waitForReadyRead(int(deadline.remainingTime())) && socket.bytesAvailable() == 0)
            return false;
    }
}

} // namespace

int InstanceBus::findInstances(const QString &programFilePath, bool tellToExit)
{
    std::vector<Peer> peers = connectToInstances(programFilePath);
    for (Peer &peer : peers) {
        QLocalSocket &socket = *peer.socket;
        if (tellToExit) {
            socket.write(encodeCommandFrame(kRemoteExit));
            socket.flush();
            if (socket.bytesToWrite() > 0)
                socket.waitForBytesWritten(kAnswerTimeoutMs);
        }
        socket.disconnectFromServer();
    }
    return int(peers.size());
}

InstanceBus::Delivery InstanceBus::sendToOwner(const QString &programFilePath, int message, RemoteStatus *status)
{
    return sendToOwner(programFilePath, message, QString(), status);
}

InstanceBus::Delivery InstanceBus::sendToOwner(const QString &programFilePath, int message, const QString &stopwatchWord,
                                               RemoteStatus *status)
{
    std::vector<Peer> peers = connectToInstances(programFilePath);
    if (peers.empty())
        return Delivery::NoInstance;
    const QByteArray request = encodeCommandFrame(kRemoteStatusRequest);
    // Every copy is asked at once; the one that owns the stored state takes the command.
    for (Peer &peer : peers)
        peer.socket->write(request);
    for (Peer &peer : peers)
        peer.socket->flush();
    Peer *owner = nullptr;
    const QDeadlineTimer searchDeadline(kStatusTimeoutMs);
    for (Peer &peer : peers) {
        RemoteStatus answer;
        if (readStatus(peer, int(searchDeadline.remainingTime()), &answer) && answer.ownsState) {
            owner = &peer;
            if (status)
                *status = answer;
            break;
        }
    }
    for (Peer &peer : peers) {
        if (&peer != owner)
            peer.socket->disconnectFromServer();
    }
    if (!owner)
        return Delivery::NoOwner;
    Delivery delivery = Delivery::Delivered;
    if (message == kRemoteExit) {
        // The owner ends on it and answers nothing more.
        if (!writeAll(*owner->socket, encodeCommandFrame(message), kStatusTimeoutMs))
            delivery = Delivery::NotConfirmed;
    } else if (!stopwatchWord.isEmpty()) {
        // For one stopwatch: the command (if any) and a request about that stopwatch behind it.
        QByteArray bytes = encodeNamedCommandFrame(kRemoteStatusRequest, stopwatchWord);
        if (message != 0)
            bytes.prepend(encodeNamedCommandFrame(message, stopwatchWord));
        RemoteStatus after;
        if (!writeAll(*owner->socket, bytes, kStatusTimeoutMs) || !readStatus(*owner, kStatusTimeoutMs, &after))
            delivery = Delivery::NotConfirmed;
        else if (status)
            *status = after;
    } else if (message != 0) {
        // The answer to the request behind the command comes once the command has run.
        RemoteStatus after;
        if (!writeAll(*owner->socket, encodeCommandFrame(message) + request, kStatusTimeoutMs)
            || !readStatus(*owner, kStatusTimeoutMs, &after))
            delivery = Delivery::NotConfirmed;
        else if (status)
            *status = after;
    }
    owner->socket->disconnectFromServer();
    return delivery;
}

bool findOtherInstances()
{
    const InstanceBus *bus = InstanceBus::current();
    // Asked by a window being shown: a run that only ends the others shows none.
    return bus && bus->findOtherInstances();
}

namespace {

// Keeps the lock on the stored state for as long as its parent lives.
class StateLockHolder : public QObject
{
public:
    explicit StateLockHolder(QObject *parent)
        : QObject(parent)
    {
        setObjectName(u"stateLock"_s);
    }
    InstanceLock lock;
};

} // namespace

bool takeStateOwnership(QObject *holder, const QString &dataFileName)
{
    if (findOtherInstances())
        return false;
    // Without a settings file there is nothing to lock beside: the bus alone decides.
    if (dataFileName.isEmpty())
        return true;
    auto *keeper = dynamic_cast<StateLockHolder *>(holder->findChild<QObject *>(u"stateLock"_s, Qt::FindDirectChildrenOnly));
    if (!keeper)
        keeper = new StateLockHolder(holder);
    if (keeper->lock.isLocked())
        return true;
    const QString lockFileName = InstanceLock::lockFileNameFor(dataFileName);
    // The settings file's folder may not be there yet (it is made at the first save).
    const QString folder = QFileInfo(lockFileName).absolutePath();
    if (!QFileInfo::exists(folder))
        QDir().mkpath(folder);
    const InstanceLock::Outcome outcome = keeper->lock.tryLock(lockFileName);
    if (outcome == InstanceLock::Outcome::Locked)
        return true;
    if (outcome == InstanceLock::Outcome::CannotCreate) {
        // Where no lock can be made, no copy of this user can write the state either: this copy
        // keeps it, so that the user sees the stopwatch and hears of every save that fails,
        // instead of a clear stopwatch that silently keeps nothing.
        qCWarning(lcInstances).noquote()
            << QCoreApplication::translate("InstanceBus",
                   "The lock \"%1\" cannot be made (%2); this copy keeps the stored stopwatch state, "
                   "as no other copy answers")
                   .arg(QDir::toNativeSeparators(lockFileName), keeper->lock.errorString());
        return true;
    }
    qCWarning(lcInstances).noquote()
        << QCoreApplication::translate("InstanceBus",
               "This copy leaves the stored stopwatch state alone: the lock \"%1\" cannot be taken: %2")
               .arg(QDir::toNativeSeparators(lockFileName), keeper->lock.errorString());
    return false;
}

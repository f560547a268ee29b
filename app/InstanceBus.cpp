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
#include <QPointer>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <atomic>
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

// One connection to this instance: the identity goes out at once, command frames come in.
struct ConnectionLimits
{
    int deadlineMs;
    qint64 byteLimit;
};

class BusConnection : public QObject
{
public:
    BusConnection(QLocalSocket *socket, QObject *receiver, const QByteArray &identity, ConnectionLimits limits,
        QObject *parent)
        : QObject(parent)
        , m_socket(socket)
        , m_receiver(receiver)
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
            for (const TCommandFrame &frame : TakeCommandFrames(&m_buffer)) {
                QCoreApplication::postEvent(m_receiver,
                    new TRemoteCommandEvent(frame.message, frame.marker1, frame.marker2));
            }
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
    QObject *m_receiver;
    qint64 m_byteLimit;
    QByteArray m_buffer;
    qint64 m_received = 0;
    bool m_done = false;
};

} // namespace

// Lives on the bus thread: accepts connections and serves them.
class InstanceBusServer : public QObject
{
public:
    InstanceBusServer(QObject *receiver, const QByteArray &identity, ConnectionLimits limits)
        : m_receiver(receiver)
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
                new BusConnection(socket, m_receiver, m_identity, m_limits, this);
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

private:
    QObject *m_receiver;
    QByteArray m_identity;
    ConnectionLimits m_limits;
    QLocalServer *m_server = nullptr;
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
    if (m_thread) {
        // The server closes, and removes its socket, on its own thread.
        QMetaObject::invokeMethod(m_server, [server = m_server] { delete server; }, Qt::BlockingQueuedConnection);
        m_thread->quit();
        m_thread->wait();
    }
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

    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(u"InstanceBus"_s);
    m_server = new InstanceBusServer(m_receiver, EncodeIdentityFrame(QCoreApplication::applicationPid(), m_programFilePath),
        ConnectionLimits{m_deadlineMs, m_byteLimit});
    m_server->moveToThread(m_thread.get());
    m_thread->start();
    bool listening = false;
    QString error;
    QMetaObject::invokeMethod(m_server, [&] { listening = m_server->listen(path, &error); },
        Qt::BlockingQueuedConnection);
    if (!listening) {
        m_error = tr("Other instances cannot reach this one: %1").arg(error);
        qCWarning(lcInstances).noquote() << m_error;
        QMetaObject::invokeMethod(m_server, [server = m_server] { delete server; }, Qt::BlockingQueuedConnection);
        m_server = nullptr;
        m_thread->quit();
        m_thread->wait();
        m_thread.reset();
        return false;
    }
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
        TInstanceIdentity identity;
        TFrameStatus status = TFrameStatus::Incomplete;
        for (;;) {
            peer.buffer.append(socket.readAll());
            status = TakeIdentityFrame(&peer.buffer, &identity);
            if (status != TFrameStatus::Incomplete || socket.state() != QLocalSocket::ConnectedState)
                break;
            if (!socket.waitForReadyRead(int(deadline.remainingTime())) && socket.bytesAvailable() == 0)
                break;
        }
        if (status != TFrameStatus::Complete || identity.processId != peer.pid || identity.programPath != programFilePath) {
            socket.abort();
            continue;
        }
        ++found;
        if (tellToExit) {
            socket.write(EncodeCommandFrame(WM_REMOTE_EXIT));
            socket.flush();
            if (socket.bytesToWrite() > 0)
                socket.waitForBytesWritten(kAnswerTimeoutMs);
        }
        socket.disconnectFromServer();
    }
    return found;
}

bool FindOtherInstances()
{
    const InstanceBus *bus = InstanceBus::current();
    return bus && bus->findOtherInstances(CloseRequested);
}

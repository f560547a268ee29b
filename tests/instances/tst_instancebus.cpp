// The instance bus inside one process: the folder of the sockets is the user's alone or not used,
// a peer counts only when it answers with exactly this program's path and its own process id,
// sockets of ended processes are cleared, and a connection is held to its deadline and its size.

#include "app/CommandFrame.h"
#include "app/InstanceBus.h"
#include "common/RemoteCommands.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QRegularExpression>
#include <QThread>

#include <future>
#include <memory>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kWaitMs = 30000;

// Another instance as a search meets it: listens at a socket path of the test's choosing and
// answers every connection with the given bytes, on a thread of its own as the bus does.
class FakePeer : public QThread
{
public:
    FakePeer(const QString &socketPath, const QByteArray &answer, bool closeAtOnce)
        : m_socketPath(socketPath)
        , m_answer(answer)
        , m_closeAtOnce(closeAtOnce)
    {
    }
    // Ended as the bus thread is, in ways the thread sanitizer can follow.
    ~FakePeer() override
    {
        if (m_stop) {
            QCoreApplication::postEvent(m_stopper, m_stop);
            m_stopPosted.set_value();
        }
        if (m_ended.valid())
            m_ended.wait();
        wait();
    }
    bool begin()
    {
        std::future<QEvent *> listening = m_listening.get_future();
        m_ended = m_endPromise.get_future();
        start();
        m_stop = listening.get();
        return m_stop != nullptr;
    }

protected:
    void run() override
    {
        serve();
        m_endPromise.set_value();
    }

private:
    void serve()
    {
        QLocalServer server;
        server.setSocketOptions(QLocalServer::UserAccessOption);
        const bool listening = server.listen(m_socketPath);
        connect(&server, &QLocalServer::newConnection, &server, [&] {
            while (QLocalSocket *socket = server.nextPendingConnection()) {
                socket->setParent(&server);
                socket->write(m_answer);
                socket->flush();
                if (m_closeAtOnce)
                    socket->disconnectFromServer();
            }
        });
        if (!listening) {
            m_listening.set_value(nullptr);
            return;
        }
        Stopper stopper(m_stopPosted.get_future());
        m_stopper = &stopper;
        m_listening.set_value(new QEvent(Stopper::stopType()));
        exec();
    }

    class Stopper : public QObject
    {
    public:
        explicit Stopper(std::future<void> posted) : m_posted(std::move(posted)) {}
        static QEvent::Type stopType()
        {
            static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
            return type;
        }

    protected:
        bool event(QEvent *event) override
        {
            if (event->type() != stopType())
                return QObject::event(event);
            m_posted.wait();
            QThread::currentThread()->quit();
            return true;
        }

    private:
        std::future<void> m_posted;
    };

    QString m_socketPath;
    QByteArray m_answer;
    bool m_closeAtOnce;
    std::promise<QEvent *> m_listening;
    std::promise<void> m_endPromise;
    std::future<void> m_ended;
    std::promise<void> m_stopPosted;
    QObject *m_stopper = nullptr;
    QEvent *m_stop = nullptr;
};

// Records the commands posted to it.
class Recorder : public QObject
{
public:
    QList<int> messages;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != RemoteCommandEvent::eventType())
            return QObject::event(event);
        messages.append(static_cast<RemoteCommandEvent *>(event)->message());
        return true;
    }
};

// A socket file that nothing listens on, as a process that was killed leaves it.
bool makeDeadSocket(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address {};
    if (size_t(native.size()) >= sizeof(address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}

mode_t modeOf(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
}

} // namespace

class TestInstanceBus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void documentedName();
    void privateFolder();
    void unsafeFolder_data();
    void unsafeFolder();
    void exactProgramPath_data();
    void exactProgramPath();
    void findOtherInstancesNeedsTheBus();
    void staleSockets();
    void idleConnectionIsDropped();
    void oversizedConnectionIsDropped();
    void fallbackFolder_data();
    void fallbackFolder();
    void fallbackFolderIsSearched();
    void stateOwnershipNeedsTheLock();
    void stateOwnershipNeedsNoOtherInstance();
    void connectionsAreCapped();
    void lostSocketIsMadeAgain();
    void failedAcceptKeepsListening();

private:
    // Points the socket folder at the usual place under a runtime folder of the test's own, with
    // the user's cache folder in the test's folder too.
    void useUsualFolder();
    QString usualFolder() const { return m_dir->path() + u"/run/lapsmith"_s; }
    QString cacheFolder() const { return m_dir->path() + u"/cache/lapsmith"_s; }
    QString busFolder() const { return m_dir->path() + u"/bus"_s; }
    QString socketFor(const QString &programPath, qint64 pid) const
    {
        return busFolder() + u'/' + InstanceBus::socketBaseName(programPath) + u'-' + QString::number(pid);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    qint64 m_livePid = 0; // a process that lives through the tests and is no instance
    qint64 m_deadPid = 0; // an id that no process has
};

void TestInstanceBus::initTestCase()
{
    // The process that started the test lives through it.
    m_livePid = ::getppid();
    QVERIFY(m_livePid > 1);
    // A process id that no process has: the highest free one.
    qint64 pidMax = 4194304;
    QFile limit(u"/proc/sys/kernel/pid_max"_s);
    if (limit.open(QIODevice::ReadOnly))
        pidMax = limit.readAll().trimmed().toLongLong();
    for (qint64 pid = pidMax - 1; pid > 1 && m_deadPid == 0; --pid) {
        if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            m_deadPid = pid;
    }
    QVERIFY(m_deadPid > 0);
}

void TestInstanceBus::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    qputenv("LAPSMITH_INSTANCE_DIR", QFile::encodeName(busFolder()));
}

void TestInstanceBus::cleanup()
{
    qunsetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_CACHE_HOME");
    m_dir.reset();
}

void TestInstanceBus::useUsualFolder()
{
    qunsetenv("LAPSMITH_INSTANCE_DIR");
    const QString runtime = m_dir->path() + u"/run"_s;
    QCOMPARE(::mkdir(QFile::encodeName(runtime).constData(), 0700), 0);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_dir->path() + u"/cache"_s));
}

// The rule the README gives other programs for finding an instance.
void TestInstanceBus::documentedName()
{
    QCOMPARE(InstanceBus::socketBaseName(u"/opt/Lapsmith/lapsmith"_s), u"0d07e2f4756e947c"_s);
    QVERIFY(InstanceBus::socketBaseName(u"/opt/lapsmith/lapsmith"_s) != u"0d07e2f4756e947c"_s);
}

// The folder is made for the user alone; the socket in it too, and it goes with the bus.
void TestInstanceBus::privateFolder()
{
    QString error;
    QCOMPARE(InstanceBus::socketFolder(&error), busFolder());
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(modeOf(busFolder()) & 07777, mode_t(0700));

    Recorder recorder;
    QString socket;
    {
        InstanceBus bus(QCoreApplication::applicationFilePath(), &recorder);
        QVERIFY2(bus.listen(), qPrintable(bus.errorString()));
        socket = bus.socketPath();
        QCOMPARE(socket, socketFor(QCoreApplication::applicationFilePath(), QCoreApplication::applicationPid()));
        const mode_t mode = modeOf(socket);
        QVERIFY(S_ISSOCK(mode));
        QCOMPARE(mode & 077, mode_t(0));
        QCOMPARE(QDir(busFolder()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QFileInfo(socket).fileName()});
    }
    QVERIFY(!QFile::exists(socket));
}

// A folder that others may open, or that is not the user's own, is not used at all.
void TestInstanceBus::unsafeFolder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("group may open it") << u"mode 0750"_s;
    QTest::newRow("others may open it") << u"mode 0701"_s;
    QTest::newRow("open to all") << u"mode 0777"_s;
    QTest::newRow("another user's") << u"owner"_s;
    QTest::newRow("a link to a private folder") << u"link"_s;
    QTest::newRow("a file") << u"file"_s;
}

void TestInstanceBus::unsafeFolder()
{
    QFETCH(QString, kind);
    const QByteArray folder = QFile::encodeName(busFolder());
    if (kind.startsWith(u"mode "_s)) {
        QVERIFY(QDir().mkpath(busFolder()));
        QCOMPARE(::chmod(folder.constData(), mode_t(kind.mid(5).toUInt(nullptr, 8))), 0);
    } else if (kind == u"owner") {
        if (::geteuid() != 0)
            QSKIP("Giving the folder to another user needs root.");
        QCOMPARE(::mkdir(folder.constData(), 0700), 0);
        QCOMPARE(::chown(folder.constData(), 65534, 65534), 0);
    } else if (kind == u"link") {
        const QString target = m_dir->path() + u"/private"_s;
        QCOMPARE(::mkdir(QFile::encodeName(target).constData(), 0700), 0);
        QVERIFY(QFile::link(target, busFolder()));
    } else {
        QFile file(busFolder());
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const mode_t before = modeOf(busFolder());

    QString error;
    QVERIFY(InstanceBus::socketFolder(&error).isEmpty());
    QVERIFY(error.contains(QDir::toNativeSeparators(busFolder())));
    Recorder recorder;
    InstanceBus bus(QCoreApplication::applicationFilePath(), &recorder);
    QVERIFY(!bus.listen());
    QVERIFY(!bus.isListening());
    QVERIFY(!bus.errorString().isEmpty());
    QCOMPARE(InstanceBus::findInstances(QCoreApplication::applicationFilePath(), false), 0);
    QCOMPARE(modeOf(busFolder()), before); // left as it was
    if (QFileInfo(busFolder()).isDir() && !QFileInfo(busFolder()).isSymLink())
        QVERIFY(QDir(busFolder()).isEmpty(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot));
}

// Only an answer with exactly this program's path (letter case included) and the process id of
// the socket's name is an instance; a wrong, garbled, missing or late answer is none.
void TestInstanceBus::exactProgramPath_data()
{
    QTest::addColumn<QString>("answerPath");
    QTest::addColumn<int>("answerPid"); // 1: the socket's own process id
    QTest::addColumn<QByteArray>("rawAnswer");
    QTest::addColumn<bool>("closeAtOnce");
    QTest::addColumn<int>("found");

    const QString path = u"/opt/Lapsmith/lapsmith"_s;
    QTest::newRow("exactly this program") << path << 1 << QByteArray() << false << 1;
    QTest::newRow("and the peer closes") << path << 1 << QByteArray() << true << 1;
    QTest::newRow("other letter case") << u"/opt/lapsmith/lapsmith"_s << 1 << QByteArray() << false << 0;
    QTest::newRow("another folder") << u"/opt/Lapsmith2/lapsmith"_s << 1 << QByteArray() << false << 0;
    QTest::newRow("a slash more") << u"/opt/Lapsmith//lapsmith"_s << 1 << QByteArray() << false << 0;
    QTest::newRow("another process id") << path << 2 << QByteArray() << false << 0;
    QTest::newRow("garbage") << QString() << 0 << "hello, I am lapsmith"_ba << false << 0;
    QTest::newRow("a command frame") << QString() << 0 << encodeCommandFrame(kRemoteStart) << false << 0;
    QTest::newRow("cut short") << path << 1 << QByteArray("cut") << true << 0;
    QTest::newRow("silent") << QString() << 0 << QByteArray() << false << 0;
    QTest::newRow("closes without a word") << QString() << 0 << QByteArray() << true << 0;
}

void TestInstanceBus::exactProgramPath()
{
    QFETCH(QString, answerPath);
    QFETCH(int, answerPid);
    QFETCH(QByteArray, rawAnswer);
    QFETCH(bool, closeAtOnce);
    QFETCH(int, found);
    const QString path = u"/opt/Lapsmith/lapsmith"_s;
    const qint64 pid = m_livePid;
    QByteArray answer = rawAnswer;
    if (!answerPath.isEmpty()) {
        const QByteArray frame = encodeIdentityFrame(answerPid == 1 ? pid : pid + 1, answerPath);
        answer = rawAnswer == "cut" ? frame.left(frame.size() - 1) : frame;
    }
    QVERIFY(!InstanceBus::socketFolder().isEmpty());
    FakePeer peer(socketFor(path, pid), answer, closeAtOnce);
    QVERIFY(peer.begin());
    QCOMPARE(InstanceBus::findInstances(path, false), found);
    // The peer's socket is left alone: its process lives.
    QVERIFY(QFile::exists(socketFor(path, pid)));
}

// The main window's question is answered only in a process that takes part in the bus.
void TestInstanceBus::findOtherInstancesNeedsTheBus()
{
    const QString self = QCoreApplication::applicationFilePath();
    const qint64 pid = m_livePid;
    QVERIFY(!InstanceBus::socketFolder().isEmpty());
    FakePeer peer(socketFor(self, pid), encodeIdentityFrame(pid, self), false);
    QVERIFY(peer.begin());
    QCOMPARE(InstanceBus::findInstances(self, false), 1);
    QVERIFY(!findOtherInstances());

    Recorder recorder;
    {
        InstanceBus bus(self, &recorder);
        QVERIFY(bus.listen());
        QCOMPARE(InstanceBus::current(), &bus);
        QVERIFY(findOtherInstances());
        QVERIFY(bus.findOtherInstances());
    }
    QCOMPARE(InstanceBus::current(), nullptr);
    QVERIFY(!findOtherInstances());
}

// Sockets whose process has ended are removed by a search, of any program; a socket of this
// program that nobody listens on is removed too. Others are left alone.
void TestInstanceBus::staleSockets()
{
    QVERIFY(!InstanceBus::socketFolder().isEmpty());
    const QString self = u"/opt/Lapsmith/lapsmith"_s;
    const QString other = u"/opt/Other/lapsmith"_s;
    const qint64 live = m_livePid;
    const QString deadOwn = socketFor(self, m_deadPid);
    const QString refusedOwn = socketFor(self, live);
    const QString deadOther = socketFor(other, m_deadPid);
    const QString refusedOther = socketFor(other, live);
    const QString thisProcess = socketFor(self, QCoreApplication::applicationPid());
    const QString unrelated = busFolder() + u"/notes-1"_s;
    for (const QString &path : {deadOwn, refusedOwn, deadOther, refusedOther, thisProcess, unrelated})
        QVERIFY2(makeDeadSocket(path), qPrintable(path));

    QCOMPARE(InstanceBus::findInstances(self, false), 0);
    QVERIFY(!QFile::exists(deadOwn));
    QVERIFY(!QFile::exists(refusedOwn));
    QVERIFY(!QFile::exists(deadOther));
    QVERIFY(QFile::exists(refusedOther));
    QVERIFY(QFile::exists(thisProcess));
    QVERIFY(QFile::exists(unrelated));
}

// A connection that says nothing is closed at its deadline; the bus goes on serving.
void TestInstanceBus::idleConnectionIsDropped()
{
    Recorder recorder;
    InstanceBus bus(QCoreApplication::applicationFilePath(), &recorder);
    bus.setConnectionLimits(300, InstanceBus::kConnectionByteLimit);
    QVERIFY(bus.listen());

    QLocalSocket idle;
    idle.connectToServer(bus.socketPath());
    QVERIFY(idle.waitForConnected(kWaitMs));
    QTRY_COMPARE_WITH_TIMEOUT(idle.state(), QLocalSocket::UnconnectedState, kWaitMs);

    QLocalSocket next;
    next.connectToServer(bus.socketPath());
    QVERIFY(next.waitForConnected(kWaitMs));
    next.write(encodeCommandFrame(kRemoteReset));
    QVERIFY(next.waitForBytesWritten(kWaitMs));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.messages, QList<int>{kRemoteReset}, kWaitMs);
}

// A connection that brings more than its share is closed; what came before the limit is taken.
void TestInstanceBus::oversizedConnectionIsDropped()
{
    Recorder recorder;
    InstanceBus bus(QCoreApplication::applicationFilePath(), &recorder);
    bus.setConnectionLimits(InstanceBus::kConnectionDeadlineMs, 100 * kCommandFrameSize);
    QVERIFY(bus.listen());

    QLocalSocket flood;
    flood.connectToServer(bus.socketPath());
    QVERIFY(flood.waitForConnected(kWaitMs));
    QByteArray frames;
    for (int i = 0; i < 100; ++i)
        frames += encodeCommandFrame(kRemoteStop);
    flood.write(frames);
    QVERIFY(flood.waitForBytesWritten(kWaitMs));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.messages.size(), 100, kWaitMs);
    QCOMPARE(flood.state(), QLocalSocket::ConnectedState);
    flood.write(encodeCommandFrame(kRemoteStart));
    QTRY_COMPARE_WITH_TIMEOUT(flood.state(), QLocalSocket::UnconnectedState, kWaitMs);
    QCoreApplication::processEvents();
    QCOMPARE(recorder.messages.size(), 100);
    QVERIFY(!recorder.messages.contains(kRemoteStart));
}

// Anyone may make the usual folder first where it lies in a shared folder: a link, a file, a pipe,
// a folder of another user or one open to all. The bus then listens in the user's cache folder,
// made private, says so, and leaves the usual folder as it found it.
void TestInstanceBus::fallbackFolder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("fallbackUsable");
    QTest::newRow("another user's folder") << u"owner"_s << true;
    QTest::newRow("a link to a private folder") << u"link"_s << true;
    QTest::newRow("a file") << u"file"_s << true;
    QTest::newRow("a pipe") << u"fifo"_s << true;
    QTest::newRow("open to all") << u"mode"_s << true;
    QTest::newRow("and the cache folder is a file") << u"file"_s << false;
}

void TestInstanceBus::fallbackFolder()
{
    QFETCH(QString, kind);
    QFETCH(bool, fallbackUsable);
    useUsualFolder();
    const QByteArray usual = QFile::encodeName(usualFolder());
    if (kind == u"owner") {
        if (::geteuid() != 0)
            QSKIP("Giving the folder to another user needs root.");
        QCOMPARE(::mkdir(usual.constData(), 0700), 0);
        QCOMPARE(::chown(usual.constData(), 65534, 65534), 0);
    } else if (kind == u"link") {
        const QString target = m_dir->path() + u"/private"_s;
        QCOMPARE(::mkdir(QFile::encodeName(target).constData(), 0700), 0);
        QVERIFY(QFile::link(target, usualFolder()));
    } else if (kind == u"file") {
        QFile file(usualFolder());
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (kind == u"fifo") {
        QCOMPARE(::mkfifo(usual.constData(), 0600), 0);
    } else {
        QCOMPARE(::mkdir(usual.constData(), 0700), 0);
        QCOMPARE(::chmod(usual.constData(), 0777), 0);
    }
    if (!fallbackUsable) {
        QVERIFY(QDir().mkpath(m_dir->path() + u"/cache"_s));
        QFile file(cacheFolder());
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const mode_t before = modeOf(usualFolder());

    QString error;
    QString note;
    const QString folder = InstanceBus::socketFolder(&error, &note);
    QCOMPARE(modeOf(usualFolder()), before);
    Recorder recorder;
    InstanceBus bus(QCoreApplication::applicationFilePath(), &recorder);
    if (!fallbackUsable) {
        QVERIFY(folder.isEmpty());
        QVERIFY2(error.contains(usualFolder()) && error.contains(cacheFolder()), qPrintable(error));
        QVERIFY(!bus.listen());
        return;
    }
    QCOMPARE(folder, cacheFolder());
    QVERIFY2(note.contains(usualFolder()) && note.contains(cacheFolder()), qPrintable(note));
    QVERIFY(S_ISDIR(modeOf(cacheFolder())));
    QCOMPARE(modeOf(cacheFolder()) & 07777, mode_t(0700));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"is used instead"_s));
    QVERIFY(bus.listen());
    QCOMPARE(QFileInfo(bus.socketPath()).path(), cacheFolder());
    QCOMPARE(modeOf(usualFolder()), before);
}

// An instance that started while the usual folder could not be used is still found once it can.
void TestInstanceBus::fallbackFolderIsSearched()
{
    useUsualFolder();
    const QString path = u"/opt/Lapsmith/lapsmith"_s;
    QCOMPARE(::mkdir(QFile::encodeName(m_dir->path() + u"/cache"_s).constData(), 0700), 0);
    QCOMPARE(::mkdir(QFile::encodeName(cacheFolder()).constData(), 0700), 0);
    FakePeer peer(cacheFolder() + u'/' + InstanceBus::socketBaseName(path) + u'-' + QString::number(m_livePid),
        encodeIdentityFrame(m_livePid, path), false);
    QVERIFY(peer.begin());
    QCOMPARE(InstanceBus::socketFolder(), usualFolder());
    QCOMPARE(InstanceBus::searchFolders(), (QStringList{usualFolder(), cacheFolder()}));
    QCOMPARE(InstanceBus::findInstances(path, false), 1);
    // A fallback folder that others may open is not searched.
    QCOMPARE(::chmod(QFile::encodeName(cacheFolder()).constData(), 0755), 0);
    QCOMPARE(InstanceBus::searchFolders(), QStringList{usualFolder()});
    QCOMPARE(InstanceBus::findInstances(path, false), 0);
}

// With or without the bus, only one holder at a time owns the state stored in a file: the lock
// beside it is held as long as the holder lives. A lock that cannot be taken is said once.
void TestInstanceBus::stateOwnershipNeedsTheLock()
{
    const QString dataFile = m_dir->path() + u"/app/Data.ini"_s;
    auto first = std::make_unique<QObject>();
    QVERIFY(takeStateOwnership(first.get(), dataFile)); // the missing folder is made
    QVERIFY(QFileInfo(dataFile + u".lock"_s).isFile());
    QVERIFY(takeStateOwnership(first.get(), dataFile)); // asked again, it still owns it

    QObject second;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"leaves the stored stopwatch state alone.*another copy"_s));
    QVERIFY(!takeStateOwnership(&second, dataFile));
    first.reset();
    QVERIFY(takeStateOwnership(&second, dataFile));

    // A pipe in place of the lock: refused at once.
    const QString piped = m_dir->path() + u"/piped/Data.ini"_s;
    QVERIFY(QDir().mkpath(QFileInfo(piped).path()));
    QCOMPARE(::mkfifo(QFile::encodeName(piped + u".lock"_s).constData(), 0600), 0);
    QObject third;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"leaves the stored stopwatch state alone.*not a regular file"_s));
    QVERIFY(!takeStateOwnership(&third, piped));
}

// An instance that finds another one does not own the state and takes no lock.
void TestInstanceBus::stateOwnershipNeedsNoOtherInstance()
{
    const QString self = QCoreApplication::applicationFilePath();
    const QString dataFile = m_dir->path() + u"/Data.ini"_s;
    QVERIFY(!InstanceBus::socketFolder().isEmpty());
    FakePeer peer(socketFor(self, m_livePid), encodeIdentityFrame(m_livePid, self), false);
    QVERIFY(peer.begin());
    Recorder recorder;
    InstanceBus bus(self, &recorder);
    QVERIFY(bus.listen());
    QObject holder;
    QVERIFY(!takeStateOwnership(&holder, dataFile));
    QVERIFY(!QFileInfo::exists(dataFile + u".lock"_s));
}

// However many connections come, the bus holds at most kMaxConnections: each one more drops the
// one idle longest, and a new one is served as ever.
void TestInstanceBus::connectionsAreCapped()
{
    Recorder recorder;
    InstanceBus bus(QCoreApplication::applicationFilePath(), &recorder);
    QVERIFY(bus.listen());
    const int count = InstanceBus::kMaxConnections + 36;
    std::vector<std::unique_ptr<QLocalSocket>> held;
    for (int i = 0; i < count; ++i) {
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(bus.socketPath());
        QVERIFY(socket->waitForConnected(kWaitMs));
        // Accepted once the identity has come.
        QVERIFY(socket->waitForReadyRead(kWaitMs));
        held.push_back(std::move(socket));
    }
    const auto connected = [&held](int from, int to) {
        int n = 0;
        for (int i = from; i < to; ++i) {
            held[size_t(i)]->waitForReadyRead(0);
            n += held[size_t(i)]->state() == QLocalSocket::ConnectedState ? 1 : 0;
        }
        return n;
    };
    QTRY_COMPARE_WITH_TIMEOUT(connected(0, count), InstanceBus::kMaxConnections, kWaitMs);
    QCOMPARE(connected(count - InstanceBus::kMaxConnections, count), InstanceBus::kMaxConnections);

    QLocalSocket next;
    next.connectToServer(bus.socketPath());
    QVERIFY(next.waitForConnected(kWaitMs));
    QVERIFY(next.waitForReadyRead(kWaitMs));
    next.write(encodeCommandFrame(kRemoteReset));
    QVERIFY(next.waitForBytesWritten(kWaitMs));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.messages, QList<int>{kRemoteReset}, kWaitMs);
    // The oldest of those left made room for it.
    QTRY_COMPARE_WITH_TIMEOUT(connected(0, count), InstanceBus::kMaxConnections - 1, kWaitMs);
    QCOMPARE(connected(count - InstanceBus::kMaxConnections, count - InstanceBus::kMaxConnections + 1), 0);
}

// A socket file that is removed under the bus is made again, and the bus is reached there.
void TestInstanceBus::lostSocketIsMadeAgain()
{
    Recorder recorder;
    InstanceBus bus(QCoreApplication::applicationFilePath(), &recorder);
    QVERIFY(bus.listen());
    QVERIFY(QFile::remove(bus.socketPath()));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"lost and is made again"_s));
    QTRY_VERIFY_WITH_TIMEOUT(S_ISSOCK(modeOf(bus.socketPath())), kWaitMs);
    QLocalSocket next;
    next.connectToServer(bus.socketPath());
    QVERIFY(next.waitForConnected(kWaitMs));
    next.write(encodeCommandFrame(kRemoteStart));
    QVERIFY(next.waitForBytesWritten(kWaitMs));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.messages, QList<int>{kRemoteStart}, kWaitMs);
}

// When the process has no file descriptor left, the accept of a connection fails and the server
// stops listening (Qt closes it and removes its file). Once descriptors are free again the bus
// listens again.
void TestInstanceBus::failedAcceptKeepsListening()
{
    Recorder recorder;
    InstanceBus bus(QCoreApplication::applicationFilePath(), &recorder);
    QVERIFY(bus.listen());
    const QByteArray native = QFile::encodeName(bus.socketPath());
    sockaddr_un address {};
    QVERIFY(size_t(native.size()) < sizeof(address.sun_path));
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));

    rlimit limit {};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlimit saved = limit;
    const int open = int(QDir(u"/proc/self/fd"_s).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size());
    limit.rlim_cur = rlim_t(open + 8);
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    // Connections that wait to be accepted, until no descriptor is left.
    std::vector<int> clients;
    for (int i = 0; i < 64; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            break;
        clients.push_back(fd);
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0)
            break;
    }
    QElapsedTimer clock;
    clock.start();
    while (S_ISSOCK(modeOf(bus.socketPath())) && clock.elapsed() < 5000)
        QTest::qWait(20);
    const bool lost = !S_ISSOCK(modeOf(bus.socketPath()));
    QTest::qWait(2 * InstanceBus::kSocketCheckIntervalMs); // it cannot be made again meanwhile
    for (const int fd : clients)
        ::close(fd);
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    QVERIFY2(lost, "the accept did not fail");

    QTRY_VERIFY_WITH_TIMEOUT(S_ISSOCK(modeOf(bus.socketPath())), kWaitMs);
    QLocalSocket next;
    next.connectToServer(bus.socketPath());
    QVERIFY(next.waitForConnected(kWaitMs));
    next.write(encodeCommandFrame(kRemoteStop));
    QVERIFY(next.waitForBytesWritten(kWaitMs));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.messages, QList<int>{kRemoteStop}, kWaitMs);
}

QTEST_GUILESS_MAIN(TestInstanceBus)
#include "tst_instancebus.moc"

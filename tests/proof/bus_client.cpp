// bus_client SOCKET: connects to a running program's socket, sends what comes on standard input
// as it stands, and says what happened, one line each:
//   "connected", "identity <n> bytes", "sent <n> bytes", "closed by the program" or "still open".
// Exit code 0 once connected and every byte was sent or the program closed the connection
// (which it may do after 1 MiB), 2 when it could not connect at all. Ends within 15 s.
//
// bus_client --hold COUNT SECONDS SOCKET: opens COUNT connections to the socket, one after the
// other, sends nothing and holds them for SECONDS (raising its own limit of open files as far as
// it may), then says "held <n> of COUNT" once every connection was tried, and at the end "still
// open <n>" for those the program has not closed meanwhile. Exit code 0 when at least one
// connection was made, 2 otherwise.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifdef Q_OS_UNIX
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

void say(const QByteArray &line)
{
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

#ifdef Q_OS_UNIX
int hold(long count, int seconds, const char *socketPath)
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < rlim_t(count + 64)) {
        limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? rlim_t(count + 64) : qMin(limit.rlim_max, rlim_t(count + 64));
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    sockaddr_un address {};
    if (std::strlen(socketPath) >= sizeof(address.sun_path))
        return 2;
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socketPath);
    std::vector<int> held;
    long failed = 0;
    for (long i = 0; i < count; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            ++failed;
            continue;
        }
        // A connect waits while the program's queue of new connections is full: not for ever.
        const timeval wait{2, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
            ::close(fd);
            ++failed;
            continue;
        }
        held.push_back(fd);
    }
    say("held " + QByteArray::number(qsizetype(held.size())) + " of " + QByteArray::number(qlonglong(count)));
    ::sleep(unsigned(seconds));
    qsizetype open = 0;
    for (const int fd : held) {
        pollfd state{fd, POLLRDHUP, 0};
        if (::poll(&state, 1, 0) == 0)
            ++open;
    }
    say("still open " + QByteArray::number(open));
    for (const int fd : held)
        ::close(fd);
    return held.empty() ? 2 : 0;
}
#endif

} // namespace

int main(int argc, char **argv)
{
#ifdef Q_OS_UNIX
    if (argc == 5 && std::strcmp(argv[1], "--hold") == 0)
        return hold(std::strtol(argv[2], nullptr, 10), std::atoi(argv[3]), argv[4]);
#endif
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("usage: bus_client SOCKET < bytes\n       bus_client --hold COUNT SECONDS SOCKET\n", stderr);
        return 1;
    }
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = input.readAll();

    QLocalSocket socket;
    socket.connectToServer(QString::fromLocal8Bit(argv[1]));
    if (!socket.waitForConnected(5000)) {
        say("cannot connect: " + socket.errorString().toUtf8());
        return 2;
    }
    say("connected");
    QElapsedTimer clock;
    clock.start();
    qint64 received = 0;
    qint64 sent = 0;
    bool closed = false;
    while (sent < bytes.size() && !closed && clock.elapsed() < 10000) {
        const qint64 n = socket.write(bytes.constData() + sent, qMin<qint64>(64 * 1024, bytes.size() - sent));
        if (n < 0) {
            closed = true;
            break;
        }
        sent += n;
        while (socket.bytesToWrite() > 0 && socket.state() == QLocalSocket::ConnectedState)
            socket.waitForBytesWritten(1000);
        closed = socket.state() != QLocalSocket::ConnectedState;
        if (!closed)
            received += socket.readAll().size();
    }
    // A moment for the program to read the last bytes (or to close the connection on its side).
    if (!closed && socket.waitForReadyRead(300) && socket.state() == QLocalSocket::ConnectedState)
        received += socket.readAll().size();
    closed = closed || socket.state() != QLocalSocket::ConnectedState;
    say("identity " + QByteArray::number(received) + " bytes");
    say("sent " + QByteArray::number(sent) + " bytes");
    say(closed ? "closed by the program" : "still open");
    socket.disconnectFromServer();
    return 0;
}

// bus_client SOCKET: connects to a running program's socket, sends what comes on standard input
// as it stands, and says what happened, one line each:
//   "connected", "identity <n> bytes", "sent <n> bytes", "closed by the program" or "still open".
// Exit code 0 once connected and every byte was sent or the program closed the connection
// (which it may do after 1 MiB), 2 when it could not connect at all. Ends within 15 s.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>

#include <cstdio>

namespace {

void say(const QByteArray &line)
{
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("usage: bus_client SOCKET < bytes\n", stderr);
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

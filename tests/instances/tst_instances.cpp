// Instances as real processes: a helper program (instance_helper) takes part in the bus as the
// program does, started twice from one folder and once from a copy in another folder. Each test
// has an instance folder of its own ($LAPSMITH_INSTANCE_DIR), so parallel runs never meet, and
// every helper ends by itself if a test hangs.

#include "app/CommandFrame.h"
#include "common/RemoteCommands.h"
#include "SpawnedProcess.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <csignal>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kWaitMs = 30000; // generous: the machine may be loaded

// One helper process and the lines it printed.
class Helper
{
public:
    Helper(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
        const QString &outputFile)
        : m_process(program, arguments, environment, outputFile)
    {
    }

    QStringList lines() const { return QString::fromUtf8(m_process.output()).split(u'\n', Qt::SkipEmptyParts); }
    // The rest of the first line that begins with prefix, once it is there; null if the helper
    // ended or the wait ran out first.
    QString waitFor(const QString &prefix)
    {
        QString found;
        [[maybe_unused]] const bool done = QTest::qWaitFor([&] {
            const bool ended = m_process.hasEnded(); // before reading: all it printed is there then
            for (const QString &line : lines()) {
                if (line.startsWith(prefix)) {
                    found = line.mid(prefix.size());
                    return true;
                }
            }
            return ended;
        }, kWaitMs);
        return found;
    }
    QStringList commands() const
    {
        QStringList result;
        for (const QString &line : lines()) {
            if (line.startsWith(u"command "_s))
                result.append(line.mid(8));
        }
        return result;
    }
    bool waitForCommands(int count)
    {
        return QTest::qWaitFor([&] { return commands().size() >= count || m_process.hasEnded(); }, kWaitMs)
            && commands().size() >= count;
    }
    bool waitForEnd() { return QTest::qWaitFor([&] { return m_process.hasEnded(); }, kWaitMs); }
    bool running() { return m_process.started() && !m_process.hasEnded(); }
    int exitCode() const { return m_process.exitCode(); }
    qint64 pid() const { return m_process.pid(); }
    void kill(int signal) { m_process.kill(signal); }

private:
    SpawnedProcess m_process;
};

QString commandLine(int message, quint32 marker1 = kRemoteMarker1, quint32 marker2 = kRemoteMarker2)
{
    return u"%1 %2 %3"_s.arg(message).arg(marker1).arg(marker2);
}

bool sendBytes(const QString &socketPath, const QByteArray &bytes)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(kWaitMs))
        return false;
    socket.write(bytes);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(kWaitMs))
            return false;
    }
    socket.disconnectFromServer();
    return true;
}

} // namespace

class TestInstances : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void secondInstanceFindsFirst();
    void copyElsewhereIsNotSeen();
    void closeEndsTheOthers();
    void markers_data();
    void markers();
    void burstOfFrames();
    void crashedInstanceIsCleared();

private:
    std::unique_ptr<Helper> start(const QString &program, const QString &mode)
    {
        return std::make_unique<Helper>(program, QStringList{mode}, m_environment, nextOutputFile());
    }
    std::unique_ptr<Helper> serve(const QString &program)
    {
        auto helper = start(program, u"serve"_s);
        m_lastSocket = helper->waitFor(u"listening "_s);
        return helper;
    }
    int found(const QString &program, const QString &mode = u"find"_s)
    {
        Helper helper(program, {mode}, m_environment, nextOutputFile());
        const QString n = helper.waitFor(u"found "_s);
        helper.waitForEnd();
        return n.isNull() ? -1 : n.toInt();
    }

    QString nextOutputFile() { return m_dir->path() + u"/out-"_s + QString::number(++m_outputs); }

    std::unique_ptr<QTemporaryDir> m_dir;
    int m_outputs = 0;
    QString m_program = QStringLiteral(LAPSMITH_INSTANCE_HELPER);
    QString m_copy;
    QString m_lastSocket;
    QProcessEnvironment m_environment;
};

void TestInstances::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.insert(u"LAPSMITH_INSTANCE_DIR"_s, m_dir->path() + u"/bus"_s);
    m_environment.insert(u"LAPSMITH_HELPER_SECONDS"_s, u"60"_s);
    QVERIFY(QDir().mkpath(m_dir->path() + u"/other"_s));
    m_copy = m_dir->path() + u"/other/instance_helper"_s;
    QVERIFY(QFile::copy(m_program, m_copy));
}

void TestInstances::cleanup()
{
    m_dir.reset();
}

// The first instance finds none, the second finds the first, and a search finds both; the
// socket and its folder are the user's alone.
void TestInstances::secondInstanceFindsFirst()
{
    auto first = serve(m_program);
    QVERIFY(!m_lastSocket.isEmpty());
    const QString firstSocket = m_lastSocket;
    QCOMPARE(first->waitFor(u"others "_s), u"0"_s);
    QCOMPARE(first->waitFor(u"owns "_s), u"1"_s);

    auto second = serve(m_program);
    QCOMPARE(second->waitFor(u"others "_s), u"1"_s);
    QCOMPARE(second->waitFor(u"owns "_s), u"0"_s);
    QCOMPARE(found(m_program), 2);

    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(firstSocket).constData(), &info), 0);
    QVERIFY(S_ISSOCK(info.st_mode));
    QCOMPARE(info.st_mode & 077, 0u);
    QCOMPARE(::stat(QFile::encodeName(m_dir->path() + u"/bus"_s).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, 0700u);
}

// A copy of the program file in another folder is another program: neither sees the other.
void TestInstances::copyElsewhereIsNotSeen()
{
    auto original = serve(m_program);
    QCOMPARE(original->waitFor(u"others "_s), u"0"_s);
    auto copy = serve(m_copy);
    QCOMPARE(copy->waitFor(u"others "_s), u"0"_s);
    QCOMPARE(copy->waitFor(u"owns "_s), u"1"_s);
    QCOMPARE(found(m_program), 1);
    QCOMPARE(found(m_copy), 1);
}

// CLOSE ends every other instance of the same program file, and only those.
void TestInstances::closeEndsTheOthers()
{
    auto first = serve(m_program);
    auto second = serve(m_program);
    QCOMPARE(second->waitFor(u"others "_s), u"1"_s);
    auto copy = serve(m_copy);
    QCOMPARE(copy->waitFor(u"others "_s), u"0"_s);

    QCOMPARE(found(m_program, u"close"_s), 2);
    for (Helper *helper : {first.get(), second.get()}) {
        QVERIFY(helper->waitForEnd());
        QCOMPARE(helper->exitCode(), 0);
        QCOMPARE(helper->commands(), QStringList{commandLine(kRemoteExit)});
    }
    QVERIFY(copy->running());
    QVERIFY(copy->commands().isEmpty());
    QCOMPARE(found(m_program), 0);

    QCOMPARE(found(m_copy, u"close"_s), 1);
    QVERIFY(copy->waitForEnd());
    QCOMPARE(copy->exitCode(), 0);
}

// START with wrong markers does nothing; with the right ones it runs. STOP after it, with the
// markers, shows that everything before it has been handled.
void TestInstances::markers_data()
{
    QTest::addColumn<quint32>("marker1");
    QTest::addColumn<quint32>("marker2");
    QTest::addColumn<bool>("runs");

    QTest::newRow("right markers") << kRemoteMarker1 << kRemoteMarker2 << true;
    QTest::newRow("wrong first") << quint32(kRemoteMarker1 + 1) << kRemoteMarker2 << false;
    QTest::newRow("wrong second") << kRemoteMarker1 << quint32(0) << false;
    QTest::newRow("swapped") << kRemoteMarker2 << kRemoteMarker1 << false;
    QTest::newRow("none") << quint32(0) << quint32(0) << false;
}

void TestInstances::markers()
{
    QFETCH(quint32, marker1);
    QFETCH(quint32, marker2);
    QFETCH(bool, runs);
    auto instance = serve(m_program);
    QVERIFY(!m_lastSocket.isEmpty());
    QVERIFY(sendBytes(m_lastSocket, encodeCommandFrame(kRemoteStart, marker1, marker2) + encodeCommandFrame(kRemoteStop)));
    QVERIFY(instance->waitForCommands(runs ? 2 : 1));
    QStringList expected;
    if (runs)
        expected.append(commandLine(kRemoteStart));
    expected.append(commandLine(kRemoteStop));
    QCOMPARE(instance->commands(), expected);
}

// A thousand stray frames among a thousand commands, in one burst: every command arrives, in
// order, and the instance goes on answering searches and taking commands.
void TestInstances::burstOfFrames()
{
    auto instance = serve(m_program);
    QVERIFY(!m_lastSocket.isEmpty());

    QRandomGenerator random(2024);
    const int numbers[] = {kRemoteStop, kRemoteStart, kRemoteReset};
    QByteArray burst;
    QStringList expected;
    for (int i = 0; i < 1000; ++i) {
        switch (i % 5) {
        case 0: { // random bytes
            QByteArray bytes(16, Qt::Uninitialized);
            for (char &c : bytes)
                c = char(random.bounded(256));
            burst += bytes;
            break;
        }
        case 1:
            burst += encodeCommandFrame(kRemoteStart, kRemoteMarker1 ^ quint32(random.generate() | 1), kRemoteMarker2);
            break;
        case 2:
            burst += encodeCommandFrame(1387 + int(random.bounded(1000)));
            break;
        case 3:
            burst += encodeCommandFrame(kRemoteReset).left(1 + int(random.bounded(15)));
            break;
        default: {
            QByteArray other = encodeCommandFrame(kRemoteStart);
            other[3] = char(2 + random.bounded(250));
            burst += other;
            break;
        }
        }
        const int message = numbers[random.bounded(3)];
        burst += encodeCommandFrame(message);
        expected.append(commandLine(message));
    }
    QVERIFY(sendBytes(m_lastSocket, burst));
    QVERIFY(instance->waitForCommands(1000));
    QCOMPARE(instance->commands(), expected);

    QCOMPARE(found(m_program), 1);
    QVERIFY(sendBytes(m_lastSocket, encodeCommandFrame(kRemoteStop)));
    QVERIFY(instance->waitForCommands(1001));
    QCOMPARE(instance->commands().last(), commandLine(kRemoteStop));
    QVERIFY(instance->running());
}

// An instance that was killed leaves its socket; the next search removes it and does not count it.
void TestInstances::crashedInstanceIsCleared()
{
    auto crashed = serve(m_program);
    const QString socket = m_lastSocket;
    QVERIFY(!socket.isEmpty());
    QVERIFY(crashed->waitFor(u"owns "_s) == u"1"_s);
    crashed->kill(SIGKILL);
    QVERIFY(crashed->waitForEnd());
    QVERIFY(QFile::exists(socket));

    auto next = serve(m_program);
    QCOMPARE(next->waitFor(u"others "_s), u"0"_s);
    QVERIFY(!QFile::exists(socket));
}

QTEST_GUILESS_MAIN(TestInstances)
#include "tst_instances.moc"

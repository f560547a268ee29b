// Several stopwatches on the session bus (a private one: the test runs under dbus-run-session),
// without a window: each stopwatch of a set at /org/orvanta/Lapsmith/Stopwatch/N with its Name,
// the main path standing for the selected one; calls reach the stopwatch of their path; objects
// follow the set's additions, removals, renames and selection; calls of the wrong types change
// nothing.

#include "app/StopwatchBus.h"
#include "common/RemoteCommands.h"
#include "stopwatch/StopwatchSession.h"
#include "stopwatch/StopwatchSet.h"
#include "tests/ManualClock.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kService = u"org.orvanta.Lapsmith"_s;
const QString kInterface = u"org.orvanta.Lapsmith.Stopwatch"_s;

// Records the PropertiesChanged signals of one path.
class ChangeLog : public QObject
{
    Q_OBJECT
public:
    ChangeLog(QDBusConnection bus, const QString &path)
    {
        bus.connect(kService, path, u"org.freedesktop.DBus.Properties"_s, u"PropertiesChanged"_s, this,
                    SLOT(changed(QDBusMessage)));
    }
    QList<QVariantMap> changes;
public slots:
    void changed(const QDBusMessage &message)
    {
        changes << qdbus_cast<QVariantMap>(message.arguments().at(1));
    }
};

} // namespace

class TestStopwatchSetBus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void objectsPerStopwatch();
    void callsReachTheirStopwatch_data();
    void callsReachTheirStopwatch();
    void followsTheSet();
    void wrongTypesChangeNothing();

private:
    QDBusMessage call(const QString &path, const QString &method, const QList<QVariant> &args = {},
                      const QString &interface = kInterface);
    QVariant property(const QString &path, const QString &name);
    void startService();

    ManualClock m_clock{46013.5};
    std::unique_ptr<StopwatchSet> m_set;
    std::unique_ptr<LapsmithBusService> m_service;
    QList<QPair<int, int>> m_commands; // (index, message) as the set's owner was asked
    QDBusConnection m_client{QString()};
};

void TestStopwatchSetBus::initTestCase()
{
    if (!QDBusConnection::sessionBus().isConnected())
        QSKIP("needs a session bus (runs under dbus-run-session)");
    m_client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"client"_s);
    QVERIFY(m_client.isConnected());
}

void TestStopwatchSetBus::init()
{
    Clock::setInstance(&m_clock);
    m_set = std::make_unique<StopwatchSet>();
    m_set->rename(0, u"Kitchen"_s);
    m_set->add(u"Track"_s);
    m_set->add(u"Pool"_s);
    m_commands.clear();
}

void TestStopwatchSetBus::cleanup()
{
    m_service.reset();
    if (m_set)
        m_set->shutdown();
    m_set.reset();
    Clock::setInstance(nullptr);
}

void TestStopwatchSetBus::startService()
{
    m_service = std::make_unique<LapsmithBusService>();
    // The owner runs each command on the stopwatch it is for, as the window's actions would.
    QVERIFY(m_service->start(m_set.get(), [this](int index, int message) {
        m_commands << qMakePair(index, message);
        StopwatchSession *s = m_set->session(index);
        if (!s)
            return;
        if (message == kRemoteStart)
            s->start();
        else if (message == kRemoteLap && s->isRunning())
            s->lap();
        else if (message == kRemoteStop)
            s->stop();
    }));
}

QDBusMessage TestStopwatchSetBus::call(const QString &path, const QString &method, const QList<QVariant> &args,
                                       const QString &interface)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
    message.setArguments(args);
    return m_client.call(message, QDBus::BlockWithGui, 5000);
}

QVariant TestStopwatchSetBus::property(const QString &path, const QString &name)
{
    const QDBusMessage reply = call(path, u"Get"_s, {kInterface, name}, u"org.freedesktop.DBus.Properties"_s);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return QVariant();
    return reply.arguments().at(0).value<QDBusVariant>().variant();
}

void TestStopwatchSetBus::objectsPerStopwatch()
{
    startService();
    const QString base = u"/org/orvanta/Lapsmith/Stopwatch/"_s;
    QCOMPARE(property(base + u"1"_s, u"Name"_s).toString(), u"Kitchen"_s);
    QCOMPARE(property(base + u"2"_s, u"Name"_s).toString(), u"Track"_s);
    QCOMPARE(property(base + u"3"_s, u"Name"_s).toString(), u"Pool"_s);
    QVERIFY(!property(base + u"4"_s, u"Name"_s).isValid());
    // The main path stands for the selected one, the first at the start.
    QCOMPARE(property(u"/org/orvanta/Lapsmith"_s, u"Name"_s).toString(), u"Kitchen"_s);
    QCOMPARE(property(base + u"2"_s, u"LapCount"_s).toInt(), 0);
}

void TestStopwatchSetBus::callsReachTheirStopwatch_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("index");
    QTest::newRow("the second by its path") << u"/org/orvanta/Lapsmith/Stopwatch/2"_s << 0 << 1;
    QTest::newRow("the third by its path") << u"/org/orvanta/Lapsmith/Stopwatch/3"_s << 0 << 2;
    QTest::newRow("the main path: the selected") << u"/org/orvanta/Lapsmith"_s << 2 << 2;
    QTest::newRow("the main path: the first selected") << u"/org/orvanta/Lapsmith"_s << 0 << 0;
}

void TestStopwatchSetBus::callsReachTheirStopwatch()
{
    QFETCH(QString, path);
    QFETCH(int, selected);
    QFETCH(int, index);
    m_set->select(selected);
    startService();
    QSignalSpy lapAdded(m_set->session(index), &StopwatchSession::lapAdded);
    QCOMPARE(call(path, u"Start"_s).type(), QDBusMessage::ReplyMessage);
    m_clock.advanceMSecs(1500);
    QCOMPARE(call(path, u"Lap"_s).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(m_commands, (QList<QPair<int, int>>{{index, kRemoteStart}, {index, kRemoteLap}}));
    for (int i = 0; i < m_set->count(); ++i)
        QCOMPARE(m_set->session(i)->laps().size(), i == index ? 1 : 0);
    QCOMPARE(property(path, u"LapCount"_s).toInt(), 1);
    QCOMPARE(property(path, u"Elapsed"_s).toLongLong(), 1500);
}

void TestStopwatchSetBus::followsTheSet()
{
    startService();
    ChangeLog mainLog(m_client, u"/org/orvanta/Lapsmith"_s);
    ChangeLog trackLog(m_client, u"/org/orvanta/Lapsmith/Stopwatch/2"_s);
    QTest::qWait(100); // the match rules reach the bus
    m_set->session(1)->start();
    m_clock.advanceMSecs(2000);
    m_set->session(1)->lap();

    // The selection moves: the main path tells the new one's state and name.
    QVERIFY(m_set->select(1));
    QTRY_VERIFY(!mainLog.changes.isEmpty() && mainLog.changes.last().value(u"Name"_s) == u"Track"_s);
    QCOMPARE(mainLog.changes.last().value(u"LapCount"_s).toInt(), 1);
    QCOMPARE(property(u"/org/orvanta/Lapsmith"_s, u"Running"_s).toBool(), true);

    // A rename reaches its object and the main path, which stands for it.
    trackLog.changes.clear();
    QVERIFY(m_set->rename(1, u"Track B"_s));
    QTRY_VERIFY(!trackLog.changes.isEmpty());
    QCOMPARE(trackLog.changes.last().value(u"Name"_s).toString(), u"Track B"_s);
    QCOMPARE(property(u"/org/orvanta/Lapsmith/Stopwatch/2"_s, u"Name"_s).toString(), u"Track B"_s);
    QTRY_COMPARE(property(u"/org/orvanta/Lapsmith"_s, u"Name"_s).toString(), u"Track B"_s);

    // A removal takes its object off the bus; the others keep their paths.
    QVERIFY(m_set->remove(1));
    QCOMPARE(call(u"/org/orvanta/Lapsmith/Stopwatch/2"_s, u"Lap"_s).type(), QDBusMessage::ErrorMessage);
    QCOMPARE(property(u"/org/orvanta/Lapsmith/Stopwatch/3"_s, u"Name"_s).toString(), u"Pool"_s);
    QCOMPARE(property(u"/org/orvanta/Lapsmith"_s, u"Name"_s).toString(), u"Kitchen"_s); // the selection moved back
    // A call to the third, now at index 1, reaches it.
    m_commands.clear();
    QCOMPARE(call(u"/org/orvanta/Lapsmith/Stopwatch/3"_s, u"Start"_s).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(m_commands, (QList<QPair<int, int>>{{1, kRemoteStart}}));
    QVERIFY(m_set->session(1)->isRunning());

    // An added one gets a number never given before.
    QVERIFY(m_set->add(u"Garden"_s));
    QCOMPARE(property(u"/org/orvanta/Lapsmith/Stopwatch/4"_s, u"Name"_s).toString(), u"Garden"_s);
    QVERIFY(!property(u"/org/orvanta/Lapsmith/Stopwatch/2"_s, u"Name"_s).isValid());
}

void TestStopwatchSetBus::wrongTypesChangeNothing()
{
    startService();
    const QString path = u"/org/orvanta/Lapsmith/Stopwatch/2"_s;
    const QDBusMessage withArgument = call(path, u"Start"_s, {42});
    QCOMPARE(withArgument.type(), QDBusMessage::ErrorMessage);
    QCOMPARE(withArgument.errorName(), u"org.freedesktop.DBus.Error.UnknownMethod"_s);
    const QDBusMessage setName = call(path, u"Set"_s, {kInterface, u"Name"_s, QVariant::fromValue(QDBusVariant(u"X"_s))},
                                      u"org.freedesktop.DBus.Properties"_s);
    QCOMPARE(setName.type(), QDBusMessage::ErrorMessage);
    QVERIFY(m_commands.isEmpty());
    QCOMPARE(m_set->name(1), u"Track"_s);
    QVERIFY(!m_set->session(1)->isRunning());
}

QTEST_GUILESS_MAIN(TestStopwatchSetBus)
#include "tst_stopwatchsetbus.moc"

// The portal back end of the global keys on a private session bus (the test runs under
// dbus-run-session) with the stand-in portal: new keys close the session before and bind in one
// new session; no keys close it; an Activated signal runs the command of the session in effect.

#include "app/GlobalShortcuts.h"
#include "app/PortalShortcuts.h"
#include "common/RemoteCommands.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestPortalShortcuts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void triggers_data();
    void triggers();
    void rebindAndRelease();

private:
    QStringList log(const QString &start) const;
    void activate(const QString &id);

    QTemporaryDir m_dir;
    QProcess m_portal;
};

void TestPortalShortcuts::initTestCase()
{
    if (!QDBusConnection::sessionBus().isConnected())
        QSKIP("needs a session bus (runs under dbus-run-session)");
    m_portal.start(QStringLiteral(LAPSMITH_PORTAL_STANDIN), {m_dir.filePath(u"portal.log"_s)});
    QVERIFY(m_portal.waitForStarted());
    // A started process has not yet claimed its bus name, so this polls for the name; isOffered()
    // asked too early could find no portal.
    QTRY_VERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(u"org.freedesktop.portal.Desktop"_s).value());
    QVERIFY(PortalShortcuts::isOffered());
}

void TestPortalShortcuts::cleanupTestCase()
{
    m_portal.kill();
    m_portal.waitForFinished();
}

QStringList TestPortalShortcuts::log(const QString &start) const
{
    // The file is read afresh on each call, and a missing file gives an empty list, so callers can
    // poll this while the log grows.
    QFile file(m_dir.filePath(u"portal.log"_s));
    QStringList lines;
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.startsWith(start.toUtf8()))
                lines << QString::fromUtf8(line);
        }
    }
    return lines;
}

void TestPortalShortcuts::activate(const QString &id)
{
    QDBusMessage call = QDBusMessage::createMethodCall(u"org.freedesktop.portal.Desktop"_s, u"/org/freedesktop/portal/desktop"_s,
                                                       u"org.orvanta.PortalStandIn"_s, u"Activate"_s);
    call << id;
    // The reply is not awaited. The command runs only once the event loop turns, which the
    // callers' polling or waiting provides.
    QDBusConnection::sessionBus().asyncCall(call);
}

void TestPortalShortcuts::triggers_data()
{
    QTest::addColumn<QKeyCombination>("key");
    QTest::addColumn<QString>("trigger");
    QTest::newRow("F9") << QKeyCombination(Qt::Key_F9) << u"F9"_s;
    QTest::newRow("Ctrl+Alt+L") << QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_L) << u"CTRL+ALT+l"_s;
    QTest::newRow("Shift+Meta+5") << QKeyCombination(Qt::ShiftModifier | Qt::MetaModifier, Qt::Key_5) << u"SHIFT+LOGO+5"_s;
    QTest::newRow("Ctrl+Space") << QKeyCombination(Qt::ControlModifier, Qt::Key_Space) << u"CTRL+Space"_s;
}

void TestPortalShortcuts::triggers()
{
    QFETCH(QKeyCombination, key);
    QTEST(PortalShortcuts::triggerText(key), "trigger");
}

void TestPortalShortcuts::rebindAndRelease()
{
    QList<int> ran;
    GlobalShortcuts shortcuts([&ran](int message) { ran << message; });
    const QKeyCombination ctrlAltL(Qt::ControlModifier | Qt::AltModifier, Qt::Key_L);
    QVERIFY(shortcuts.apply(GlobalKeys{{}, ctrlAltL, {}}).isEmpty());
    QCOMPARE(shortcuts.backend(), GlobalShortcuts::Backend::Portal);
    QTRY_COMPARE(log(u"BindShortcuts"_s).size(), 1);
    // The second word of the line names the session; it is kept to check later which session was
    // closed.
    const QString first = log(u"CreateSession"_s).value(0).section(u' ', 1, 1);
    activate(u"lap"_s);
    QTRY_COMPARE(ran, QList<int>{kRemoteLap});

    // Other keys: the session before goes, one new session takes them.
    QVERIFY(shortcuts.apply(GlobalKeys{QKeyCombination(Qt::Key_F9), ctrlAltL, {}}).isEmpty());
    QTRY_COMPARE(log(u"BindShortcuts"_s).size(), 2);
    // Polling stops as soon as the second bind shows up, so a surplus session could still be on
    // its way. The pause lets it arrive before the exact count.
    QTest::qWait(200);
    QCOMPARE(log(u"CreateSession"_s).size(), 2);
    QCOMPARE(log(u"Close "_s), QStringList{u"Close "_s + first});
    const QString second = log(u"CreateSession"_s).value(1).section(u' ', 1, 1);
    QVERIFY(log(u"BindShortcuts"_s).value(1).contains(u"start-stop=F9"_s));
    activate(u"start-stop"_s);
    // The list is never cleared, so a signal that ran its command twice would show as well.
    QTRY_COMPARE(ran, (QList<int>{kRemoteLap, kRemoteStartStop}));

    // No keys: the session goes, and a signal for it runs nothing.
    QVERIFY(shortcuts.apply(GlobalKeys{}).isEmpty());
    QTRY_COMPARE(log(u"Close "_s).size(), 2);
    QCOMPARE(log(u"Close "_s).value(1), u"Close "_s + second);
    activate(u"lap"_s);
    // That nothing happens can't be polled for; the wait gives a wrongly run command time to show.
    QTest::qWait(200);
    QCOMPARE(ran.size(), 2);
}

QTEST_GUILESS_MAIN(TestPortalShortcuts)
#include "tst_portalshortcuts.moc"

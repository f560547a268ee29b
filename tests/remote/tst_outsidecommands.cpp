// Commands from outside the window (the instance bus, D-Bus, global keys) run the stopwatch's own
// actions, as its keys and menus do: the same actions fire, in the same order, and the state they
// leave is the state the keys leave; a Reset from outside also resets a running stopwatch.

#include "tests/gui/MainWindowFixture.h"

#include "common/RemoteCommands.h"

#include <QAction>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

enum class Before { Clear, Running, Stopped };

// The names of the stopwatch's actions, in the order they fired.
class ActionLog : public QObject
{
public:
    explicit ActionLog(MainWindow *window)
    {
        for (QAction *a : window->commands()) {
            if (a->objectName() == u"actStart"_s || a->objectName() == u"actStop"_s
                || a->objectName() == u"actLap"_s || a->objectName() == u"actReset"_s)
                connect(a, &QAction::triggered, this, [this, a] { fired << a->objectName(); });
        }
    }
    QStringList fired;
};

} // namespace

Q_DECLARE_METATYPE(Before)

class TestOutsideCommands : public QObject
{
    Q_OBJECT

private slots:
    void runTheActions_data();
    void runTheActions();
};

void TestOutsideCommands::runTheActions_data()
{
    QTest::addColumn<Before>("before");
    QTest::addColumn<int>("message");
    QTest::addColumn<bool>("posted"); // through the queue as the instance bus does, or at once as D-Bus
    QTest::addColumn<QStringList>("fired");
    QTest::addColumn<bool>("runningAfter");
    QTest::addColumn<bool>("clearAfter");
    QTest::addColumn<int>("lapsAfter");

    const QStringList none;
    QTest::newRow("start a clear one") << Before::Clear << int(kRemoteStart) << true << QStringList{u"actStart"_s} << true << false << 0;
    QTest::newRow("start a running one") << Before::Running << int(kRemoteStart) << false << none << true << false << 1;
    QTest::newRow("stop a running one") << Before::Running << int(kRemoteStop) << true << QStringList{u"actStop"_s} << false << false << 1;
    QTest::newRow("stop a stopped one") << Before::Stopped << int(kRemoteStop) << false << none << false << false << 1;
    QTest::newRow("lap while running") << Before::Running << int(kRemoteLap) << false << QStringList{u"actLap"_s} << true << false << 2;
    QTest::newRow("lap while stopped") << Before::Stopped << int(kRemoteLap) << true << none << false << false << 1;
    QTest::newRow("toggle a running one") << Before::Running << int(kRemoteStartStop) << false << QStringList{u"actStop"_s} << false << false << 1;
    QTest::newRow("toggle a stopped one") << Before::Stopped << int(kRemoteStartStop) << true << QStringList{u"actStart"_s} << true << false << 1;
    QTest::newRow("reset a stopped one") << Before::Stopped << int(kRemoteReset) << false << QStringList{u"actReset"_s} << false << true << 0;
    QTest::newRow("reset a running one: stop, then reset") << Before::Running << int(kRemoteReset) << true
                                                           << QStringList{u"actStop"_s, u"actReset"_s} << false << true << 0;
    QTest::newRow("reset a clear one") << Before::Clear << int(kRemoteReset) << false << none << false << true << 0;
    QTest::newRow("unknown number") << Before::Running << 1400 << true << none << true << false << 1;
}

void TestOutsideCommands::runTheActions()
{
    QFETCH(Before, before);
    QFETCH(int, message);
    QFETCH(bool, posted);
    QFETCH(QStringList, fired);
    QFETCH(bool, runningAfter);
    QFETCH(bool, clearAfter);
    QFETCH(int, lapsAfter);
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    StopwatchSession *session = f->session();
    if (before != Before::Clear) {
        session->start();
        fx.clock.advanceMSecs(2000);
        session->lap();
        fx.clock.advanceMSecs(1000);
        if (before == Before::Stopped)
            session->stop();
    }
    ActionLog log(f);
    if (posted) {
        postRemoteCommand(f, message);
        QCoreApplication::processEvents();
    } else {
        sendRemoteCommand(f, message);
    }
    QCOMPARE(log.fired, fired);
    QCOMPARE(session->isRunning(), runningAfter);
    QCOMPARE(session->isClear(), clearAfter);
    QCOMPARE(session->laps().size(), lapsAfter);
    // The buttons follow as they do after the keys.
    QCOMPARE(part<QPushButton>(f, "btnStart")->text(), runningAfter ? u"Stop"_s : u"Start"_s);
    session->shutdown();
}

QTEST_MAIN(TestOutsideCommands)
#include "tst_outsidecommands.moc"

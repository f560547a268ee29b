// A stopwatch's view and its commands: several at once, each on its own session; the commands
// run by name or by their enum; updates of the refresh loop painted at once.

#include "common/DateTime.h"
#include "tests/ManualClock.h"
#include "stopwatch/StopwatchSession.h"
#include "stopwatch/TimeText.h"
#include "ui/main/LapListView.h"
#include "ui/widgets/StopwatchActions.h"
#include "ui/main/StopwatchView.h"
#include "ui/widgets/TimeLabel.h"

#include <QAction>
#include <QBackingStore>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The part of the window's backing store that holds the widget (offscreen: a plain image).
QImage shownArea(QWidget *widget)
{
    QWidget *window = widget->window();
    const auto *image = static_cast<const QImage *>(window->backingStore()->paintDevice());
    const qreal ratio = image->devicePixelRatio();
    const QRect area(widget->mapTo(window, QPoint()) * ratio, widget->size() * ratio);
    return image->copy(area);
}

template <typename T>
T *partOf(const QObject *view, const char *name)
{
    T *found = view->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no part named %s", name);
    return found;
}

} // namespace

class TestStopwatchView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void twoViewsKeepTheirOwnStopwatch();
    void commandsRunByName_data();
    void commandsRunByName();
    void refreshLoopPaintsAtOnce_data();
    void refreshLoopPaintsAtOnce();

private:
    ManualClock m_clock{46013.5};
};

void TestStopwatchView::init()
{
    setTimeSeparator(u':');
    Clock::setInstance(&m_clock);
}

void TestStopwatchView::cleanup()
{
    Clock::setInstance(nullptr);
}

// Two views side by side: the commands of one act on its session only, and each shows its own.
void TestStopwatchView::twoViewsKeepTheirOwnStopwatch()
{
    QWidget window;
    StopwatchSession first(&window);
    StopwatchSession second(&window);
    auto *a = new StopwatchView(&first, &window);
    auto *b = new StopwatchView(&second, &window);
    first.reset();
    second.reset();
    QVERIFY(a->actions()->run(StopwatchCommand::Start));
    m_clock.advanceMSecs(1500);
    QVERIFY(a->actions()->run(u"actLap"_s));
    m_clock.advanceMSecs(1000);
    QVERIFY(a->actions()->run(StopwatchCommand::Lap));
    first.refreshDisplay();
    QVERIFY(first.isRunning());
    QVERIFY(!second.isRunning());
    QCOMPARE(first.laps().size(), 2);
    QCOMPARE(second.laps().size(), 0);
    QCOMPARE(partOf<LapListView>(a, "lbAlarmView")->count(), 2);
    QCOMPARE(partOf<LapListView>(b, "lbAlarmView")->count(), 0);
    QCOMPARE(partOf<TimeLabel>(a, "lblTime")->text(), formatTimeText(2500.0 / MSecsPerDay));
    QCOMPARE(partOf<TimeLabel>(b, "lblTime")->text(), formatTimeText(0));
    QCOMPARE(partOf<QPushButton>(a, "btnStart")->text(), u"Stop"_s);
    QCOMPARE(partOf<QPushButton>(b, "btnStart")->text(), u"Start"_s);
    QVERIFY(a->actions()->stop()->isEnabled());
    QVERIFY(!b->actions()->stop()->isEnabled());
    // Deleting the selected lap of one leaves the other's laps alone.
    QVERIFY(b->actions()->run(StopwatchCommand::Start));
    QVERIFY(b->actions()->run(StopwatchCommand::Lap));
    QVERIFY(a->actions()->run(StopwatchCommand::DeleteLap));
    QCOMPARE(first.laps().size(), 1);
    QCOMPARE(second.laps().size(), 1);
    QCOMPARE(partOf<LapListView>(a, "lbAlarmView")->count(), 1);
    // A lap deleted by the session itself (not through the view) leaves the list too.
    QCOMPARE(partOf<LapListView>(b, "lbAlarmView")->itemIndex(), 0);
    QVERIFY(second.deleteLap(0));
    QCOMPARE(partOf<LapListView>(b, "lbAlarmView")->count(), 0);
    QCOMPARE(partOf<LapListView>(b, "lbAlarmView")->itemIndex(), -1);
    QVERIFY(!b->actions()->deleteLap()->isEnabled());
    QCOMPARE(partOf<LapListView>(a, "lbAlarmView")->count(), 1);
    first.shutdown();
    second.shutdown();
}

// A command runs when it applies now, by its object name or its enum; an unknown name runs nothing.
void TestStopwatchView::commandsRunByName_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ran");
    QTest::addColumn<bool>("runningAfter");
    QTest::newRow("start when stopped") << false << u"actStart"_s << true << true;
    QTest::newRow("start when running") << true << u"actStart"_s << false << true;
    QTest::newRow("stop when running") << true << u"actStop"_s << true << false;
    QTest::newRow("lap when stopped") << false << u"actLap"_s << false << false;
    QTest::newRow("caption is no name") << false << u"Start"_s << false << false;
    QTest::newRow("unknown") << true << u"actNothing"_s << false << true;
}

void TestStopwatchView::commandsRunByName()
{
    QFETCH(bool, running);
    QFETCH(QString, name);
    QFETCH(bool, ran);
    QFETCH(bool, runningAfter);
    StopwatchSession session;
    StopwatchActions actions(&session, nullptr);
    session.reset();
    if (running)
        session.start();
    QCOMPARE(actions.run(name), ran);
    QCOMPARE(session.isRunning(), runningAfter);
    const std::optional<StopwatchCommand> command = StopwatchActions::commandNamed(name);
    QCOMPARE(command.has_value(), name == u"actStart"_s || name == u"actStop"_s || name == u"actLap"_s);
    if (command)
        QCOMPARE(actions.action(*command)->objectName(), name);
    session.shutdown();
}

// The refresh loop's updates are painted before the call returns; a command's wait for the
// event loop.
void TestStopwatchView::refreshLoopPaintsAtOnce_data()
{
    QTest::addColumn<bool>("fromRefreshLoop");
    QTest::newRow("refresh loop") << true;
    QTest::newRow("command") << false;
}

void TestStopwatchView::refreshLoopPaintsAtOnce()
{
    QFETCH(bool, fromRefreshLoop);
    StopwatchSession session;
    StopwatchView view(&session, nullptr);
    view.resize(564, 500);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto *label = partOf<TimeLabel>(&view, "lblTime");
    QCoreApplication::processEvents();
    // What the window holds for the label, in its backing store: from the refresh loop the new
    // digits are there when the update returns, after a command once the event loop ran.
    const QImage before = shownArea(label);
    emit session.displayChanged(u"00:00:07.00"_s, u"00:00:01.00"_s, fromRefreshLoop);
    QCOMPARE(label->text(), u"00:00:07.00"_s);
    QCOMPARE(shownArea(label) != before, fromRefreshLoop);
    QTRY_VERIFY(shownArea(label) != before);
    session.shutdown();
}

QTEST_MAIN(TestStopwatchView)
#include "tst_stopwatchview.moc"

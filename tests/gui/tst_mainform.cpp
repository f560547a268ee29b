/*
 * Drives a real main window through its session calls, actions, keys, buttons, posted remote
 * commands and data file, and checks what the window shows and what it stores. Time comes from the
 * fixture's clock, which moves when a test advances it, so the expected texts are exact. A session
 * call or action changes the stopwatch at once, but the running digits follow later, after the
 * refresh thread has sampled the clock and its update has been served; tests therefore advance the
 * clock, call runUpdates() and then read labels. Tests of stored state stop and start the window
 * on one fixture, which keeps its clock and file in between.
 */
#include "MainWindowFixture.h"

#include "common/RemoteCommands.h"
#include "stopwatch/TimerThread.h"
#include "tests/SizeRows.h"
#include "ui/widgets/ActionButton.h"
#include "ui/main/LapListView.h"
#include "ui/main/MessageBar.h"
#include "ui/main/Metronome.h"
#include "ui/widgets/TimeLabel.h"

#include <QAction>
#include <QPushButton>
#include <QFileInfo>
#include <QTimer>
#include <QElapsedTimer>
#include <QScreen>
#include <QSignalSpy>
#include <QThread>

using namespace Qt::StringLiterals;

// Qt Test runs the private slots as tests, and a slot with the suffix _data supplies the rows for
// the slot it is named after. The two helpers are kept out of that section so that they are not
// run as tests.
class TestMainForm : public QObject
{
    Q_OBJECT

private slots:
    void firstStartIsClear();
    void stateTable();
    void keysDriveTheStopwatch_data();
    void keysDriveTheStopwatch();
    void titleFollowsTheSeconds();
    void digitsArePaintedWithTheUpdate();
    void metronomeTicksOncePerSecond();
    void resetWhileRunningStopsFirst();
    void remoteCommands_data();
    void remoteCommands();
    void runningStateResumesWithTheClosedTime();
    void stoppedStateKeepsItsFrozenTime();
    void lapsComeBackNewestFirst();
    void damagedFileGivesClear_data();
    void damagedFileGivesClear();
    void wrongLapCountKeepsStoredLaps_data();
    void wrongLapCountKeepsStoredLaps();
    void saveFailureIsReportedOncePerSave();
    void deletingALapIsSavedAtDestruction();
    void optionsSavedAtDestructionAfterAMove();
    void autostartItemFollowsTheEntry();
    void webActionsOpenTheirPages_data();
    void webActionsOpenTheirPages();

private:
    static QString state(MainWindow *f);
    static void runUpdates(MainWindow *f);
};

// The enabled actions and the two buttons, as one text: "Start Stop Lap Reset | caption colour | bound".
// The run-at-log-in item adds and removes the user's entry, and its tick says whether there is one.
void TestMainForm::autostartItemFollowsTheEntry()
{
    // The configuration folders are redirected before the window is built, because the item's
    // first tick already depends on them. XDG_CONFIG_DIRS points at a subfolder that is not
    // created here, so an entry installed for the whole system cannot tick the item.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(config.filePath(u"none"_s)));
    const QString entry = config.filePath(u"autostart/Lapsmith.desktop"_s);
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    QAction *item = part<QAction>(f, "actAutostart");
    QVERIFY(item->isCheckable());
    QVERIFY(!item->isChecked());
    item->trigger();
    QVERIFY(item->isChecked());
    QVERIFY(QFileInfo::exists(entry));
    item->trigger();
    QVERIFY(!item->isChecked());
    QVERIFY(!QFileInfo::exists(entry));
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_CONFIG_DIRS");
}

void TestMainForm::webActionsOpenTheirPages_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("page");
    QTest::newRow("web site") << u"actWWW"_s << u"https://www.orvanta.com/"_s;
    QTest::newRow("help") << u"actHelp"_s << u"https://www.orvanta.com/online.html"_s;
    QTest::newRow("donate") << u"actDonate"_s << u"https://www.orvanta.com/donate.html"_s;
    QTest::newRow("other product") << u"actChimewick"_s << u"https://www.chimewick.com/advanced-stopwatch/"_s;
}

void TestMainForm::webActionsOpenTheirPages()
{
    QFETCH(QString, action);
    QFETCH(QString, page);
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    // The stopwatch runs before the action is triggered, so the last check can tell an action that
    // leaves it alone from one that stops or resets it.
    f->session()->start();
    f->findChild<QAction *>(action)->trigger();
    // Comparing with a list of one page also fails when a page is opened twice or a second page is
    // opened as well.
    QCOMPARE(fx.opened, QStringList{page});
    QVERIFY(f->session()->isRunning()); // the stopwatch is not touched
}

// Builds the text that the tests compare in one go. A disabled action is written as "-", so a
// clear window gives "Start - - - | Start green | Reset". The captions are the visible texts,
// which is why the result depends on the language of the window. A caption colour is "red" when it
// is exactly Qt::red, and whatever else it is reads as "green".
QString TestMainForm::state(MainWindow *f)
{
    QStringList parts;
    for (QAction *a : {part<QAction>(f, "actStart"), part<QAction>(f, "actStop"), part<QAction>(f, "actLap"), part<QAction>(f, "actReset")})
        parts << (a->isEnabled() ? a->text() : u"-"_s);
    const QColor colour = part<QPushButton>(f, "btnStart")->palette().color(QPalette::ButtonText);
    parts << u"|"_s << part<QPushButton>(f, "btnStart")->text() << (colour == QColor(Qt::red) ? u"red"_s : u"green"_s) << u"|"_s
          << part<ActionButton>(f, "btnReset")->action()->text();
    return parts.join(u' ');
}

// Lets the refresh thread sample the clock once and runs its update.
void TestMainForm::runUpdates(MainWindow *f)
{
    // Two further updates are awaited, not one. The first may carry a sample taken before the
    // caller moved the clock; the thread samples again after that one is served, so the second
    // shows the new time. With a count of 7 on entry the wait ends at 9. The macro runs the event
    // loop while it waits, which is what lets the updates be served. Callers use this while the
    // stopwatch runs.
    const quint64 before = f->session()->refreshThread()->updateCount();
    QTRY_VERIFY(f->session()->refreshThread()->updateCount() > before + 1);
}

// With no data file written beforehand, the window must come up in its defaults. The row height of
// 36 is the one for a display scale of 1.0.
void TestMainForm::firstStartIsClear()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    QCOMPARE(f->windowTitle(), u"Lapsmith"_s);
    QCOMPARE(timeTextOf(f), u"00:00:00.00"_s);
    QCOMPARE(lapTimeTextOf(f), u"00:00:00.00"_s);
    QCOMPARE(state(f), u"Start - - - | Start green | Reset"_s);
    QVERIFY(f->session()->stopwatch().isClear());
    QVERIFY(!part<QAction>(f, "miMetronomeOn")->isChecked());
    QVERIFY(!f->isStayOnTop());
    QCOMPARE(part<LapListView>(f, "lbAlarmView")->count(), 0);
    QCOMPARE(part<LapListView>(f, "lbAlarmView")->itemHeight(), 36);
    QVERIFY(fx.errors.isEmpty());
}

// Walks one window through clear, running, stopped, resumed and clear again. After the steps that
// change the state, the check compares captions, enabled actions, list rows and stopwatch
// together, so a part that lags behind the others shows up at the step that caused it.
void TestMainForm::stateTable()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    // The failure message prints the lap start relative to the run's start beside the last split,
    // with 17 digits, enough to tell any two different doubles apart. value() is used because the
    // list may be empty: index -1 then gives a default value instead of an assertion. A failing
    // macro in here leaves the lambda, not the test, so later steps still run.
    auto check = [&](const QString &expected) {
        QCOMPARE(state(f), expected);
        // A clear stopwatch keeps stale clock values until the next start overwrites them.
        QVERIFY2(f->session()->stopwatch().isClear() || f->session()->stopwatch().lapStartMatchesLastSplit(),
                 qPrintable(QString::number(f->session()->stopwatch().startTimeLap() - f->session()->stopwatch().startTime(), 'g', 17) + u' '
                            + QString::number(f->session()->stopwatch().laps().value(f->session()->stopwatch().laps().size() - 1), 'g', 17)));
        QCOMPARE(part<LapListView>(f, "lbAlarmView")->count(), int(f->session()->stopwatch().laps().size()));
        QCOMPARE(f->session()->stopwatch().isRunning(), !part<QAction>(f, "actStart")->isEnabled());
    };
    part<QAction>(f, "actStop")->trigger(); // nothing to stop
    f->session()->lap();  // nothing to lap
    f->session()->reset(); // clear again
    check(u"Start - - - | Start green | Reset"_s);

    f->session()->start();
    check(u"- Stop Lap - | Stop red | Lap"_s);
    // The clock moves a second before start is called again. Had the second call restarted the
    // run, its start time would now be 1000 ms later.
    const DateTime startTime = f->session()->stopwatch().startTime();
    fx.clock.advanceMSecs(1000);
    f->session()->start(); // already running: nothing changes
    QCOMPARE(f->session()->stopwatch().startTime(), startTime);

    // Together with the 1000 ms above, the lap is taken at 10 seconds. The new row is selected at
    // once, and that selection is what Delete acts on, so the action must be enabled as well.
    fx.clock.advanceMSecs(9000);
    f->session()->lap();
    check(u"- Stop Lap - | Stop red | Lap"_s);
    QCOMPARE(part<LapListView>(f, "lbAlarmView")->itemIndex(), 0);
    QVERIFY(part<QAction>(f, "actDelete")->isEnabled());

    // Ten seconds plus two makes the 12.00 expected below. The update has to run before the stop,
    // because the run is frozen at the last sampled clock value, which is what the comparison of
    // stopTime with currentTime checks.
    fx.clock.advanceMSecs(2000);
    runUpdates(f);
    f->session()->stop();
    check(u"Start - - Reset | Start green | Reset"_s);
    QCOMPARE(timeTextOf(f), u"00:00:12.00"_s);
    QCOMPARE(f->session()->stopwatch().stopTime(), f->session()->stopwatch().currentTime());

    // The minute spent stopped must not count. After three more seconds the total is 12 + 3 = 15
    // seconds, and the current lap, begun at 10, shows 5.
    fx.clock.advanceMSecs(60000);
    part<QPushButton>(f, "btnStart")->click(); // resumes
    check(u"- Stop Lap - | Stop red | Lap"_s);
    fx.clock.advanceMSecs(3000);
    runUpdates(f);
    QCOMPARE(timeTextOf(f), u"00:00:15.00"_s);
    QCOMPARE(lapTimeTextOf(f), u"00:00:05.00"_s);
    // The same button starts and stops, and the one beside it changes from Lap to Reset with the
    // state. The second click would therefore take a lap if the first had not rebound it.
    part<QPushButton>(f, "btnStart")->click(); // stops
    part<ActionButton>(f, "btnReset")->click(); // bound to Reset while stopped
    check(u"Start - - - | Start green | Reset"_s);
    QVERIFY(f->session()->stopwatch().isClear());
    QCOMPARE(timeTextOf(f), u"00:00:00.00"_s);
    QCOMPARE(f->windowTitle(), u"Lapsmith"_s);
    QVERIFY(!part<QAction>(f, "actDelete")->isEnabled());
}

// Each row is a sequence of keys pressed in a fresh window and the state it must end in. Keys
// whose action is disabled at that moment are included to show that they change nothing.
void TestMainForm::keysDriveTheStopwatch_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("expected");
    QTest::newRow("F2 starts") << QList<int>{Qt::Key_F2} << u"- Stop Lap - | Stop red | Lap"_s;
    QTest::newRow("F3 and F4 do nothing while clear") << QList<int>{Qt::Key_F3, Qt::Key_F4}
                                                       << u"Start - - - | Start green | Reset"_s;
    QTest::newRow("F2 F4 F3") << QList<int>{Qt::Key_F2, Qt::Key_F4, Qt::Key_F3}
                              << u"Start - - Reset | Start green | Reset"_s;
    QTest::newRow("F5 does nothing while running") << QList<int>{Qt::Key_F2, Qt::Key_F5}
                                                   << u"- Stop Lap - | Stop red | Lap"_s;
    QTest::newRow("F5 resets a stopped run") << QList<int>{Qt::Key_F2, Qt::Key_F3, Qt::Key_F5}
                                             << u"Start - - - | Start green | Reset"_s;
}

void TestMainForm::keysDriveTheStopwatch()
{
    QFETCH(QList<int>, keys);
    QFETCH(QString, expected);
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    // Key shortcuts work in the active window, so the test waits for activation before it sends
    // the first key.
    f->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f));
    for (int key : keys) {
        // Each key gets its own clock value, so a start, a lap and a stop in one row do not fall
        // on the same instant.
        fx.clock.advanceMSecs(500);
        QTest::keyClick(f, Qt::Key(key));
    }
    QCOMPARE(state(f), expected);
}

void TestMainForm::titleFollowsTheSeconds()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    f->session()->start();
    fx.clock.advanceMSecs(400);
    runUpdates(f);
    QCOMPARE(f->windowTitle(), u"Lapsmith"_s); // the first second of a fresh run
    fx.clock.advanceMSecs(700);
    runUpdates(f);
    QCOMPARE(f->windowTitle(), u"00:00:01 - Lapsmith"_s);
    fx.clock.advanceMSecs(59000);
    runUpdates(f);
    QCOMPARE(f->windowTitle(), u"00:01:00 - Lapsmith"_s);
    f->session()->stop();
    f->session()->reset();
    QCOMPARE(f->windowTitle(), u"Lapsmith"_s);
}

// The digits reach the window's pixels within the display update itself, with no pass of the
// event loop in between: a repaint left for later would leave the old time on screen.
void TestMainForm::digitsArePaintedWithTheUpdate()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    // The comparison is made on pixels grabbed from the screen, so the window has to be exposed
    // before anything is measured.
    QVERIFY(QTest::qWaitForWindowExposed(f));
    f->session()->start();
    fx.clock.advanceMSecs(5000);
    runUpdates(f);
    QTRY_COMPARE(timeTextOf(f), u"00:00:05.00"_s);
    // Repaints still waiting are done now. Left over, they could change the pixels later and pass
    // for the painting under test.
    QCoreApplication::processEvents();
    // The whole window is grabbed and then cut down to the label's rectangle in window
    // coordinates, so other parts of the window cannot influence the comparison.
    const auto pixels = [f](const char *name) {
        auto *label = part<TimeLabel>(f, name);
        const QRect area(label->mapTo(f, QPoint()), label->size());
        return f->screen()->grabWindow(f->winId()).copy(area).toImage();
    };
    const QImage totalBefore = pixels("lblTime");
    const QImage lapBefore = pixels("lblTimeLap");
    // The refresh thread samples the moved clock; the update it then asks for runs here, by hand,
    // as the event it posted would run it.
    fx.clock.advanceMSecs(2340);
    // The moved time is kept so that the loop below can tell the new sample from an older one. The
    // total becomes 5.00 + 2.34 = 7.34 seconds.
    const DateTime moved = fx.clock.now();
    // One timer limits both loops to 10 seconds together. If the thread stalls, the test goes on
    // to a failed comparison and does not hang.
    QElapsedTimer waited;
    waited.start();
    // An update of the sample before the move may be waiting to be served (the grabs above run no
    // event loop, and on a busy machine they outlast a pause): the refresh thread then waits for
    // it before it samples again, so it is served here as the event loop would serve it.
    while (f->session()->stopwatch().currentTime() != moved && waited.elapsed() < 10000) {
        f->session()->refreshThread()->servePendingUpdate();
        QThread::msleep(1);
    }
    // The new sample is visible in the stopwatch before its display update has necessarily run.
    // The second loop serves updates until the count moves, and from there to the grabs the event
    // loop gets no turn.
    const quint64 served = f->session()->refreshThread()->updateCount();
    while (f->session()->refreshThread()->updateCount() == served && waited.elapsed() < 10000)
        f->session()->refreshThread()->servePendingUpdate();
    // The text is checked before the pixels, so a label that was never set is told apart from one
    // that was set but not painted.
    QCOMPARE(timeTextOf(f), u"00:00:07.34"_s);
    QVERIFY2(pixels("lblTime") != totalBefore, "the total time was not painted with the update");
    QVERIFY2(pixels("lblTimeLap") != lapBefore, "the lap time was not painted with the update");
}

void TestMainForm::metronomeTicksOncePerSecond()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    f->session()->start();
    // The run stands at 1.5 seconds when the metronome goes on, and the following update still
    // falls within the same second, so no tick may be counted. The option must be in the file
    // right after the trigger.
    fx.clock.advanceMSecs(1500);
    runUpdates(f);
    // Switched on in the middle of a second: no tick for the second in progress.
    part<QAction>(f, "miMetronomeOn")->trigger();
    QVERIFY(fx.fileBytes().contains("MetronomeOn=1"));
    runUpdates(f);
    QCOMPARE(metronomeOf(f)->tickCount(), 0);
    // The clock goes to 2.5, 3.5 and 4.5 seconds, entering one new second each time. Updates run
    // twice per step to show that further updates within a second add no tick.
    for (int second = 1; second <= 3; ++second) {
        fx.clock.advanceMSecs(1000);
        runUpdates(f);
        runUpdates(f);
        QCOMPARE(metronomeOf(f)->tickCount(), second);
    }
    f->session()->stop();
    // Five seconds pass on the clock after the stop, and the short wait lets late updates arrive.
    // The count must stay at the three ticks of the running time.
    fx.clock.advanceMSecs(5000);
    QTest::qWait(50);
    QCOMPARE(metronomeOf(f)->tickCount(), 3);
}

void TestMainForm::resetWhileRunningStopsFirst()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    f->session()->start();
    fx.clock.advanceMSecs(5000);
    // A lap is taken so that the list has a row to lose; an empty list after the reset would
    // otherwise prove nothing.
    f->session()->lap();
    runUpdates(f);
    f->session()->reset();
    QCOMPARE(state(f), u"Start - - - | Start green | Reset"_s);
    QCOMPARE(part<LapListView>(f, "lbAlarmView")->count(), 0);
    // No display update from before the stop may overwrite the cleared labels.
    QTest::qWait(50);
    QCOMPARE(timeTextOf(f), u"00:00:00.00"_s);
    QCOMPARE(lapTimeTextOf(f), u"00:00:00.00"_s);
}

// Besides the plain commands, the rows cover a start whose second marker is 0 and an unknown
// number sent with correct markers. Both must leave the state as it was, one because of its
// markers and the other because of its number.
void TestMainForm::remoteCommands_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<QList<int>>("messages");
    QTest::addColumn<bool>("markers");
    QTest::addColumn<QString>("expected");
    QTest::newRow("start with markers") << false << QList<int>{kRemoteStart} << true
                                        << u"- Stop Lap - | Stop red | Lap"_s;
    QTest::newRow("start without markers") << false << QList<int>{kRemoteStart} << false
                                           << u"Start - - - | Start green | Reset"_s;
    QTest::newRow("reset stops a running stopwatch first") << true << QList<int>{kRemoteReset} << true
                                                           << u"Start - - - | Start green | Reset"_s;
    QTest::newRow("stop, reset, start on a running one")
        << true << QList<int>{kRemoteStop, kRemoteReset, kRemoteStart} << true
        << u"- Stop Lap - | Stop red | Lap"_s;
    QTest::newRow("stop") << true << QList<int>{kRemoteStop} << true << u"Start - - Reset | Start green | Reset"_s;
    QTest::newRow("unknown number") << true << QList<int>{1400} << true << u"- Stop Lap - | Stop red | Lap"_s;
}

void TestMainForm::remoteCommands()
{
    QFETCH(bool, running);
    QFETCH(QList<int>, messages);
    QFETCH(bool, markers);
    QFETCH(QString, expected);
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    if (running)
        f->session()->start();
    // The clock leaves the start time of the first run behind, so a run started by a command can
    // be recognised by its own start time.
    fx.clock.advanceMSecs(5000);
    for (int message : messages) {
        // The event without proper markers is built by hand, with 0 as its last value. It is
        // created with new because the event queue takes ownership of a posted event and deletes
        // it after delivery.
        if (markers)
            postRemoteCommand(f, message);
        else
            QCoreApplication::postEvent(f, new RemoteCommandEvent(message, kRemoteMarker1, 0));
    }
    // Posted commands run only once the event loop runs.
    QCOMPARE(f->session()->stopwatch().isRunning(), running);
    // Events posted to one receiver with the same priority are delivered in the order of posting.
    // The row with stop, reset and start depends on that order to end in a fresh run.
    QCoreApplication::processEvents();
    QCOMPARE(state(f), expected);
    // Three messages occur in the stop, reset, start row alone, so these checks apply to that row.
    if (messages.size() == 3) {
        QVERIFY(f->session()->stopwatch().laps().isEmpty());
        QCOMPARE(f->session()->stopwatch().startTime(), fx.clock.now()); // the new run starts from zero
    }
}

// A stopwatch closed while running goes on as if the window had stayed open. Ten seconds before
// closing, sixty while closed and 0.25 after make 70.25 seconds, shown as 00:01:10.25. The old
// window pointer ends with fx.stop(), so it is assigned anew.
void TestMainForm::runningStateResumesWithTheClosedTime()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    f->session()->start();
    fx.clock.advanceMSecs(10000);
    fx.stop();
    QVERIFY(fx.fileBytes().contains("IsStopped=0"));

    fx.clock.advanceMSecs(60000);
    f = fx.start();
    QVERIFY(f->session()->stopwatch().isRunning());
    QCOMPARE(state(f), u"- Stop Lap - | Stop red | Lap"_s);
    fx.clock.advanceMSecs(250);
    runUpdates(f);
    QCOMPARE(timeTextOf(f), u"00:01:10.25"_s);
    fx.clock.advanceMSecs(1000);
    runUpdates(f);
    QCOMPARE(f->windowTitle(), u"00:01:11 - Lapsmith"_s);
}

// A stopped run keeps its 5.12 seconds through an hour with the window closed, and title and
// buttons come back with it. Neither that hour nor the second before the restart counts, so one
// second of running gives 6.12.
void TestMainForm::stoppedStateKeepsItsFrozenTime()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    f->session()->start();
    fx.clock.advanceMSecs(5120);
    runUpdates(f);
    f->session()->stop();
    const QString frozen = timeTextOf(f);
    fx.stop();

    fx.clock.advanceMSecs(3600000);
    f = fx.start();
    QCOMPARE(timeTextOf(f), frozen);
    QCOMPARE(f->windowTitle(), u"00:00:05 - Lapsmith"_s);
    QCOMPARE(state(f), u"Start - - Reset | Start green | Reset"_s);
    fx.clock.advanceMSecs(1000);
    f->session()->start();
    fx.clock.advanceMSecs(1000);
    runUpdates(f);
    QCOMPARE(timeTextOf(f), u"00:00:06.12"_s);
}

void TestMainForm::lapsComeBackNewestFirst()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    f->session()->start();
    for (int i = 0; i < 3; ++i) {
        fx.clock.advanceMSecs(10000);
        f->session()->lap();
    }
    // Laps lie at 10, 20 and 30 seconds, and the window closes at 34. The clock stands still while
    // it is closed, so the restored current lap must read 34 - 30 = 4 seconds.
    fx.clock.advanceMSecs(4000);
    fx.stop();

    f = fx.start();
    QCOMPARE(part<LapListView>(f, "lbAlarmView")->count(), 3);
    QCOMPARE(f->session()->stopwatch().laps().size(), 3);
    // Row 0 is translated to a lap index through the list itself, so this checks both the order of
    // the rows and the number in the caption.
    QCOMPARE(LapListView::lapRowTexts(f->session()->stopwatch().laps(), part<LapListView>(f, "lbAlarmView")->lapIndexOfRow(0), part<StopwatchView>(f, "stopwatchView")->lapPrefix()).label,
             u"Lap 3"_s);
    runUpdates(f);
    QCOMPARE(lapTimeTextOf(f), u"00:00:04.00"_s); // the current lap goes on from the last lap
    QVERIFY(f->session()->stopwatch().lapStartMatchesLastSplit());
}

void TestMainForm::damagedFileGivesClear_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    // The length is passed because the text begins with a zero byte. Without it the array would
    // end there and the row would repeat the empty one.
    QTest::newRow("noise") << QByteArray("\x00\x01\xff[Main\r\n==\r\nIsClear=maybe\r\nStartTime=oops\r\n", 44);
    QTest::newRow("negative lap count") << QByteArray("[Main]\r\nLapsCount=-4\r\n");
}

void TestMainForm::damagedFileGivesClear()
{
    QFETCH(QByteArray, bytes);
    MainWindowFixture fx;
    // The file has to be in place before the window starts, since that is when it is read.
    fx.writeFile(bytes);
    MainWindow *f = fx.start();
    QCOMPARE(state(f), u"Start - - - | Start green | Reset"_s);
    QCOMPARE(part<LapListView>(f, "lbAlarmView")->count(), 0);
    QCOMPARE(f->windowTitle(), u"Lapsmith"_s);
    QVERIFY(fx.errors.isEmpty());
}

// Each row gives the lap count written to the file and the number of rows expected from it, while
// the file itself stores three laps. A count of 20 is taken as it stands, and the largest int is
// cut to 400,000, which keeps the list from growing without bound.
void TestMainForm::wrongLapCountKeepsStoredLaps_data()
{
    QTest::addColumn<QByteArray>("count");
    QTest::addColumn<int>("rows");
    QTest::newRow("file cut short") << QByteArray("20") << 20;
    QTest::newRow("largest count") << QByteArray("2147483647") << 400'000;
}

void TestMainForm::wrongLapCountKeepsStoredLaps()
{
    QFETCH(QByteArray, count);
    QFETCH(int, rows);
    LAPSMITH_SKIP_SIZE_ONLY_ROW(rows);
    MainWindowFixture fx;
    // The values agree with one another: the lap start lies 0.05 after the start, which is the
    // last stored split, Lap2. IsClear=0 with IsStopped=1 describes a stopped run, hence the Reset
    // state expected below.
    fx.writeFile("[Main]\r\nStartTime=46013.4\r\nStartTimeLap=46013.45\r\nStopTime=46013.5\r\nIsClear=0\r\n"
                 "IsStopped=1\r\nLapsCount=" + count + "\r\nLap0=0.01\r\nLap1=0.03\r\nLap2=0.05\r\n");
    MainWindow *f = fx.start();
    QCOMPARE(part<LapListView>(f, "lbAlarmView")->count(), rows);
    QCOMPARE(f->session()->stopwatch().laps().size(), rows);
    // The laps that are stored come back in their places; the missing ones hold the clock value.
    QCOMPARE(f->session()->stopwatch().laps().mid(0, 3), QList<DateTime>({0.01, 0.03, 0.05}));
    // The last lap is one of the missing ones and holds 46013.5, the StopTime written above.
    QCOMPARE(f->session()->stopwatch().laps().last(), 46013.5);
    QCOMPARE(state(f), u"Start - - Reset | Start green | Reset"_s);
    QVERIFY(fx.errors.isEmpty());
}

void TestMainForm::saveFailureIsReportedOncePerSave()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    auto *bar = part<MessageBar>(f, "barMessage");
    QSignalSpy shown(bar, &MessageBar::messageShown);
    fx.store->waitForWrites(); // the start's writes are on disk before the disk fails
    int writes = 0;
    // Replaces the disk write with one that counts and fails. The count shows how many writes were
    // tried, the spy how many messages reached the user.
    fx.store->setFileWriter([&writes](const QString &, const QByteArray &, QString *error) {
        ++writes;
        *error = u"Cannot write file \"Data.ini\": No space left on device"_s;
        return false;
    });
    f->session()->start();
    fx.clock.advanceMSecs(2000);
    f->session()->lap();
    f->session()->saveState(true); // as the save timer does
    f->session()->waitForSaves();
    // Start and lap have written nothing by themselves up to here; the one attempt belongs to the
    // explicit save.
    QCOMPARE(writes, 1);
    // Shown in the window's message bar, not in a box.
    QTRY_COMPARE(shown.size(), 1);
    QCOMPARE(bar->text(), u"Cannot write file \"Data.ini\": No space left on device"_s);
    QVERIFY(fx.errors.isEmpty());
    // At destruction the failure is swallowed.
    fx.stop();
    QCOMPARE(shown.size(), 1);
    QVERIFY(fx.errors.isEmpty());
}

void TestMainForm::deletingALapIsSavedAtDestruction()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    f->session()->start();
    fx.clock.advanceMSecs(10000);
    f->session()->lap();
    fx.clock.advanceMSecs(15000);
    f->session()->lap();
    f->session()->stop();
    // This save takes in both laps and comes before the deletion, so the file still lists two laps
    // when the row is removed.
    f->session()->saveState(true);
    part<LapListView>(f, "lbAlarmView")->setItemIndex(0);
    part<QAction>(f, "actDelete")->trigger();
    QVERIFY(!f->session()->saveTimer()->isActive()); // a deletion schedules no save of its own
    fx.stop();
    // The line end belongs to the searched text; without it, a count of 10 or 15 would match too.
    QVERIFY(fx.fileBytes().contains("LapsCount=1\r\n"));
}

void TestMainForm::optionsSavedAtDestructionAfterAMove()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    f->move(f->pos() + QPoint(17, 9));
    // The position is read back from the window instead of being computed, because the window
    // system may place the frame somewhere other than asked.
    const QPoint moved = f->frameGeometry().topLeft();
    QCoreApplication::processEvents();
    fx.stop(); // within the five seconds of the delayed save
    const QByteArray bytes = fx.fileBytes();
    QVERIFY(bytes.contains("TMainFormLeft=" + QByteArray::number(moved.x()) + "\r\n"));
    QVERIFY(bytes.contains("TMainFormTop=" + QByteArray::number(moved.y()) + "\r\n"));
    QVERIFY(bytes.contains("TMainFormState=0\r\n"));
    // The key alone is searched for, since its value depends on how the window was laid out on
    // this system.
    QVERIFY(bytes.contains("LapsHeight="));
    QVERIFY(bytes.contains("ShowFloatingWindow=0\r\n"));
}

// Supplies main() with an application object and runs the tests of the class. The moc file is
// included below because a class with Q_OBJECT defined in a source file needs its generated code
// in the same unit.
QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"

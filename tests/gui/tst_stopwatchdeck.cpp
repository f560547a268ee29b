// Several stopwatches in the main window: New Stopwatch, selection by click and by Ctrl+1..9,
// the keys, the results, the remote commands and the floating window on the selected one, rename,
// delete with its question, the first that stays, the limit, and what the settings file keeps.

#include "MainWindowFixture.h"

#include "common/RemoteCommands.h"
#include "stopwatch/StatePersistence.h"
#include "stopwatch/StopwatchSet.h"
#include "ui/main/CompactStopwatchView.h"
#include "ui/main/MessageBar.h"

#include <QAction>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QSignalSpy>

using namespace Qt::StringLiterals;

// Drives a whole MainWindow by keys, clicks and actions, and checks the StopwatchSet behind it
// against the widgets that show it. A test builds its own MainWindowFixture, which brings the
// window, a clock moved by hand, prepared dialog answers and the settings file. state() turns the
// set into one line of text to compare, while rows() and shownView() fetch the widgets for the
// same stopwatches. The window's session() follows the selection, so it is asked for anew after a
// selection, a deletion or a restart.
class TestStopwatchDeck : public QObject
{
    Q_OBJECT

private slots:
    void oneStopwatchIsTheWindowAsBefore();
    // Qt Test calls this before commands() and then runs commands() once for each row it adds.
    void commands_data();
    void commands();
    void resultsRemoteAndFloatingFollowTheSelection();
    void newStopwatchAtTheLimit();
    void deletingOneDropsItsSection();
    void restartBringsEachBack();

private:
    // Each stopwatch as "name state laps", the selected one marked "*", in order.
    static QString state(MainWindow *f);
    // In the order of the set: callers use a stopwatch's index as the index here, and commands()
    // compares the names at both.
    static QList<CompactStopwatchView *> rows(MainWindow *f);
    static StopwatchView *shownView(MainWindow *f);
};

QList<CompactStopwatchView *> TestStopwatchDeck::rows(MainWindow *f)
{
    return f->findChildren<CompactStopwatchView *>(u"pnlStopwatch"_s);
}

// Null when no view is visible, so callers check the result before they use it. Two visible views
// end the whole program through qFatal, because QVERIFY returns without a value and cannot stand
// in a function that returns one.
StopwatchView *TestStopwatchDeck::shownView(MainWindow *f)
{
    StopwatchView *shown = nullptr;
    for (StopwatchView *view : f->findChildren<StopwatchView *>(u"stopwatchView"_s)) {
        if (view->isVisible()) {
            if (shown)
                qFatal("two stopwatch views are shown");
            shown = view;
        }
    }
    return shown;
}

// Example: a clear first stopwatch and a selected, running second one with two laps give
// "Stopwatch 1 clear 0 | *Stopwatch 2 run 2".
QString TestStopwatchDeck::state(MainWindow *f)
{
    const StopwatchSet *set = f->stopwatches();
    QStringList parts;
    for (int i = 0; i < set->count(); ++i) {
        const StopwatchSession *s = set->session(i);
        // Running is asked first, so "clear" and "stop" are only told apart for a stopwatch that
        // does not run.
        const QString run = s->isRunning() ? u"run"_s : s->isClear() ? u"clear"_s : u"stop"_s;
        // The arg() with three strings fills %1 to %3 in one pass and leaves %4 for the lap count.
        // A name that itself held a place marker such as "%1" would take the count instead, so the
        // test names have none.
        parts << u"%1%2 %3 %4"_s.arg(i == set->selectedIndex() ? u"*"_s : QString(), set->name(i), run)
                     .arg(s->laps().size());
    }
    return parts.join(u" | "_s);
}

void TestStopwatchDeck::oneStopwatchIsTheWindowAsBefore()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    QCOMPARE(f->stopwatches()->count(), 1);
    QCOMPARE(f->findChildren<StopwatchView *>().size(), 1);
    QVERIFY(!part<QScrollArea>(f, "lstStopwatches")->isVisible());
    QVERIFY(!part<QAction>(f, "actDeleteStopwatch")->isEnabled());
    QCOMPARE(part<QWidget>(f, "pnlMain"), f->centralWidget());
    QCOMPARE(f->session(), f->stopwatches()->session(0));
}

void TestStopwatchDeck::commands_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("questions");
    // Steps: new (Ctrl+N), ^n (Ctrl+n), clickN / dblclickN=name (on the row of stopwatch N),
    // F2..F5, rename=name (File > Rename Stopwatch...), delete:yes / delete:no; "_" is a space.
    QTest::newRow("Ctrl+N adds and selects") << u"new"_s << u"Stopwatch 1 clear 0 | *Stopwatch 2 clear 0"_s << 0;
    QTest::newRow("keys act on the selected one") << u"new F2 F4 F4"_s << u"Stopwatch 1 clear 0 | *Stopwatch 2 run 2"_s << 0;
    // F2 starts the second, ^1 moves the selection, and the next F2 and F4 reach the first: both
    // run, but only the first has a lap.
    QTest::newRow("Ctrl+1 selects the first") << u"new F2 ^1 F2 F4"_s << u"*Stopwatch 1 run 1 | Stopwatch 2 run 0"_s << 0;
    QTest::newRow("a click on a row selects") << u"new new click1 F2 click3 F2 F3"_s
                                              << u"Stopwatch 1 run 0 | Stopwatch 2 clear 0 | *Stopwatch 3 stop 0"_s << 0;
    QTest::newRow("Ctrl+9 past the last changes nothing") << u"new ^9 F2"_s << u"Stopwatch 1 clear 0 | *Stopwatch 2 run 0"_s << 0;
    // One more step, startN, presses the start button in the row of stopwatch N. The mark stays on
    // the second, so the button must not select its row, and the F2 after it starts the second.
    QTest::newRow("the row's buttons run their own stopwatch")
        << u"new start1 F2"_s << u"Stopwatch 1 run 0 | *Stopwatch 2 run 0"_s << 0;
    QTest::newRow("rename the selected one") << u"new rename=Heat_1"_s << u"Stopwatch 1 clear 0 | *Heat 1 clear 0"_s << 0;
    // "stopwatch 1" differs from the first one's name only in case and still counts as taken.
    QTest::newRow("a name another has stays unused") << u"new rename=stopwatch_1"_s << u"Stopwatch 1 clear 0 | *Stopwatch 2 clear 0"_s << 0;
    // The "_" becomes a single space, so the name tried here is blank rather than of zero length.
    QTest::newRow("an empty name stays unused") << u"new rename=_"_s << u"Stopwatch 1 clear 0 | *Stopwatch 2 clear 0"_s << 0;
    // The third is selected before the step; the double-click moves the selection to the first as
    // well as renaming it.
    QTest::newRow("a double-click on a name renames that one") << u"new new dblclick1=Start_line"_s
                                                              << u"*Start line clear 0 | Stopwatch 2 clear 0 | Stopwatch 3 clear 0"_s << 0;
    QTest::newRow("delete answered yes") << u"new F2 F4 delete:yes"_s << u"*Stopwatch 1 clear 0"_s << 1;
    QTest::newRow("delete answered no") << u"new F2 delete:no"_s << u"Stopwatch 1 clear 0 | *Stopwatch 2 run 0"_s << 1;
    // The expected count of 0 means that the question is not even asked, although a yes is
    // prepared.
    QTest::newRow("the first cannot be deleted") << u"new ^1 delete:yes"_s << u"*Stopwatch 1 clear 0 | Stopwatch 2 clear 0"_s << 0;
    // The last one keeps the name "Stopwatch 3" when it moves up to second place: names do not
    // follow positions.
    QTest::newRow("deleting the middle one selects the one before")
        << u"new new ^2 delete:yes"_s << u"*Stopwatch 1 clear 0 | Stopwatch 3 clear 0"_s << 1;
    // The number 2 is free again and is reused, but the new stopwatch goes to the end, not into
    // the gap.
    QTest::newRow("a new one takes the lowest free name")
        << u"new new ^2 delete:yes new"_s << u"Stopwatch 1 clear 0 | Stopwatch 3 clear 0 | *Stopwatch 2 clear 0"_s << 1;
}

// Plays the steps of one data row on a fresh window, then compares the set, the number of
// questions and the widgets with what the row expects.
void TestStopwatchDeck::commands()
{
    QFETCH(QString, steps);
    QFETCH(QString, expected);
    QFETCH(int, questions);
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    f->activateWindow();
    // Key clicks reach the window's shortcuts only while it is the active window.
    QVERIFY(QTest::qWaitForWindowActive(f));
    for (const QString &step : steps.split(u' ')) {
        // Time passes before each step, so a start and a later lap or stop never fall on the same
        // instant.
        fx.clock.advanceMSecs(500);
        // The text after "=", or empty for a step without one: "rename=Heat_1" gives "Heat 1".
        const QString arg = step.section(u'=', 1).replace(u'_', u' ');
        // Digits are added to the key codes: "^2" gives Key_0 + 2, which is Key_2, and "F4" gives
        // Key_F1 + 4 - 1, which is Key_F4. Rows count from 1 in the steps and from 0 in the list,
        // hence the - 1 there.
        if (step == u"new")
            QTest::keyClick(f, Qt::Key_N, Qt::ControlModifier);
        else if (step.startsWith(u'^'))
            QTest::keyClick(f, Qt::Key(Qt::Key_0 + step.mid(1).toInt()), Qt::ControlModifier);
        else if (step.startsWith(u'F'))
            QTest::keyClick(f, Qt::Key(Qt::Key_F1 + step.mid(1).toInt() - 1));
        else if (step.startsWith(u"click"))
            QTest::mouseClick(rows(f).at(step.mid(5).toInt() - 1), Qt::LeftButton);
        else if (step.startsWith(u"start"))
            rows(f).at(step.mid(5).toInt() - 1)->findChild<QPushButton *>(u"btnStopwatchStart"_s)->click();
        else if (step.startsWith(u"dblclick")) {
            // Set before the double-click, since the answer is needed while that event is handled.
            // The name is captured by value because the function stays in the fixture after this
            // step's variables are gone.
            fx.dialogs.textAnswer = [arg](const QString &) { return std::optional<QString>(arg); };
            // For "dblclick1=Start_line", section() leaves "dblclick1" and mid(8) leaves "1",
            // which is row 0. The click goes to the name label, not to the row around it.
            QTest::mouseDClick(part<QLabel>(rows(f).at(step.section(u'=', 0, 0).mid(8).toInt() - 1), "lblStopwatchName"), Qt::LeftButton);
        } else if (step.startsWith(u"rename")) {
            fx.dialogs.textAnswer = [arg](const QString &) { return std::optional<QString>(arg); };
            part<QAction>(f, "actRenameStopwatch")->trigger();
        } else if (step.startsWith(u"delete")) {
            const bool yes = step.endsWith(u"yes");
            fx.dialogs.confirmAnswer = [yes](const QString &) { return yes; };
            // Triggering a disabled action does nothing, which is how the row for the first
            // stopwatch ends with no question.
            part<QAction>(f, "actDeleteStopwatch")->trigger();
        } else
            QFAIL(qPrintable(u"no step "_s + step));
    }
    QCOMPARE(state(f), expected);
    // Counts the yes/no questions; the rename rows expect 0, so a request for a name is not among
    // them.
    QCOMPARE(fx.dialogs.questions.size(), questions);
    // The selected one is shown full size, its row marked; the list shows only for several.
    const StopwatchSet *set = f->stopwatches();
    QCOMPARE(f->session(), set->selected());
    QVERIFY(shownView(f));
    QCOMPARE(shownView(f)->session(), set->selected());
    // Compared before the loop, which would otherwise index past the end of a list that is too
    // short.
    QCOMPARE(rows(f).size(), set->count());
    for (int i = 0; i < set->count(); ++i) {
        QCOMPARE(rows(f).at(i)->isSelected(), i == set->selectedIndex());
        QCOMPARE(rows(f).at(i)->name(), set->name(i));
    }
    QCOMPARE(part<QScrollArea>(f, "lstStopwatches")->isVisible(), set->count() > 1);
    QCOMPARE(part<QAction>(f, "actDeleteStopwatch")->isEnabled(), set->selectedIndex() > 0);
    QVERIFY(fx.errors.isEmpty());
}

void TestStopwatchDeck::resultsRemoteAndFloatingFollowTheSelection()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    part<QAction>(f, "miShowFloatingWindow")->trigger();
    // The floating window is opened while there is one stopwatch, so it has to follow a selection
    // that changes later.
    QVERIFY(floatingOf(f)->isVisible());
    part<QAction>(f, "actNewStopwatch")->trigger();
    StopwatchSet *set = f->stopwatches();
    // Remote commands act on the selected (the second) one.
    f->runRemoteCommand(kRemoteStart, kRemoteMarker1, kRemoteMarker2);
    // Both laps and the stop come at 1.5 s, with no time between them.
    fx.clock.advanceMSecs(1500);
    f->runRemoteCommand(kRemoteLap, kRemoteMarker1, kRemoteMarker2);
    f->runRemoteCommand(kRemoteLap, kRemoteMarker1, kRemoteMarker2);
    f->runRemoteCommand(kRemoteStartStop, kRemoteMarker1, kRemoteMarker2);
    QCOMPARE(state(f), u"Stopwatch 1 clear 0 | *Stopwatch 2 stop 2"_s);
    // The results are the selected stopwatch's.
    part<QAction>(f, "actCopy")->trigger();
    const QString second = QGuiApplication::clipboard()->text();
    QVERIFY2(second.contains(u"Lap 2"_s), qPrintable(second));
    // The floating window shows the selected one's time and runs its commands.
    auto *floatingTime = part<TimeLabel>(floatingOf(f), "lblTime");
    // Compared with the session's own text, so that the zeros expected after the switch to the
    // first show a real change.
    QCOMPARE(floatingTime->text(), set->session(1)->totalText());
    part<QAction>(f, "actSelectStopwatch1")->trigger();
    QCOMPARE(floatingTime->text(), u"00:00:00.00"_s);
    QCOMPARE(f->windowTitle(), u"Lapsmith"_s); // the title is the selected one's
    part<QAction>(f, "actSelectStopwatch2")->trigger();
    // The title cuts 1.5 s to whole seconds and gives 00:00:01.
    QCOMPARE(f->windowTitle(), u"00:00:01 - Lapsmith"_s);
    part<QAction>(f, "actSelectStopwatch1")->trigger();
    part<QAction>(f, "actCopy")->trigger();
    // The first has no laps, so any "Lap 1" here would come from the second's results.
    QVERIFY(!QGuiApplication::clipboard()->text().contains(u"Lap 1"_s));
    // The start button is found by its default action. If none matched, nothing would be clicked
    // and the state below, with the first running, would fail.
    for (QToolButton *button : floatingOf(f)->findChildren<QToolButton *>()) {
        if (button->defaultAction() && button->defaultAction()->objectName() == u"actStart")
            button->click();
    }
    QCOMPARE(state(f), u"*Stopwatch 1 run 0 | Stopwatch 2 stop 2"_s);
}

void TestStopwatchDeck::newStopwatchAtTheLimit()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    f->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f));
    StopwatchSet *set = f->stopwatches();
    // Fills the set directly up to one below the limit, so that the last allowed stopwatch and the
    // refused one both go through Ctrl+N.
    while (set->count() < kMaxStopwatches - 1)
        set->add();
    QTest::keyClick(f, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(set->count(), kMaxStopwatches);
    QCOMPARE(set->selectedIndex(), kMaxStopwatches - 1);
    auto *bar = part<MessageBar>(f, "barMessage");
    // The last one that fits brings no message; only the next attempt does, and it leaves count
    // and selection as they were.
    QVERIFY(bar->text().isEmpty());
    QTest::keyClick(f, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(set->count(), kMaxStopwatches);
    QCOMPARE(set->selectedIndex(), kMaxStopwatches - 1);
    // The limit is written out in this text, so a change of kMaxStopwatches has to be made here
    // too.
    QCOMPARE(bar->text(), u"No more stopwatches can be added: 100 is the most."_s);
    // Six rows show at a glance; the rest scroll.
    QCOMPARE(part<QScrollArea>(f, "lstStopwatches")->height(), 6 * 32 + 5 + 1);
}

void TestStopwatchDeck::deletingOneDropsItsSection()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    f->session()->saveState(true);
    // The file is read only after the wait, so that the bytes kept for the comparison are those of
    // a finished save.
    f->session()->waitForSaves();
    const QByteArray oneStopwatch = fx.fileBytes();
    // Without a closing bracket this matches both "[Stopwatches]" and "[Stopwatch2]", the two
    // sections looked for below.
    QVERIFY(!oneStopwatch.contains("[Stopwatch"));
    part<QAction>(f, "actNewStopwatch")->trigger();
    // session() is now the second stopwatch; after the deletion the same call gives the first
    // again.
    f->session()->start();
    f->session()->lap();
    f->session()->saveState(true);
    f->session()->waitForSaves();
    QVERIFY(fx.fileBytes().contains("[Stopwatch2]"));
    QVERIFY(fx.fileBytes().contains("[Stopwatches]"));
    fx.dialogs.confirmAnswer = [](const QString &) { return true; };
    part<QAction>(f, "actDeleteStopwatch")->trigger();
    QCOMPARE(fx.dialogs.questions, QStringList{u"Delete the stopwatch \"Stopwatch 2\" with its laps?"_s});
    f->session()->saveState(true);
    f->session()->waitForSaves();
    // Only the first left: the file is what one stopwatch writes.
    QCOMPARE(fx.fileBytes(), oneStopwatch);
}

// Builds three stopwatches in different states, closes the window, lets a minute pass and starts
// again. The starts lie at 0, 1 and 2 s, so a time given back to the wrong stopwatch shows.
void TestStopwatchDeck::restartBringsEachBack()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    StopwatchSet *set = f->stopwatches();
    f->session()->start();              // the first runs with one lap
    fx.clock.advanceMSecs(1000);
    f->session()->lap();
    // select() takes an index while add() gives the new stopwatch, so indexOf() stands between
    // them.
    set->select(set->indexOf(set->add(u"Heat"_s)));
    f->session()->start();              // Heat runs with two laps
    fx.clock.advanceMSecs(1000);
    f->session()->lap();
    f->session()->lap();
    // Added without a name it becomes "Stopwatch 2" though it is third, as "Heat" left that name
    // free.
    set->select(set->indexOf(set->add()));
    f->session()->start();              // Stopwatch 2 stopped with three laps
    fx.clock.advanceMSecs(1000);
    f->session()->lap();
    f->session()->lap();
    f->session()->lap();
    f->session()->stop();
    // The middle one is selected, so neither "the first" nor "the last" would pass for a restored
    // selection.
    set->select(1);
    const QString before = state(f);
    QCOMPARE(before, u"Stopwatch 1 run 1 | *Heat run 2 | Stopwatch 2 stop 3"_s);
    // Taken before the stop, because the sessions of this run are not used after it.
    const StoredStopwatch stopped = set->session(2)->snapshot();
    fx.stop();
    fx.clock.advanceMSecs(60000);
    f = fx.start();
    // The window and its set are new after the restart; both pointers have to be fetched again.
    set = f->stopwatches();
    QCOMPARE(state(f), before);
    QCOMPARE(shownView(f)->session(), set->session(1));
    QCOMPARE(rows(f).at(1)->name(), u"Heat"_s);
    // The running ones ran on while the program was closed; the stopped one kept its time.
    const StoredStopwatch again = set->session(2)->snapshot();
    // Compares the lengths of the run, not the instants, and allows a difference of less than 1
    // ms.
    QVERIFY(qAbs((again.stopTime - again.startTime) - (stopped.stopTime - stopped.startTime)) < MainWindowFixture::sec(0.001));
    // Equal sizes are made sure of first, since the loop reads both lists at the same index.
    QCOMPARE(again.laps.size(), stopped.laps.size());
    for (qsizetype i = 0; i < again.laps.size(); ++i)
        QVERIFY(qAbs(again.laps.at(i) - stopped.laps.at(i)) < MainWindowFixture::sec(0.001));
    // Started at 2 s and stopped at 3 s: the minute while closed is not added.
    QCOMPARE(set->session(2)->totalText(), u"00:00:01.00"_s);
    const DateTime now = fx.clock.now();
    // The clock has moved 3 s before the stop and 60 s after it. The first started at 0 and has
    // run 63 s, Heat started at 1 s and has run 62 s; both limits lie 0.1 s below.
    QVERIFY(now - set->session(0)->stopwatch().startTime() > MainWindowFixture::sec(62.9));
    QVERIFY(now - set->session(1)->stopwatch().startTime() > MainWindowFixture::sec(61.9));
    QVERIFY(set->session(0)->isRunning() && set->session(1)->isRunning());
}

// The Q_OBJECT class is defined in this source file, so its moc output is included below; without
// it the meta-object code would be missing at link time.
QTEST_MAIN(TestStopwatchDeck)
#include "tst_stopwatchdeck.moc"

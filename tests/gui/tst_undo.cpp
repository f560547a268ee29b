// Taking back a lap deletion, a Reset and a load, and doing them again: on one stopwatch's
// history, running and stopped, and in the window (the Edit menu, Ctrl+Z per stopwatch, the
// message bar's Undo after a Reset, the saved file).

#include "MainWindowFixture.h"

#include "tests/SizeRows.h"

#include "stopwatch/StatePersistence.h"
#include "stopwatch/StopwatchSet.h"
#include "ui/main/LapListView.h"
#include "ui/main/MessageBar.h"
#include "ui/widgets/StopwatchActions.h"
#include "ui/widgets/StopwatchHistory.h"

#include <QAccessible>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>

using namespace Qt::StringLiterals;

namespace {

using Step = StopwatchHistory::Step;

qint64 ms(DateTime value)
{
    return qRound64(value * MSecsPerDay);
}

// A session with its commands and history, on the test's clock.
struct Bench
{
    explicit Bench(ManualClock &c)
        : clock(c)
    {
        session.setRefreshInterval(1);
    }
    StopwatchHistory *history() const { return actions.history(); }

    // Lets the refresh thread sample the clock and runs its update.
    void settle()
    {
        const quint64 before = session.refreshThread()->updateCount();
        QTRY_VERIFY(session.refreshThread()->updateCount() > before + 1);
    }
    // Starts and takes laps at the given totals (seconds), then runs on to the total at.
    void run(const QList<double> &laps, double at)
    {
        session.start();
        double total = 0;
        for (const double lap : laps) {
            clock.advanceMSecs((lap - total) * 1000);
            total = lap;
            session.lap();
        }
        clock.advanceMSecs((at - total) * 1000);
        settle();
    }

    ManualClock &clock;
    StopwatchSession session;
    StopwatchActions actions{&session, nullptr};
};

void compareStates(const StoredStopwatch &seen, const StoredStopwatch &wanted)
{
    QCOMPARE(seen.isClear, wanted.isClear);
    QCOMPARE(seen.isStopped, wanted.isStopped);
    QCOMPARE(seen.laps, wanted.laps);
    if (wanted.isClear)
        return; // the clock values of a clear stopwatch mean nothing
    // Bit for bit: the frozen time comes back exactly, not within a rounding.
    QCOMPARE(seen.startTime, wanted.startTime);
    QCOMPARE(seen.startTimeLap, wanted.startTimeLap);
    QCOMPARE(seen.stopTime, wanted.stopTime);
}

QList<qint64> lapMSecs(const StopwatchSession &session)
{
    QList<qint64> result;
    for (const DateTime lap : session.laps())
        result << ms(lap);
    return result;
}

LoadedResults otherRun()
{
    LoadedResults results;
    results.valid = true;
    results.laps = {60.0 / 86400, 150.0 / 86400};
    results.total = 180.0 / 86400;
    results.lapTime = 30.0 / 86400;
    return results;
}

// A command of the stopwatch a session is shown by (each view has its own actions).
QAction *commandOf(const MainWindow *f, const StopwatchSession *session, const char *name)
{
    for (StopwatchView *view : f->findChildren<StopwatchView *>()) {
        if (view->session() == session)
            return part<QAction>(view, name);
    }
    qFatal("no view shows the session");
}

QString stateOf(const StopwatchSession &session)
{
    return session.isRunning() ? u"running"_s : session.isClear() ? u"clear"_s : u"stopped"_s;
}

} // namespace

class TestUndo : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void stepsComeBackExactly_data();
    void stepsComeBackExactly();
    void stepTakenBackWhileRunningKeepsTheClock_data();
    void stepTakenBackWhileRunningKeepsTheClock();
    void whatTheHistoryOutlives_data();
    void whatTheHistoryOutlives();
    void historyKeepsItsNewestSteps_data();
    void historyKeepsItsNewestSteps();
    void menuItemsSayWhatTheyTakeBack_data();
    void menuItemsSayWhatTheyTakeBack();
    void editMenuOpensByItsAccessKey_data();
    void editMenuOpensByItsAccessKey();
    void eachStopwatchKeepsItsOwnHistory();
    void messageBarOffersUndoAfterAReset();
    void offerEndsWithItsStopwatch();
    void undoReachesTheSettingsFile();

private:
    ManualClock m_clock{46013.5};
};

void TestUndo::init()
{
    setTimeSeparator(u':');
    Clock::setInstance(&m_clock);
}

void TestUndo::cleanup()
{
    Clock::setInstance(nullptr);
}

// Each step on a stopped (or clear) stopwatch: done, taken back, done again; the state after
// each is the one before the step or the one it left, exactly, and each change schedules the save.
void TestUndo::stepsComeBackExactly_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QList<double>>("laps"); // taken before the step, at these totals (s)
    QTest::addColumn<double>("stoppedAt");   // 0: the stopwatch stays clear
    QTest::addColumn<QList<qint64>>("lapsLeft");
    QTest::addColumn<int>("step");

    const QList<double> three{5.22, 11.42, 20.0};
    QTest::newRow("delete the oldest lap") << u"delete 0"_s << three << 24.1 << QList<qint64>{11420, 20000} << int(Step::DeleteLap);
    QTest::newRow("delete a middle lap") << u"delete 1"_s << three << 24.1 << QList<qint64>{5220, 20000} << int(Step::DeleteLap);
    QTest::newRow("delete the newest lap") << u"delete 2"_s << three << 24.1 << QList<qint64>{5220, 11420} << int(Step::DeleteLap);
    QTest::newRow("reset with laps") << u"reset"_s << three << 24.1 << QList<qint64>{} << int(Step::Reset);
    QTest::newRow("reset of a time alone") << u"reset"_s << QList<double>{} << 7.0 << QList<qint64>{} << int(Step::Reset);
    QTest::newRow("load over a stopped run") << u"load"_s << three << 24.1 << QList<qint64>{60000, 150000} << int(Step::Load);
    QTest::newRow("load into a clear stopwatch") << u"load"_s << QList<double>{} << 0.0 << QList<qint64>{60000, 150000} << int(Step::Load);
}

void TestUndo::stepsComeBackExactly()
{
    QFETCH(QString, command);
    QFETCH(QList<double>, laps);
    QFETCH(double, stoppedAt);
    QFETCH(QList<qint64>, lapsLeft);
    QFETCH(int, step);

    Bench b(m_clock);
    if (stoppedAt > 0) {
        b.run(laps, stoppedAt);
        b.session.stop();
    }
    const StoredStopwatch before = b.session.snapshot();
    const QString totalBefore = b.session.totalText();
    const QString lapBefore = b.session.lapText();
    QVERIFY(!b.history()->undoStep());

    m_clock.advanceMSecs(60000); // the step comes a minute after the stop
    if (command.startsWith(u"delete"_s))
        QVERIFY(b.history()->deleteLap(command.mid(7).toInt()));
    else if (command == u"reset"_s)
        QVERIFY(b.actions.run(StopwatchCommand::Reset));
    else
        b.history()->applyLoadedResults(otherRun());
    const StoredStopwatch after = b.session.snapshot();
    const QString totalAfter = b.session.totalText();
    QCOMPARE(lapMSecs(b.session), lapsLeft);
    QCOMPARE(b.history()->undoStep(), std::optional(Step(step)));

    m_clock.advanceMSecs(60000);
    b.session.saveTimer()->stop();
    b.history()->undo();
    compareStates(b.session.snapshot(), before);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(b.session.totalText(), totalBefore);
    QCOMPARE(b.session.lapText(), lapBefore);
    QVERIFY(b.session.saveTimer()->isActive());
    QCOMPARE(b.history()->redoStep(), std::optional(Step(step)));
    QVERIFY(!b.history()->undoStep());

    m_clock.advanceMSecs(60000);
    b.session.saveTimer()->stop();
    b.history()->redo();
    compareStates(b.session.snapshot(), after);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(b.session.totalText(), totalAfter);
    QVERIFY(b.session.saveTimer()->isActive());
    QCOMPARE(b.history()->undoStep(), std::optional(Step(step)));

    // And back once more: a step goes back and forth any number of times.
    b.history()->undo();
    compareStates(b.session.snapshot(), before);
    if (QTest::currentTestFailed())
        return;
}

// A step on a running stopwatch taken back later: a deleted lap, or a load (which stopped the
// run). The stopwatch goes on running from its own start (the time in between counts), with the
// laps as they were and the current lap counting from the last of them.
void TestUndo::stepTakenBackWhileRunningKeepsTheClock_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<qint64>("lapElapsedAfterStep"); // at 45 s
    QTest::addColumn<bool>("runningAfterRedo");
    QTest::addColumn<qint64>("totalAfterRedo");      // at 65 s
    QTest::newRow("delete a middle lap") << u"delete 1"_s << qint64(5000) << true << qint64(65000);
    QTest::newRow("delete the newest lap") << u"delete 2"_s << qint64(20000) << true << qint64(65000);
    QTest::newRow("load") << u"load"_s << qint64(30000) << false << qint64(180000);
}

void TestUndo::stepTakenBackWhileRunningKeepsTheClock()
{
    QFETCH(QString, command);
    QFETCH(qint64, lapElapsedAfterStep);
    QFETCH(bool, runningAfterRedo);
    QFETCH(qint64, totalAfterRedo);

    Bench b(m_clock);
    b.run({10, 25, 40}, 45);
    const StoredStopwatch before = b.session.snapshot();
    if (command == u"load"_s)
        b.history()->applyLoadedResults(otherRun());
    else
        QVERIFY(b.history()->deleteLap(command.mid(7).toInt()));
    if (b.session.isRunning())
        b.settle();
    QCOMPARE(ms(b.session.stopwatch().lapElapsed()), lapElapsedAfterStep);

    m_clock.advanceMSecs(15000); // 60 s
    b.history()->undo();
    b.settle();
    QVERIFY(b.session.isRunning());
    QCOMPARE(b.session.snapshot().startTime, before.startTime); // not started again
    QCOMPARE(lapMSecs(b.session), (QList<qint64>{10000, 25000, 40000}));
    QCOMPARE(ms(b.session.stopwatch().elapsed()), qint64(60000));
    QCOMPARE(ms(b.session.stopwatch().lapElapsed()), qint64(20000));
    QCOMPARE(b.session.totalText(), u"00:01:00.00"_s);
    QCOMPARE(b.session.lapText(), u"00:00:20.00"_s);
    QVERIFY(b.session.stopwatch().lapStartMatchesLastSplit());

    m_clock.advanceMSecs(5000); // 65 s
    b.history()->redo();
    if (runningAfterRedo)
        b.settle();
    QCOMPARE(b.session.isRunning(), runningAfterRedo);
    QCOMPARE(ms(b.session.stopwatch().elapsed()), totalAfterRedo);
    QCOMPARE(lapMSecs(b.session).size(), 2);
    QVERIFY(b.session.stopwatch().lapStartMatchesLastSplit());
}

// Which later commands the history outlives. A Lap ends it (taking back an older deletion would
// drop the new lap); a Start ends a history that holds a Reset or a load (taking one back would
// throw the new run away); Stop, and Start over deletions alone, keep it, and a deletion taken
// back after them keeps the clock as it is then.
void TestUndo::whatTheHistoryOutlives_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("then");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("stateAfterUndo");
    QTest::addColumn<QList<qint64>>("lapsAfterUndo");
    QTest::addColumn<qint64>("totalAfterUndo");

    const QList<qint64> back{10000, 25000};
    QTest::newRow("Lap after a deletion") << u"delete"_s << u"lap"_s << false << u""_s << QList<qint64>{} << qint64(0);
    QTest::newRow("Stop after a deletion") << u"delete"_s << u"stop"_s << true << u"stopped"_s << back << qint64(35000);
    QTest::newRow("Stop and Start after a deletion") << u"delete"_s << u"stop start"_s << true << u"running"_s << back
                                                     << qint64(35000);
    QTest::newRow("a note after a deletion") << u"delete"_s << u"note"_s << false << u""_s << QList<qint64>{} << qint64(0);
    QTest::newRow("Start after a Reset") << u"reset"_s << u"start"_s << false << u""_s << QList<qint64>{} << qint64(0);
    QTest::newRow("Start after a load") << u"load"_s << u"start"_s << false << u""_s << QList<qint64>{} << qint64(0);
    QTest::newRow("Start after a load, taken back and done again")
        << u"load"_s << u"undo redo start"_s << false << u""_s << QList<qint64>{} << qint64(0);
}

void TestUndo::whatTheHistoryOutlives()
{
    QFETCH(QString, first);
    QFETCH(QString, then);
    QFETCH(bool, kept);
    QFETCH(QString, stateAfterUndo);
    QFETCH(QList<qint64>, lapsAfterUndo);
    QFETCH(qint64, totalAfterUndo);

    Bench b(m_clock);
    b.run({10, 25}, 30); // running at 30 s
    if (first == u"delete"_s) {
        QVERIFY(b.history()->deleteLap(0));
    } else {
        b.session.stop();
        if (first == u"reset"_s)
            QVERIFY(b.actions.run(StopwatchCommand::Reset));
        else
            b.history()->applyLoadedResults(otherRun());
    }
    for (const QString &command : then.split(u' ')) {
        m_clock.advanceMSecs(5000);
        if (command == u"lap"_s)
            b.session.lap();
        else if (command == u"stop"_s) {
            b.settle();
            b.session.stop();
        } else if (command == u"start"_s)
            b.session.start();
        else if (command == u"note"_s)
            QVERIFY(b.session.setLapNote(0, u"written after the step"_s));
        else if (command == u"undo"_s)
            b.history()->undo();
        else if (command == u"redo"_s)
            b.history()->redo();
    }
    QCOMPARE(b.history()->stack()->count() > 0, kept);
    QCOMPARE(bool(b.history()->undoStep()), kept);
    if (!kept)
        return;
    b.history()->undo();
    if (b.session.isRunning())
        b.settle();
    QCOMPARE(stateOf(b.session), stateAfterUndo);
    QCOMPARE(lapMSecs(b.session), lapsAfterUndo);
    QCOMPARE(ms(b.session.stopwatch().elapsed()), totalAfterUndo);
    QVERIFY(b.session.stopwatch().lapStartMatchesLastSplit());
}

// At most twenty steps are kept, and no more than hold two million laps together: the oldest go
// first.
void TestUndo::historyKeepsItsNewestSteps_data()
{
    QTest::addColumn<int>("laps");
    QTest::addColumn<int>("deletions");
    QTest::addColumn<int>("kept");
    QTest::newRow("twenty steps") << 30 << 25 << 20;
    QTest::newRow("the laps held, 400,000 laps") << 400'000 << 7 << 5;
}

void TestUndo::historyKeepsItsNewestSteps()
{
    QFETCH(int, laps);
    QFETCH(int, deletions);
    QFETCH(int, kept);
    LAPSMITH_SKIP_SIZE_ONLY_ROW(laps);
    QCOMPARE(StopwatchHistory::Limit, 20);
    QCOMPARE(StopwatchHistory::MaxHeldLaps, qsizetype(2'000'000));

    Bench b(m_clock);
    StoredStopwatch stored;
    stored.isClear = false;
    stored.isStopped = true;
    stored.startTime = m_clock.now();
    for (int i = 1; i <= laps; ++i)
        stored.laps.append(i / 86400.0);
    stored.startTimeLap = stored.startTime + stored.laps.last();
    stored.stopTime = stored.startTimeLap;
    b.session.restoreFrom(stored, stored.stopTime);
    for (int i = 0; i < deletions; ++i)
        QVERIFY(b.history()->deleteLap(0));
    QCOMPARE(b.session.laps().size(), laps - deletions);
    int taken = 0;
    while (b.history()->undoStep()) {
        b.history()->undo();
        ++taken;
    }
    QCOMPARE(taken, kept);
    QCOMPARE(b.session.laps().size(), laps - deletions + kept);
    // The oldest lap left is the one the last step not kept deleted last.
    QCOMPARE(ms(b.session.laps().first()), qint64(deletions - kept + 1) * 1000);
    // The steps kept go forth again as they were.
    while (b.history()->redoStep())
        b.history()->redo();
    QCOMPARE(b.session.laps().size(), laps - deletions);
    QCOMPARE(ms(b.session.laps().first()), qint64(deletions + 1) * 1000);
}

// The Edit menu stands after File; its items name the step they would take back or do again, in
// the user's language, and are disabled while there is none.
void TestUndo::menuItemsSayWhatTheyTakeBack_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("plainUndo");
    QTest::addColumn<QString>("plainRedo");
    QTest::addColumn<QString>("undoText");
    QTest::addColumn<QString>("redoText");

    QTest::newRow("English, Delete") << u"en_US"_s << u"delete"_s << u"Edit"_s << u"Undo"_s << u"Redo"_s
                                     << u"Undo Delete Lap"_s << u"Redo Delete Lap"_s;
    QTest::newRow("English, Reset") << u"en_US"_s << u"reset"_s << u"Edit"_s << u"Undo"_s << u"Redo"_s
                                    << u"Undo Reset"_s << u"Redo Reset"_s;
    QTest::newRow("English, Load") << u"en_US"_s << u"load"_s << u"Edit"_s << u"Undo"_s << u"Redo"_s
                                   << u"Undo Load from File"_s << u"Redo Load from File"_s;
    QTest::newRow("German, Delete") << u"de_DE"_s << u"delete"_s << u"Bearbeiten"_s << u"Rückgängig"_s
                                    << u"Wiederherstellen"_s << u"Rückgängig: Runde löschen"_s
                                    << u"Wiederherstellen: Runde löschen"_s;
    QTest::newRow("French, Reset") << u"fr_FR"_s << u"reset"_s << u"Édition"_s << u"Annuler"_s << u"Rétablir"_s
                                   << u"Annuler : Réinitialiser"_s << u"Rétablir : Réinitialiser"_s;
}

void TestUndo::menuItemsSayWhatTheyTakeBack()
{
    QFETCH(QString, locale);
    QFETCH(QString, command);
    QFETCH(QString, menu);
    QFETCH(QString, plainUndo);
    QFETCH(QString, plainRedo);
    QFETCH(QString, undoText);
    QFETCH(QString, redoText);

    MainWindowFixture fx;
    fx.languages.start(QStringLiteral(LAPSMITH_LANGS_DIR), QLocale(locale));
    MainWindow *f = fx.start();
    auto *edit = part<QMenu>(f, "miEdit");
    auto *undo = part<QAction>(f, "actUndo");
    auto *redo = part<QAction>(f, "actRedo");
    QCOMPARE(edit->title(), menu);
    const QList<QAction *> bar = f->menuBar()->actions();
    QCOMPARE(bar.indexOf(edit->menuAction()), bar.indexOf(part<QMenu>(f, "miFile")->menuAction()) + 1);
    QCOMPARE(edit->actions(), (QList<QAction *>{undo, redo}));
    // It has the look of the other menus (the bar's style sheet reaches it).
    QCOMPARE(QString::fromLatin1(edit->style()->metaObject()->className()),
             QString::fromLatin1(part<QMenu>(f, "miFile")->style()->metaObject()->className()));
    QCOMPARE(undo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    QCOMPARE(redo->shortcuts(), (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                                                      QKeySequence(Qt::CTRL | Qt::Key_Y)}));
    QVERIFY(f->commands().contains(undo));
    QCOMPARE(undo->text(), plainUndo);
    QCOMPARE(redo->text(), plainRedo);
    QVERIFY(!undo->isEnabled());
    QVERIFY(!redo->isEnabled());

    f->session()->start();
    fx.clock.advanceMSecs(5000);
    f->session()->lap();
    fx.clock.advanceMSecs(5000);
    f->session()->lap();
    f->session()->stop();
    if (command == u"delete"_s) {
        part<LapListView>(f, "lbAlarmView")->setItemIndex(0);
        part<QAction>(f, "actDelete")->trigger();
    } else if (command == u"reset"_s) {
        part<QAction>(f, "actReset")->trigger();
    } else {
        const QString path = fx.dir.filePath(u"in.txt"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Lap 1\t00:00:04.10\t00:00:04.10\r\n");
        file.close();
        fx.dialogs.open = [path](const QString &, const QString &) { return path; };
        part<QAction>(f, "actLoad")->trigger();
    }
    QCOMPARE(undo->text(), undoText);
    QVERIFY(undo->isEnabled());
    QVERIFY(!redo->isEnabled());
    undo->trigger();
    QCOMPARE(f->session()->laps().size(), 2);
    QCOMPARE(part<LapListView>(f, "lbAlarmView")->count(), 2); // the list shows them again
    QCOMPARE(undo->text(), plainUndo);
    QVERIFY(!undo->isEnabled());
    QCOMPARE(redo->text(), redoText);
    QVERIFY(redo->isEnabled());
    redo->trigger();
    QCOMPARE(undo->text(), undoText);
    QCOMPARE(redo->text(), plainRedo);
    QVERIFY(!redo->isEnabled());
}

// Alt with the first free letter of "Edit" opens the menu, and a letter of the item's caption,
// which names the step, runs Undo.
void TestUndo::editMenuOpensByItsAccessKey_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("menuKey");
    QTest::addColumn<int>("itemKey");
    QTest::newRow("English: Edit, Undo Reset") << u"en_US"_s << int(Qt::Key_E) << int(Qt::Key_U);
    QTest::newRow("German: Bearbeiten, Rückgängig") << u"de_DE"_s << int(Qt::Key_B) << int(Qt::Key_R);
}

void TestUndo::editMenuOpensByItsAccessKey()
{
    QFETCH(QString, locale);
    QFETCH(int, menuKey);
    QFETCH(int, itemKey);
    MainWindowFixture fx;
    fx.languages.start(QStringLiteral(LAPSMITH_LANGS_DIR), QLocale(locale));
    MainWindow *f = fx.start();
    QApplication::setActiveWindow(f);
    QTRY_VERIFY(f->isActiveWindow());
    StopwatchSession *s = f->session();
    s->start();
    fx.clock.advanceMSecs(2000);
    s->lap();
    s->stop();
    part<QAction>(f, "actReset")->trigger();
    QVERIFY(s->isClear());

    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : f;
    QTest::keyClick(target, Qt::Key(menuKey), Qt::AltModifier);
    auto *edit = part<QMenu>(f, "miEdit");
    QTRY_VERIFY(edit->isVisible());
    QCOMPARE(f->menuBar()->activeAction(), edit->menuAction());
    QTest::keyClick(edit, Qt::Key(itemKey));
    QTRY_VERIFY(!edit->isVisible());
    QCOMPARE(s->laps().size(), 1);
    QVERIFY(!s->isClear());
    while (QApplication::activePopupWidget())
        QApplication::activePopupWidget()->close();
}

// Ctrl+Z and the Edit menu act on the selected stopwatch; each keeps its own steps.
void TestUndo::eachStopwatchKeepsItsOwnHistory()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    f->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f));
    auto *undo = part<QAction>(f, "actUndo");
    auto *redo = part<QAction>(f, "actRedo");
    auto lapsOf = [f](int index) { return f->stopwatches()->session(index)->laps().size(); };

    // Two stopwatches with three laps each, stopped.
    QTest::keyClick(f, Qt::Key_N, Qt::ControlModifier);
    for (int i = 0; i < 2; ++i) {
        StopwatchSession *s = f->stopwatches()->session(i);
        s->start();
        for (int lap = 0; lap < 3; ++lap) {
            fx.clock.advanceMSecs(1000);
            s->lap();
        }
        s->stop();
    }
    // A lap deleted in the second (selected), a Reset of the first.
    QCOMPARE(f->session(), f->stopwatches()->session(1));
    StopwatchView *second = nullptr;
    for (StopwatchView *view : f->findChildren<StopwatchView *>()) {
        if (view->session() == f->session())
            second = view;
    }
    QVERIFY(second);
    QVERIFY(!undo->isEnabled());
    second->findChild<LapListView *>(u"lbAlarmView"_s)->setItemIndex(1);
    part<QAction>(second, "actDelete")->trigger();
    QCOMPARE(lapsOf(1), 2);
    QCOMPARE(undo->text(), u"Undo Delete Lap"_s);
    QTest::keyClick(f, Qt::Key_1, Qt::ControlModifier);
    QCOMPARE(f->session(), f->stopwatches()->session(0));
    QVERIFY(!undo->isEnabled()); // the first has nothing to take back yet
    QTest::keyClick(f, Qt::Key_F5);
    QCOMPARE(lapsOf(0), 0);
    QCOMPARE(undo->text(), u"Undo Reset"_s);

    // On the second, Ctrl+Z takes back its own deletion only.
    QTest::keyClick(f, Qt::Key_2, Qt::ControlModifier);
    QCOMPARE(undo->text(), u"Undo Delete Lap"_s);
    QTest::keyClick(f, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(lapsOf(1), 3);
    QCOMPARE(lapsOf(0), 0);
    QVERIFY(!undo->isEnabled());

    // Back on the first: Ctrl+Z brings its laps back, Ctrl+Shift+Z and Ctrl+Y reset it again.
    QTest::keyClick(f, Qt::Key_1, Qt::ControlModifier);
    QCOMPARE(undo->text(), u"Undo Reset"_s);
    QTest::keyClick(f, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(lapsOf(0), 3);
    QCOMPARE(lapsOf(1), 3);
    QVERIFY(redo->isEnabled());
    QTest::keyClick(f, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(lapsOf(0), 0);
    QTest::keyClick(f, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(lapsOf(0), 3);
    QTest::keyClick(f, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(lapsOf(0), 0);
    QCOMPARE(lapsOf(1), 3);
}

// A Reset that took laps: the bar offers Undo for a while, without taking the keyboard; its
// button, named for screen readers, takes the Reset back. A Reset of a time alone offers nothing,
// and a Start withdraws the offer.
void TestUndo::messageBarOffersUndoAfterAReset()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    f->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f));
    auto *bar = part<MessageBar>(f, "barMessage");
    auto *button = part<QToolButton>(f, "btnMessageAction");
    StopwatchSession *s = f->session();
    auto takeLaps = [&] {
        s->start();
        for (int lap = 0; lap < 4; ++lap) {
            fx.clock.advanceMSecs(2500);
            s->lap();
        }
        fx.clock.advanceMSecs(1200);
        const quint64 updates = s->refreshThread()->updateCount();
        QTRY_VERIFY(s->refreshThread()->updateCount() > updates + 1); // the title shows the time
        s->stop();
    };

    takeLaps();
    const QString title = f->windowTitle();
    const QString total = timeTextOf(f);
    QWidget *focused = QApplication::focusWidget();
    QVERIFY(focused);
    QTest::keyClick(f, Qt::Key_F5);
    QCOMPARE(s->laps().size(), 0);
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->text(), u"Laps removed by Reset: 4"_s);
    QVERIFY(button->isVisible());
    QCOMPARE(button->text(), u"Undo"_s);
    QAccessibleInterface *a11y = QAccessible::queryAccessibleInterface(button);
    QVERIFY(a11y);
    QCOMPARE(a11y->text(QAccessible::Name), u"Undo"_s);
    QCOMPARE(a11y->role(), QAccessible::Button);
    QCOMPARE(QApplication::focusWidget(), focused); // the keys still go where they went
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(s->laps().size(), 4);
    QVERIFY(!s->isClear());
    QCOMPARE(f->windowTitle(), title);
    QTRY_COMPARE(timeTextOf(f), total);
    QVERIFY(!bar->isVisible());

    // The offer goes by itself after its time.
    QTest::keyClick(f, Qt::Key_F5);
    QVERIFY(bar->isVisible());
    auto *timer = bar->window()->findChild<QTimer *>(u"tmrUndoOffer"_s);
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 10000);
    timer->start(1);
    QTRY_VERIFY(!bar->isVisible());
    QCOMPARE(s->laps().size(), 0);

    // A Start withdraws it: the new run cannot be taken back.
    part<QAction>(f, "actUndo")->trigger();
    QCOMPARE(s->laps().size(), 4);
    QTest::keyClick(f, Qt::Key_F5);
    QVERIFY(bar->isVisible());
    QTest::keyClick(f, Qt::Key_F2);
    QVERIFY(s->isRunning());
    QVERIFY(!bar->isVisible());
    QVERIFY(!part<QAction>(f, "actUndo")->isEnabled());

    // A Reset of a time alone offers nothing, though it can be taken back from the menu.
    fx.clock.advanceMSecs(3000);
    QTest::keyClick(f, Qt::Key_F3);
    QTest::keyClick(f, Qt::Key_F5);
    QVERIFY(s->isClear());
    QVERIFY(!bar->isVisible());
    QVERIFY(part<QAction>(f, "actUndo")->isEnabled());
}

// A stopwatch deleted while the bar offers to take back its Reset: the offer goes with it, and
// the window goes on (the first stopwatch's offer is still its own).
void TestUndo::offerEndsWithItsStopwatch()
{
    MainWindowFixture fx;
    fx.dialogs.confirmAnswer = [](const QString &) { return true; };
    MainWindow *f = fx.start();
    auto *bar = part<MessageBar>(f, "barMessage");
    part<QAction>(f, "actNewStopwatch")->trigger();
    StopwatchSession *second = f->session();
    QCOMPARE(second, f->stopwatches()->session(1));
    second->start();
    fx.clock.advanceMSecs(1000);
    second->lap();
    second->stop();
    commandOf(f, second, "actReset")->trigger();
    QVERIFY(bar->isVisible());
    part<QAction>(f, "actDeleteStopwatch")->trigger();
    QCOMPARE(f->stopwatches()->count(), 1);
    QVERIFY(!bar->isVisible());
    QVERIFY(!part<QAction>(f, "actUndo")->isEnabled());

    // The first stopwatch's Reset is offered and taken back as before.
    StopwatchSession *first = f->session();
    first->start();
    fx.clock.advanceMSecs(1000);
    first->lap();
    first->stop();
    commandOf(f, first, "actReset")->trigger();
    QVERIFY(bar->isVisible());
    QTest::mouseClick(part<QToolButton>(f, "btnMessageAction"), Qt::LeftButton);
    QCOMPARE(first->laps().size(), 1);
}

// Taking a Reset back writes the laps to Data.ini again, as they were before the Reset.
void TestUndo::undoReachesTheSettingsFile()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    StopwatchSession *s = f->session();
    s->start();
    for (const int step : {5220, 6200, 4100}) {
        fx.clock.advanceMSecs(step);
        s->lap();
    }
    fx.clock.advanceMSecs(900);
    const quint64 updates = s->refreshThread()->updateCount();
    QTRY_VERIFY(s->refreshThread()->updateCount() > updates + 1);
    s->stop();
    s->saveState(true);
    s->waitForSaves();
    const QByteArray stopped = fx.fileBytes();
    QVERIFY(stopped.contains("LapsCount=3\r\n"));

    part<QAction>(f, "actReset")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(fx.fileBytes().contains("LapsCount=0\r\n"), 5000);
    fx.clock.advanceMSecs(3600000);
    part<QAction>(f, "actUndo")->trigger();
    QVERIFY(s->saveTimer()->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(fx.fileBytes().contains("LapsCount=3\r\n"), 5000);
    QCOMPARE(fx.fileBytes(), stopped); // byte for byte the file before the Reset

    // And the next start shows the run as it was.
    fx.stop();
    f = fx.start();
    QCOMPARE(timeTextOf(f), u"00:00:16.42"_s);
    QCOMPARE(f->session()->laps().size(), 3);
}

QTEST_MAIN(TestUndo)
#include "tst_undo.moc"

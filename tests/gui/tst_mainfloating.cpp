/*
 * Checks how the main window's menu toggle, session, messages and stored options drive the
 * floating window. The companion object holds that window and builds it at its first showing, so
 * what happened earlier has to be kept and applied then. Some tests read the stored file after
 * saveOptions() or fx.stop() to tell a user's closing from the end of the program. A file meant
 * for start-up has to be written before fx.start().
 */
#include "MainWindowFixture.h"

#include "ui/floating/Floating.h"
#include "ui/main/FloatingCompanion.h"
#include "ui/main/MessageBar.h"
#include "ui/widgets/TimeLabel.h"

#include <QLabel>

#include <QAction>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QTimer>

using namespace Qt::StringLiterals;

// The floating window as the main window drives it: the menu toggle, closing it, the refresh
// pause and a click bringing the main window forward.
class TestMainFloating : public QObject
{
    Q_OBJECT

private slots:
    void menuToggleShowsAndHides();
    void closingUnticksAndIsStored();
    void programEndKeepsItShownNextTime_data();
    void programEndKeepsItShownNextTime();
    void refreshPauseFollowsTheLargerDigits();
    void storedOptionShowsItAtStart();
    void timeFollowsTheSession();
    void plainClickShowsTheMainWindow();
    void notBuiltUntilShown();
    void builtLateTakesWhatCameBefore_data();
    void builtLateTakesWhatCameBefore();

private:
    // Finds the action by its object name; a changed name gives null here, and the tests would
    // crash on it.
    static QAction *toggle(MainWindow *f) { return f->findChild<QAction *>(u"miShowFloatingWindow"_s); }
};

void TestMainFloating::menuToggleShowsAndHides()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    // floatingOf() is expected to give a window even before the first showing.
    // notBuiltUntilShown() and builtLateTakesWhatCameBefore() therefore ask
    // floatingCompanion()->window(), which stays null until then.
    FloatingWindow *floating = floatingOf(f);
    QVERIFY(floating && !floating->isVisible());
    QVERIFY(toggle(f)->isEnabled());
    toggle(f)->trigger();
    QVERIFY(toggle(f)->isChecked());
    QVERIFY(floating->isVisible());
    toggle(f)->trigger();
    QVERIFY(!floating->isVisible());
}

void TestMainFloating::closingUnticksAndIsStored()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    toggle(f)->trigger();
    f->saveOptions();
    // Storing 1 first makes sure that the 0 found later comes from closing the window and is not
    // just the default.
    QVERIFY(fx.fileBytes().contains("ShowFloatingWindow=1\r\n"));
    // Closes the window itself, not through the menu, so the tick has to follow the window.
    floatingOf(f)->close();
    QVERIFY(!floatingOf(f)->isVisible());
    QVERIFY(!toggle(f)->isChecked());
    f->saveOptions();
    QVERIFY(fx.fileBytes().contains("ShowFloatingWindow=0\r\n"));
}

// Ending the program closes every window, the floating one too: that is no choice of the user's,
// and the next start shows it again.
void TestMainFloating::programEndKeepsItShownNextTime_data()
{
    QTest::addColumn<bool>("byTheMainWindow");
    QTest::newRow("Exit") << false;
    QTest::newRow("main window closed") << true;
}

void TestMainFloating::programEndKeepsItShownNextTime()
{
    QFETCH(bool, byTheMainWindow);
    MainWindowFixture fx;
    // The bytes before [Main] are the UTF-8 byte order mark. In C++ a \x escape runs on over
    // following hex digits; the "[" ends it here.
    fx.writeFile("\xEF\xBB\xBF[Main]\r\nShowFloatingWindow=1\r\n");
    MainWindow *f = fx.start();
    QTRY_VERIFY(floatingOf(f)->isVisible());
    // Queued before exec(), so it fires inside the running loop. Quitting before the loop runs
    // would have no effect, and exec() would then not return.
    QTimer::singleShot(0, f, [f, byTheMainWindow] {
        if (byTheMainWindow)
            f->close();
        else
            part<QAction>(f, "actExit")->trigger();
    });
    QCoreApplication::exec(); // ends as the program's loop does
    // Both ways of ending close the floating window, yet the tick must stay: it is what the last
    // save stores.
    QVERIFY(toggle(f)->isChecked());
    fx.stop();
    QVERIFY2(fx.fileBytes().contains("ShowFloatingWindow=1\r\n"), fx.fileBytes().constData());
}

void TestMainFloating::refreshPauseFollowsTheLargerDigits()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    f->resize(420, 400); // small digits in the main window
    QTRY_COMPARE(f->session()->refreshInterval(), 10);
    toggle(f)->trigger();
    floatingOf(f)->resize(1400, 500);
    // Makes sure that the digits really are large, so that the longer interval below has this
    // cause.
    QVERIFY(floatingOf(f)->digitPointSize() > 100);
    // Compared without waiting, so the interval has to change during the resize itself. The larger
    // digits decide: the main window alone would still give 10.
    QCOMPARE(f->session()->refreshInterval(), 60);
    toggle(f)->trigger(); // hidden: only the main window's digits count again
    QCOMPARE(f->session()->refreshInterval(), 10);
}

void TestMainFloating::storedOptionShowsItAtStart()
{
    MainWindowFixture fx;
    fx.writeFile("\xEF\xBB\xBF[Main]\r\nShowFloatingWindow=1\r\n");
    MainWindow *f = fx.start();
    QVERIFY(toggle(f)->isChecked());
    // The tick is there right after start, but the window may show later from the event loop,
    // hence the polling.
    QTRY_VERIFY(floatingOf(f)->isVisible());
}

void TestMainFloating::timeFollowsTheSession()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    toggle(f)->trigger();
    auto *label = floatingOf(f)->findChild<TimeLabel *>(u"lblTime"_s);
    f->session()->start();
    fx.clock.advanceMSecs(2340);
    // 2340 ms read as 2.34 s. The running time reaches the label through the periodic refresh and
    // is polled for; the reset below has to show at once.
    QTRY_COMPARE(label->text(), u"00:00:02.34"_s);
    f->session()->reset();
    QCOMPARE(label->text(), u"00:00:00.00"_s);
}

void TestMainFloating::plainClickShowsTheMainWindow()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    toggle(f)->trigger();
    // With the main window hidden, the visibility checked at the end can only come from the click.
    f->hide();
    FloatingWindow *floating = floatingOf(f);
    const QPoint p = floating->mapToGlobal(QPoint(200, 60));
    // Press and release share one point, so this is a click and not a drag of the window. They are
    // sent straight to the floating window, past any child widget lying there.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(200, 60), QPointF(p), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The button state is empty because Qt reports the buttons still held after the event.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(200, 60), QPointF(p), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(floating, &press);
    QCoreApplication::sendEvent(floating, &release);
    QVERIFY(f->isVisible());
}

// A floating window is no window at all until it first shows: none is made at start-up, nor
// by hiding it.
void TestMainFloating::notBuiltUntilShown()
{
    const auto floatingWindows = [] {
        int n = 0;
        // Counts by type over the top-level widgets, so a window built without the companion
        // knowing of it would be found too.
        for (QWidget *w : QApplication::topLevelWidgets())
            n += qobject_cast<FloatingWindow *>(w) != nullptr;
        return n;
    };
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    QVERIFY(QTest::qWaitForWindowExposed(f));
    QCoreApplication::processEvents(); // what start-up leaves to the event loop
    QVERIFY(f->floatingCompanion());
    // The companion exists from the start, but its window does not.
    QVERIFY(!f->floatingCompanion()->window());
    QCOMPARE(floatingWindows(), 0);
    f->saveOptions();
    QVERIFY(fx.fileBytes().contains("ShowFloatingWindow=0\r\n"));
    QVERIFY(!fx.fileBytes().contains("TFloatingForm")); // nothing of a window never shown
    toggle(f)->trigger();
    QVERIFY(f->floatingCompanion()->window());
    QVERIFY(f->floatingCompanion()->window()->isVisible());
    QCOMPARE(floatingWindows(), 1);
    toggle(f)->trigger();
    toggle(f)->trigger();
    // Hiding and showing again has to reuse the window, not build a second one.
    QCOMPARE(floatingWindows(), 1);
}

// What came before the window's first showing applies to it when it is built: the stored place
// and on-top choice, the message shown, the stopwatch selected, the options set on it.
void TestMainFloating::builtLateTakesWhatCameBefore_data()
{
    QTest::addColumn<QString>("before");
    QTest::newRow("stored place, not on top") << u"stored"_s;
    QTest::newRow("message shown") << u"message"_s;
    QTest::newRow("message shown and cleared") << u"message cleared"_s;
    QTest::newRow("another stopwatch selected") << u"selection"_s;
    QTest::newRow("option set twice") << u"option"_s;
}

void TestMainFloating::builtLateTakesWhatCameBefore()
{
    QFETCH(QString, before);
    MainWindowFixture fx;
    // Start-up reads the file, so this case has to act before fx.start(), while the others need
    // the running main window.
    if (before == u"stored")
        fx.writeFile("\xEF\xBB\xBF[Main]\r\nTFloatingFormLeft=321\r\nTFloatingFormTop=234\r\n"
                     "TFloatingFormWidth=400\r\nTFloatingFormHeight=150\r\nFloatingOnTop=0\r\n");
    MainWindow *f = fx.start();
    QVERIFY(QTest::qWaitForWindowExposed(f));
    auto *bar = part<MessageBar>(f, "barMessage");
    // Covers both message rows; the second also clears the message again, which must leave nothing
    // to show when the window is built.
    if (before.startsWith(u"message"))
        bar->showMessage(u"Cannot save the file"_s, MessageBar::Topic::SaveFailure);
    if (before == u"message cleared")
        bar->clearMessage(MessageBar::Topic::SaveFailure);
    if (before == u"selection") {
        part<QAction>(f, "actNewStopwatch")->trigger();
        // session() is asked after the new stopwatch was added. The floating label must reach 5 s,
        // while the first stopwatch, not started, would give zero.
        f->session()->start();
        fx.clock.advanceMSecs(5000);
    }
    int applied = 0;
    if (before == u"option") {
        // Both calls use the key "title", so the second replaces the first. The counter tells this
        // from running both in turn, which would leave the same window title.
        f->floatingCompanion()->setOption(u"title"_s, [&applied](FloatingWindow *w) { w->setWindowTitle(u"first"_s); ++applied; });
        f->floatingCompanion()->setOption(u"title"_s, [&applied](FloatingWindow *w) { w->setWindowTitle(u"second"_s); ++applied; });
    }
    // Guards the test itself: if a step above had built the window already, nothing below would
    // show that earlier settings are kept.
    QVERIFY(!f->floatingCompanion()->window());
    toggle(f)->trigger();
    FloatingWindow *floating = f->floatingCompanion()->window();
    QVERIFY(floating && floating->isVisible());
    if (before == u"stored") {
        QCOMPARE(floating->geometry(), QRect(321, 234, 400, 150));
        QVERIFY(!floating->isStayOnTop());
        QVERIFY(!floating->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    } else {
        // Without a stored choice the window stays on top, so the 0 in the stored case is a real
        // change.
        QVERIFY(floating->isStayOnTop());
    }
    auto *mark = part<QLabel>(floating, "imgWarning");
    // isVisibleTo() asks whether the mark would show along with its window, so the result does not
    // depend on the window's own state.
    QCOMPARE(mark->isVisibleTo(floating), before == u"message");
    if (before == u"message")
        QCOMPARE(mark->toolTip(), u"Cannot save the file"_s);
    if (before == u"selection")
        QTRY_COMPARE(part<TimeLabel>(floating, "lblTime")->text(), u"00:00:05.00"_s);
    else
        QCOMPARE(part<TimeLabel>(floating, "lblTime")->text(), u"00:00:00.00"_s);
    if (before == u"option") {
        QCOMPARE(applied, 1); // the later one only
        QCOMPARE(floating->windowTitle(), u"second"_s);
        f->floatingCompanion()->setOption(u"title"_s, [](FloatingWindow *w) { w->setWindowTitle(u"third"_s); });
        QCOMPARE(floating->windowTitle(), u"third"_s); // at once on a window that is there
    }
}

QTEST_MAIN(TestMainFloating)
#include "tst_mainfloating.moc"

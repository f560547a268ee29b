#include "MainWindowFixture.h"

#include "ui/floating/Floating.h"
#include "ui/widgets/TimeLabel.h"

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

private:
    static QAction *toggle(MainWindow *f) { return f->findChild<QAction *>(u"miShowFloatingWindow"_s); }
};

void TestMainFloating::menuToggleShowsAndHides()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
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
    QVERIFY(fx.fileBytes().contains("ShowFloatingWindow=1\r\n"));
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
    fx.writeFile("\xEF\xBB\xBF[Main]\r\nShowFloatingWindow=1\r\n");
    MainWindow *f = fx.start();
    QTRY_VERIFY(floatingOf(f)->isVisible());
    QTimer::singleShot(0, f, [f, byTheMainWindow] {
        if (byTheMainWindow)
            f->close();
        else
            part<QAction>(f, "actExit")->trigger();
    });
    QCoreApplication::exec(); // ends as the program's loop does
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
    QVERIFY(floatingOf(f)->digitPointSize() > 100);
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
    QTRY_COMPARE(label->text(), u"00:00:02.34"_s);
    f->session()->reset();
    QCOMPARE(label->text(), u"00:00:00.00"_s);
}

void TestMainFloating::plainClickShowsTheMainWindow()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    toggle(f)->trigger();
    f->hide();
    FloatingWindow *floating = floatingOf(f);
    const QPoint p = floating->mapToGlobal(QPoint(200, 60));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(200, 60), QPointF(p), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(200, 60), QPointF(p), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(floating, &press);
    QCoreApplication::sendEvent(floating, &release);
    QVERIFY(f->isVisible());
}

QTEST_MAIN(TestMainFloating)
#include "tst_mainfloating.moc"

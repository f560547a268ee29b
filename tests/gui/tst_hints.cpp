/*
 * Feeds a HintTracker hand-made enter, leave, help and status-tip events and checks when its
 * tooltip appears, stays and goes. The tracker gets no pointer to the window under test, so it has
 * to notice these events by itself. init() builds the window before the tracker and cleanup()
 * removes both, so no pause or visible hint carries over between tests. Placement is checked apart
 * from this, by calling hintPosition() with numbers from a table.
 */
#include "ui/main/HintTracker.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QStatusTipEvent>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

using namespace Qt::StringLiterals;

class TestHints : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void hintShowsAfterThePauseAndStays();
    void nextControlShowsAtOnce();
    void sameControlShowsNothingAgain();
    void platformHintNeverShows();
    void menuHintHidesTheTooltip();
    void leavingHidesAndRestoresThePause();
    void hintStaysInsideTheWorkArea_data();
    void hintStaysInsideTheWorkArea();

private:
    // Delivery is synchronous: the handlers have run when this returns, but a timer they start
    // still needs the event loop.
    static void enter(QWidget *w)
    {
        QEnterEvent event(QPointF(2, 2), w->mapTo(w->window(), QPointF(2, 2)), w->mapToGlobal(QPointF(2, 2)));
        QCoreApplication::sendEvent(w, &event);
    }
    static void leave(QWidget *w)
    {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(w, &event);
    }

    std::unique_ptr<QWidget> m_window;
    QToolButton *m_copy = nullptr;
    QToolButton *m_print = nullptr;
    std::unique_ptr<HintTracker> m_hints;
};

void TestHints::init()
{
    m_window = std::make_unique<QWidget>();
    auto *layout = new QHBoxLayout(m_window.get());
    m_copy = new QToolButton;
    m_copy->setToolTip(u"Copy & Paste"_s);
    m_print = new QToolButton;
    m_print->setToolTip(u"Print Results"_s);
    // The layout belongs to m_window, so adding the parentless buttons makes the window their
    // owner. m_copy and m_print dangle from cleanup() until the next init().
    layout->addWidget(m_copy);
    layout->addWidget(m_print);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_hints = std::make_unique<HintTracker>();
}

void TestHints::cleanup()
{
    m_hints.reset();
    m_window.reset();
}

void TestHints::hintShowsAfterThePauseAndStays()
{
    enter(m_copy);
    QVERIFY(!m_hints->tooltip().isVisible());
    // 3000 ms is the longest wait allowed, not the pause; polling ends as soon as the hint shows.
    QTRY_VERIFY_WITH_TIMEOUT(m_hints->tooltip().isVisible(), 3000);
    QLabel *tip = m_hints->tooltip().window();
    QCOMPARE(tip->text(), u"Copy & Paste"_s); // "&" shown as it is
    QCOMPARE(tip->textFormat(), Qt::PlainText);
    QTest::qWait(1500);
    QVERIFY(m_hints->tooltip().isVisible()); // no time limit
}

void TestHints::nextControlShowsAtOnce()
{
    enter(m_copy);
    QTRY_VERIFY_WITH_TIMEOUT(m_hints->tooltip().isVisible(), 3000);
    leave(m_copy);
    // The event loop does not run between the leave and this enter, which makes it a move from one
    // control to the next. leavingHidesAndRestoresThePause() lets the loop run in between and
    // expects the full pause.
    enter(m_print);
    QVERIFY(!m_hints->tooltip().isVisible());
    QCOMPARE(m_hints->hintPause(), HintTracker::ShortHintPause);
    QCoreApplication::processEvents(); // the short pause is no pause
    QTRY_VERIFY_WITH_TIMEOUT(m_hints->tooltip().isVisible(), 100);
    QCOMPARE(m_hints->tooltip().text(), u"Print Results"_s);
    QCOMPARE(m_hints->hintPause(), HintTracker::HintPause);
}

void TestHints::sameControlShowsNothingAgain()
{
    enter(m_copy);
    QTRY_VERIFY_WITH_TIMEOUT(m_hints->tooltip().isVisible(), 3000);
    QLabel *tip = m_hints->tooltip().window();
    const QPoint where = tip->pos();
    enter(m_copy);
    QCoreApplication::processEvents();
    QVERIFY(m_hints->tooltip().isVisible());
    QCOMPARE(m_hints->tooltip().window(), tip);
    QCOMPARE(tip->pos(), where);
}

void TestHints::platformHintNeverShows()
{
    // A widget with a tool tip text normally answers this event by showing QToolTip, so the check
    // fails if the event gets through to m_copy.
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), m_copy->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(m_copy, &help);
    QCoreApplication::processEvents();
    QVERIFY(!QToolTip::isVisible());
}

void TestHints::menuHintHidesTheTooltip()
{
    enter(m_copy);
    QTRY_VERIFY_WITH_TIMEOUT(m_hints->tooltip().isVisible(), 3000);
    QMenu menu;
    QStatusTipEvent tip(u"Save Results to File"_s);
    QCoreApplication::sendEvent(&menu, &tip);
    QVERIFY(!m_hints->tooltip().isVisible());
    QTest::qWait(200);
    QVERIFY(!m_hints->tooltip().isVisible()); // a menu item's hint shows no tooltip
}

void TestHints::leavingHidesAndRestoresThePause()
{
    enter(m_copy);
    leave(m_copy); // before the pause is over: nothing was showing
    QCoreApplication::processEvents();
    QCOMPARE(m_hints->hintPause(), HintTracker::HintPause);
    QTest::qWait(700);
    QVERIFY(!m_hints->tooltip().isVisible());

    // Leaving a shown hint for a place without one hides it; the next control, reached after
    // that, waits the whole pause again.
    enter(m_copy);
    QTRY_VERIFY_WITH_TIMEOUT(m_hints->tooltip().isVisible(), 3000);
    leave(m_copy);
    QTRY_VERIFY(!m_hints->tooltip().isVisible());
    enter(m_print);
    QCOMPARE(m_hints->hintPause(), HintTracker::HintPause);
    // Still hidden after 100 ms, the limit within which nextControlShowsAtOnce() expects a hint
    // after the short pause.
    QTest::qWait(100);
    QVERIFY(!m_hints->tooltip().isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(m_hints->tooltip().isVisible(), 3000);
}

void TestHints::hintStaysInsideTheWorkArea_data()
{
    QTest::addColumn<QRect>("workArea");
    QTest::addColumn<QSize>("hint");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QPoint>("expected");
    const QRect screen(0, 0, 1280, 800);
    const QSize hint(90, 19);
    QTest::newRow("room below: under the pointer") << screen << hint << QPoint(100, 300) << QPoint(100, 321);
    // The hint starts 21 pixels below the pointer: 760 + 21 = 781, and 781 + 19 rows end exactly
    // at 800.
    QTest::newRow("just fits below") << screen << hint << QPoint(100, 760) << QPoint(100, 781);
    // One pixel lower it would end at 801, so it flips to 761 - 21 = 740.
    QTest::newRow("no room below: above the pointer") << screen << hint << QPoint(100, 761) << QPoint(100, 740);
    QTest::newRow("floating buttons at the bottom") << screen << hint << QPoint(13, 788) << QPoint(13, 767);
    QTest::newRow("last pixel row") << screen << hint << QPoint(5, 799) << QPoint(5, 778);
    // 1268 + 90 passes 1280, so x becomes 1280 - 90 = 1190; y is still 12 + 21 = 33.
    QTest::newRow("right edge: moved left") << screen << hint << QPoint(1268, 12) << QPoint(1190, 33);
    QTest::newRow("bottom-right corner") << screen << hint << QPoint(1279, 799) << QPoint(1190, 778);
    // 2 + 21 = 23 lies above the work area's top, so y is raised to 30, as x is from -5 to 0.
    QTest::newRow("pointer left of the work area") << QRect(0, 30, 1280, 770) << hint << QPoint(-5, 2) << QPoint(0, 30);
    // The area spans x 1280 to 2304, giving 2304 - 90 = 2214; below does not fit in 740, giving
    // 735 - 21 = 714.
    QTest::newRow("second monitor with a panel") << QRect(1280, 0, 1024, 740) << hint << QPoint(2300, 735)
                                                 << QPoint(2214, 714);
    // When nothing fits, the top left corner wins, so the start of the hint can be read.
    QTest::newRow("larger than the work area") << QRect(0, 0, 200, 100) << QSize(300, 150) << QPoint(50, 50)
                                               << QPoint(0, 0);
    // An empty rectangle means no limits: the hint is placed below the pointer and not moved.
    QTest::newRow("no screen: below the pointer") << QRect() << hint << QPoint(10, 10) << QPoint(10, 31);
}

void TestHints::hintStaysInsideTheWorkArea()
{
    QFETCH(QRect, workArea);
    QFETCH(QSize, hint);
    QFETCH(QPoint, pointer);
    QFETCH(QPoint, expected);
    QCOMPARE(hintPosition(hint, pointer, workArea), expected);
}

QTEST_MAIN(TestHints)
#include "tst_hints.moc"

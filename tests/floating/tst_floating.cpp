/*
 * Drives a real floating window through dragging, resizing, full screen and its buttons, and
 * checks the snapping and font-fitting functions on their own. Each test gets a new store,
 * session, actions and window, built in that order and torn down in reverse, because the window is
 * given raw pointers to the others. Mouse input is sent straight to a widget at chosen screen
 * points, so the tests need not move the real pointer. Saving is judged by the bytes of Data.ini
 * in a temporary directory. The clock is shared by all tests and is not set back between them.
 */
#include "settings/AppIniClass.h"
#include "common/DateTime.h"
#include "stopwatch/StopwatchSession.h"
#include "stopwatch/TimeText.h"
#include "common/FitSearch.h"
#include "ui/floating/Floating.h"
#include "ui/widgets/StopwatchActions.h"
#include "ui/widgets/TimeLabel.h"
#include "tests/ManualClock.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

class TestFloating : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void snapsWithinNinePixels_data();
    void snapsWithinNinePixels();
    void fittedSizeIsTheLargestThatFits_data();
    void fittedSizeIsTheLargestThatFits();
    void fittedSizeAsTheSearchFoundIt_data();
    void fittedSizeAsTheSearchFoundIt();
    void firstShowIsAtTheBottomLeft();
    void dragSnapsAndLeavesOnlyAtTenPixels();
    void rightButtonStartsNoDragButEndsOne();
    void plainClickBringsTheMainWindowForward();
    void gripKeepsTheMinimumSize();
    void fullScreenSwapsGripStayOnTopAndClose();
    void nothingIsSavedInFullScreen();
    void buttonsFollowTheStopwatch();
    void digitsFollowTheWindowSize();

private:
    // A mouse event with explicit global position, as the window system would send it.
    static void sendMouse(QWidget *w, QEvent::Type type, const QPoint &global, Qt::MouseButton button,
                          Qt::MouseButtons buttons)
    {
        // The local position is worked out from where the widget is now, so a fixed global point
        // gives a new local one once the window has moved. button is the one that changed, none
        // for a move; buttons are those held.
        QMouseEvent event(type, QPointF(w->mapFromGlobal(global)), QPointF(global), button, buttons, Qt::NoModifier);
        // Delivered before the call returns and to w itself, with no search for a child under the
        // point, so the tests can check the window on the next line.
        QCoreApplication::sendEvent(w, &event);
    }
    QRect workArea() const { return QGuiApplication::primaryScreen()->availableGeometry(); }
    QByteArray fileBytes() const
    {
        QFile file(m_dir->filePath(u"Data.ini"_s));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Not renewed by init(), so the second that buttonsFollowTheStopwatch() adds stays for later
    // tests; rely on differences, not on this start value.
    ManualClock m_clock{46013.5};
    // Left alone by cleanup(): the old directory goes, with its files, when init() assigns the
    // next one or the test object ends.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AppIni> m_store; // the test's own store, handed to the window
    std::unique_ptr<StopwatchSession> m_session;
    std::unique_ptr<StopwatchActions> m_actions;
    std::unique_ptr<FloatingWindow> m_window;
};

void TestFloating::init()
{
    setTimeSeparator(u':');
    Clock::setInstance(&m_clock);
    m_dir = std::make_unique<QTemporaryDir>();
    m_store = std::make_unique<AppIni>();
    QVERIFY(m_store->setIniFileName(m_dir->filePath(u"Data.ini"_s)));
    m_session = std::make_unique<StopwatchSession>();
    m_actions = std::make_unique<StopwatchActions>(m_session.get(), nullptr);
    m_window = std::make_unique<FloatingWindow>(m_session.get(), m_actions.get(), m_store.get());
}

void TestFloating::cleanup()
{
    // The window goes first, as it was given pointers to the other three, then the actions, which
    // were given the session. The clock is taken out last, when none of these objects is left to
    // use it.
    m_window.reset();
    m_actions.reset();
    m_session.reset();
    m_store.reset();
    Clock::setInstance(nullptr);
}

void TestFloating::snapsWithinNinePixels_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QPoint>("snapped");
    const QRect area(0, 0, 1000, 800);
    Q_UNUSED(area);
    QTest::newRow("9 from the left") << QRect(9, 300, 200, 100) << QPoint(0, 300);
    QTest::newRow("10 from the left") << QRect(10, 300, 200, 100) << QPoint(10, 300);
    QTest::newRow("9 past the left") << QRect(-9, 300, 200, 100) << QPoint(0, 300);
    QTest::newRow("9 from the top") << QRect(300, 9, 200, 100) << QPoint(300, 0);
    // The right side is at 791 + 200 = 991, 9 short of 1000, so the window moves to 1000 - 200 =
    // 800. One pixel less in the next row makes the gap 10 and nothing moves.
    QTest::newRow("9 from the right") << QRect(791, 300, 200, 100) << QPoint(800, 300);
    QTest::newRow("10 from the right") << QRect(790, 300, 200, 100) << QPoint(790, 300);
    QTest::newRow("9 from the bottom") << QRect(300, 691, 200, 100) << QPoint(300, 700);
    // Only like sides attract each other. The left side is 5 from the area's right, but the right
    // side at 1195 is 195 past it and the bottom at 895 is 95 past, so nothing snaps.
    QTest::newRow("corner") << QRect(995, 795, 200, 100) << QPoint(995, 795);
    QTest::newRow("bottom-right corner") << QRect(805, 705, 200, 100) << QPoint(800, 700);
    // The left side wins: with the window on it, the right side lies at 1005, 5 past the area and
    // within reach, yet it does not pull the window on to -5.
    QTest::newRow("wider than the area keeps the left") << QRect(5, 300, 1005, 100) << QPoint(0, 300);
}

void TestFloating::snapsWithinNinePixels()
{
    QFETCH(QRect, frame);
    QFETCH(QPoint, snapped);
    QCOMPARE(snapToWorkArea(frame, QRect(0, 0, 1000, 800)), snapped);
}

void TestFloating::fittedSizeIsTheLargestThatFits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("room");
    QTest::addColumn<bool>("italic");
    QTest::newRow("time") << u"00:01:02.34"_s << QSize(608, 137) << false;
    QTest::newRow("tiny") << u"00:01:02.34"_s << QSize(10, 5) << false;
    QTest::newRow("empty") << QString() << QSize(200, 60) << false;
    QTest::newRow("italic") << u"00:01:02.34"_s << QSize(608, 137) << true;
    QTest::newRow("tall") << u"0"_s << QSize(3000, 120) << false;
}

// Whatever the size found, it fits and the next point does not (or the limits hold).
void TestFloating::fittedSizeIsTheLargestThatFits()
{
    QFETCH(QString, text);
    QFETCH(QSize, room);
    QFETCH(bool, italic);
    QFont font(u"Tahoma"_s, 36);
    font.setItalic(italic);
    // Asked before fits() runs, since fits() changes the point size of this same font.
    const int size = fittedFontSize(font, text, room);
    QVERIFY(size >= 4 && size <= 1000);
    // An empty text has no width, so gW is measured in its place and the width still limits the
    // size.
    const QString shown = text.isEmpty() ? u"gW"_s : text;
    // Italic text leaves a fifth of the width free, rounded down: 608 - 121 = 487.
    const int width = italic ? room.width() - room.width() / 5 : room.width();
    auto fits = [&](int points) {
        font.setPointSize(points);
        const QFontMetrics m(font);
        return m.horizontalAdvance(shown) <= width && m.height() <= room.height();
    };
    // At the limit 4 the text may still be too large, as in the "tiny" row, and at 1000 no larger
    // size is to be tried, so each of the two checks is left out at its own limit.
    if (size > 4)
        QVERIFY(fits(size));
    if (size < 1000)
        QVERIFY(!fits(size + 1));
}

// The size found from one measurement is the one the search from the font's own size found, for
// rooms, faces, sizes to start from and texts of every kind.
void TestFloating::fittedSizeAsTheSearchFoundIt_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("room");
    QFont bold(u"Tahoma"_s, 36);
    bold.setBold(true);
    QFont italic(u"Tahoma"_s, 36);
    italic.setItalic(true);
    const QFont small(u"Tahoma"_s, 8);
    const QFont large(u"DejaVu Sans"_s, 400);
    const QList<QSize> rooms = {QSize(608, 137), QSize(368, 137), QSize(1368, 468), QSize(1888, 1048),
                                QSize(200, 60), QSize(57, 20), QSize(10, 5), QSize(3000, 40), QSize(90, 2000)};
    for (const QSize &room : rooms) {
        const QString r = u"%1x%2"_s.arg(room.width()).arg(room.height());
        QTest::addRow("36 pt, %s", qPrintable(r)) << QFont(u"Tahoma"_s, 36) << u"00:01:02.34"_s << room;
        QTest::addRow("bold, %s", qPrintable(r)) << bold << u"23:59:59.99"_s << room;
        QTest::addRow("italic, %s", qPrintable(r)) << italic << u"00:01:02.34"_s << room;
        QTest::addRow("from 8 pt, %s", qPrintable(r)) << small << u"00:01:02.34"_s << room;
        QTest::addRow("from 400 pt, %s", qPrintable(r)) << large << u"1d 00:01:02.34"_s << room;
        QTest::addRow("empty, %s", qPrintable(r)) << QFont(u"Tahoma"_s, 36) << QString() << room;
    }
}

void TestFloating::fittedSizeAsTheSearchFoundIt()
{
    QFETCH(QFont, font);
    QFETCH(QString, text);
    QFETCH(QSize, room);
    // The search as it was: from the font's own size, by doubling steps, then halving.
    QFont searched = font;
    const QString shown = text.isEmpty() ? u"gW"_s : text;
    const int width = font.italic() ? room.width() - room.width() / 5 : room.width();
    // The predicate resizes searched, a copy, so font still has its own size when fittedFontSize()
    // gets it below. If a face is not installed, both sides measure the same substitute and the
    // comparison still holds.
    const int expected = largestFitting(4, 1000, font.pointSize(), [&](int points) {
        searched.setPointSize(points);
        const QFontMetrics m(searched);
        return m.horizontalAdvance(shown) <= width && m.height() <= room.height();
    });
    QCOMPARE(fittedFontSize(font, text, room), expected);
}

void TestFloating::firstShowIsAtTheBottomLeft()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QCOMPARE(m_window->size(), QSize(640, 169));
    QCOMPARE(m_window->frameGeometry().left(), workArea().left());
    QCOMPARE(m_window->frameGeometry().bottom(), workArea().bottom());
    QVERIFY(m_window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(m_window->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(m_window->windowFlags().testFlag(Qt::Tool));
    QCOMPARE(m_window->windowOpacity(), 1.0);
    QCOMPARE(m_window->minimumSize(), QSize(89, 42));
}

void TestFloating::dragSnapsAndLeavesOnlyAtTenPixels()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The distances below count on a work area that starts at x = 0: 100 - 91 leaves 9.
    m_window->move(100, 100);
    const QPoint start = m_window->mapToGlobal(QPoint(300, 80));
    sendMouse(m_window.get(), QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    // 91 pixels to the left: 9 pixels from the left edge, so the window snaps onto it.
    sendMouse(m_window.get(), QEvent::MouseMove, start - QPoint(91, 0), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(m_window->pos().x(), workArea().left());
    // Pulling back by 9 keeps it on the edge; by 10 it leaves (the anchor did not follow the snap).
    sendMouse(m_window.get(), QEvent::MouseMove, start - QPoint(82, 0), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(m_window->pos().x(), workArea().left());
    // The pull counts from the pointer's place at the snap, 91 left of the press, not from the
    // press itself, which would give 100 - 81 = 19. So 91 - 82 = 9 falls back to the edge and 91 -
    // 81 = 10 stays. The middle move must not restart the count, or this one would be a pull of 1
    // and the window would stay on the edge.
    sendMouse(m_window.get(), QEvent::MouseMove, start - QPoint(81, 0), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(m_window->pos().x(), workArea().left() + 10);
    sendMouse(m_window.get(), QEvent::MouseButtonRelease, start, Qt::LeftButton, Qt::NoButton);
}

void TestFloating::rightButtonStartsNoDragButEndsOne()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->move(200, 200);
    const QPoint p = m_window->mapToGlobal(QPoint(300, 80));
    sendMouse(m_window.get(), QEvent::MouseButtonPress, p, Qt::RightButton, Qt::RightButton);
    sendMouse(m_window.get(), QEvent::MouseMove, p + QPoint(40, 30), Qt::NoButton, Qt::RightButton);
    QCOMPARE(m_window->pos(), QPoint(200, 200));
    sendMouse(m_window.get(), QEvent::MouseButtonRelease, p, Qt::RightButton, Qt::NoButton);

    sendMouse(m_window.get(), QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    sendMouse(m_window.get(), QEvent::MouseMove, p + QPoint(40, 30), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(m_window->pos(), QPoint(240, 230));
    sendMouse(m_window.get(), QEvent::MouseButtonRelease, p, Qt::RightButton, Qt::LeftButton);
    sendMouse(m_window.get(), QEvent::MouseMove, p + QPoint(80, 60), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(m_window->pos(), QPoint(240, 230)); // the right release ended the drag
}

void TestFloating::plainClickBringsTheMainWindowForward()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->move(200, 200);
    m_window->resize(300, 100);
    QSignalSpy open(m_window.get(), &FloatingWindow::openMainRequested);
    const QPoint p = m_window->mapToGlobal(QPoint(150, 50));
    sendMouse(m_window.get(), QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    sendMouse(m_window.get(), QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(open.count(), 1);
    // A click that moved the window does not; the next plain click does again.
    sendMouse(m_window.get(), QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    // One pixel is enough to count as a drag; there is no tolerance for a shaky click.
    sendMouse(m_window.get(), QEvent::MouseMove, p + QPoint(1, 0), Qt::NoButton, Qt::LeftButton);
    // Mapped anew because the window is now at x = 201: its point (150, 50) is at global x = 351,
    // just where the pointer went.
    sendMouse(m_window.get(), QEvent::MouseButtonRelease, m_window->mapToGlobal(QPoint(150, 50)), Qt::LeftButton,
              Qt::NoButton);
    QCOMPARE(m_window->pos(), QPoint(201, 200));
    QCOMPARE(open.count(), 1);
    const QPoint q = m_window->mapToGlobal(QPoint(150, 50));
    sendMouse(m_window.get(), QEvent::MouseButtonPress, q, Qt::LeftButton, Qt::LeftButton);
    sendMouse(m_window.get(), QEvent::MouseButtonRelease, q, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(open.count(), 2);
}

void TestFloating::gripKeepsTheMinimumSize()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->move(200, 200);
    auto *grip = m_window->findChild<QLabel *>(u"imgGrip"_s);
    QVERIFY(grip);
    // Taken once and kept as a global point, since the grip itself moves as the window is resized.
    // The size follows from the distance to this press: 640 + 60 = 700 and 169 + 20 = 189.
    const QPoint p = grip->mapToGlobal(QPoint(8, 8));
    sendMouse(grip, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    sendMouse(grip, QEvent::MouseMove, p + QPoint(60, 20), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(m_window->size(), QSize(700, 189));
    sendMouse(grip, QEvent::MouseMove, p + QPoint(-5000, -5000), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(m_window->size(), QSize(89, 42));
    sendMouse(grip, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    sendMouse(grip, QEvent::MouseMove, p + QPoint(300, 300), Qt::NoButton, Qt::NoButton);
    QCOMPARE(m_window->size(), QSize(89, 42)); // no resize without a press
    QCOMPARE(m_window->pos(), QPoint(200, 200));
}

void TestFloating::fullScreenSwapsGripStayOnTopAndClose()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    auto *close = m_window->findChild<QToolButton *>(u"btnClose"_s);
    auto *stayOnTop = m_window->findChild<QAction *>(u"pmiStayOnTop"_s);
    auto *grip = m_window->findChild<QLabel *>(u"imgGrip"_s);
    QVERIFY(close && stayOnTop && grip);
    QVERIFY(close->isHidden());
    m_window->findChild<QToolButton *>(u"btnFullscreen"_s)->click();
    QVERIFY(m_window->isFullScreenMode());
    QVERIFY(!close->isHidden());
    QVERIFY(!stayOnTop->isVisible());
    QVERIFY(m_window->findChild<QAction *>(u"pmiFullscreen"_s)->isChecked());
    QEvent enter(QEvent::Enter);
    // The pointer's arrival is simulated before each look at the grip: in full screen it must stay
    // hidden, in the normal window it must show. sendEvent() does not take the event over, so the
    // one object serves twice.
    QCoreApplication::sendEvent(m_window.get(), &enter);
    QVERIFY(grip->isHidden());
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    QVERIFY(!m_window->isFullScreenMode());
    QVERIFY(close->isHidden());
    QVERIFY(stayOnTop->isVisible());
    QCoreApplication::sendEvent(m_window.get(), &enter);
    QVERIFY(!grip->isHidden());
}

void TestFloating::nothingIsSavedInFullScreen()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->move(120, 130);
    m_window->savePlacement();
    const QByteArray before = fileBytes();
    // The line end is part of the match, so 120 cannot be found in 1200.
    QVERIFY(before.contains("TFloatingFormLeft=120\r\n"));
    QVERIFY(before.contains("FloatingOnTop=1\r\n"));
    m_window->setFullScreen(true);
    m_window->setStayOnTop(false);
    m_window->savePlacement();
    // Neither the full-screen geometry nor the changed stay-on-top choice may reach the file. The
    // window keeps the choice all the same: after full screen its flag is off, and the next save
    // writes 0.
    QCOMPARE(fileBytes(), before);
    m_window->setFullScreen(false);
    QCOMPARE(m_window->pos(), QPoint(120, 130));
    QVERIFY(!m_window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    m_window->savePlacement();
    QVERIFY(fileBytes().contains("FloatingOnTop=0\r\n"));
}

void TestFloating::buttonsFollowTheStopwatch()
{
    auto *start = m_window->findChild<QToolButton *>(u"btnStart"_s);
    auto *reset = m_window->findChild<QToolButton *>(u"btnReset"_s);
    QCOMPARE(start->defaultAction(), m_actions->start());
    QCOMPARE(reset->defaultAction(), m_actions->reset());
    start->click();
    QVERIFY(m_session->isRunning());
    QCOMPARE(start->defaultAction(), m_actions->stop());
    QCOMPARE(reset->defaultAction(), m_actions->lap());
    QCOMPARE(start->toolButtonStyle(), Qt::ToolButtonIconOnly);
    m_clock.advanceMSecs(1000);
    // The two buttons do four jobs by changing their default action: this one is reset while
    // stopped and lap while running, so the click here takes a lap, 1000 ms after the start.
    reset->click();
    QCOMPARE(m_session->laps().size(), 1);
    start->click();
    QVERIFY(!m_session->isRunning());
    QCOMPARE(reset->defaultAction(), m_actions->reset());
    reset->click();
    QVERIFY(m_session->isClear());
}

// The refresh pause follows the floating digits while the window shows: they grow with it.
void TestFloating::digitsFollowTheWindowSize()
{
    // The size is 0 while the window is hidden, both before the first show and after hide().
    QCOMPARE(m_window->digitPointSize(), 0);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    const int small = m_window->digitPointSize();
    QVERIFY(small > 4);
    QSignalSpy changed(m_window.get(), &FloatingWindow::digitsChanged);
    m_window->resize(1200, 400);
    QVERIFY(changed.count() > 0);
    QVERIFY(m_window->digitPointSize() > small);
    m_window->hide();
    QCOMPARE(m_window->digitPointSize(), 0);
}

// QTEST_MAIN makes a QApplication here, which widgets need; the guiless form would not.
QTEST_MAIN(TestFloating)
#include "tst_floating.moc"

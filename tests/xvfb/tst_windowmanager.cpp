// The main window under a real window manager: where it opens, what it stores, full screen and
// losing activation to another program, all checked against what the window manager reports.

#include "tests/gui/MainWindowFixture.h"
#include "tests/xvfb/WindowManagerView.h"

#include "settings/FormPlacement.h"
#include "ui/floating/Floating.h"
#include "ui/widgets/TimeLabel.h"

#include <QAction>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

// Upper bound for the polling waits. They end as soon as their condition holds, so a long limit
// costs time only in a test that fails.
constexpr int Deadline = 15000; // ms; the window manager answers in far less

// Builds the settings text a test writes before it starts the program. Lines end in CRLF, and
// state is 0 for a normal window and 1 for a maximised one. The frame is the outer one, title bar
// included; next to state 1 it is the size to return to, not the maximised size.
QByteArray placementIni(const QRect &frame, int state)
{
    return "[Main]\r\nTMainFormTop=" + QByteArray::number(frame.top()) + "\r\nTMainFormLeft="
        + QByteArray::number(frame.left()) + "\r\nTMainFormHeight=" + QByteArray::number(frame.height())
        + "\r\nTMainFormWidth=" + QByteArray::number(frame.width()) + "\r\nTMainFormState="
        + QByteArray::number(state) + "\r\n";
}

// The placement stored in the settings file: frame and state, -1 for what is missing.
struct StoredPlacement
{
    QRect frame;
    int state = -1;
    // QCOMPARE needs this operator to compare two placements as a whole, so one check covers
    // position, size and state.
    bool operator==(const StoredPlacement &other) const { return frame == other.frame && state == other.state; }
};

// QTest finds this overload through the argument's type and prints both placements when a QCOMPARE
// fails. The returned buffer is allocated for QTest, which frees it.
char *toString(const StoredPlacement &stored)
{
    return QTest::toString(u"(%1,%2 %3x%4) state %5"_s.arg(stored.frame.left()).arg(stored.frame.top())
                               .arg(stored.frame.width()).arg(stored.frame.height()).arg(stored.state));
}

// Reads the placement straight from the bytes of the file, so the tests check what was written and
// not what the program believes it stored.
StoredPlacement storedPlacement(const QByteArray &ini)
{
    auto value = [&ini](const char *name) {
        // MultilineOption lets ^ and $ match at each line, and the optional \r takes the CR that
        // stands before the line feed. For the name "Left", the line "TMainFormLeft=220" followed
        // by CR LF gives 220. The sign is part of the number, since a frame can start left of or
        // above the origin.
        const QRegularExpression re(u"^TMainForm"_s + QString::fromLatin1(name) + uR"(=(-?\d+)\r?$)"_s,
                                    QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = re.match(QString::fromLatin1(ini));
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    return {QRect(value("Left"), value("Top"), value("Width"), value("Height")), value("State")};
}

// The native window as the window manager knows it (QWidget::winId() can name one that was
// replaced when the window's flags changed).
quint64 nativeId(const QWidget *window)
{
    // Looked up again at each use and not kept by the tests, so a wait that polls follows the
    // window when its handle is replaced. Without a handle the result is 0.
    return window->windowHandle() ? quint64(window->windowHandle()->winId()) : 0;
}

// Centring offset of a frame in the work area: (0, 0) when centred, truncating toward zero.
QPoint centringOffset(const QRect &frame, const QRect &area)
{
    // With an area 1024 wide starting at 0 and a frame 700 wide, the centred left edge is (1024 -
    // 700) / 2 = 162, so a frame at 162 gives 0 and one at 165 gives 3. An area 1025 wide also
    // expects 162, because the odd pixel is dropped.
    return frame.topLeft() - QPoint((area.width() - frame.width()) / 2 + area.left(),
                                    (area.height() - frame.height()) / 2 + area.top());
}

} // namespace

// Waits until the program has seen what the window manager did: a person's program runs its event
// loop all the time, a test only while it waits.
#define WAIT_UNTIL_PROGRAM_CAUGHT_UP(form) \
    QTRY_COMPARE_WITH_TIMEOUT((form)->geometry(), wm::view(nativeId(form)).client, Deadline)

// Each test builds its own MainWindowFixture, and a function ending in _data supplies the rows for
// the test of the same name. The checks compare three views of one window: the program's own
// state, what wm::view() reports, and the bytes of the settings file. The window manager answers
// later than the program asks, so its view is polled, while the program's own flags can be checked
// at once.
class TestWindowManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void firstStartCentresTheOuterFrame();
    void storedPlacementIsTheOuterFrame_data();
    void storedPlacementIsTheOuterFrame();
    void restoredMaximisedReturnsToTheStoredSize_data();
    void restoredMaximisedReturnsToTheStoredSize();
    void leavingFullScreenRestoresThePlacement_data();
    void leavingFullScreenRestoresThePlacement();
    void anotherProgramActivatedLeavesFullScreen_data();
    void anotherProgramActivatedLeavesFullScreen();
    void floatingFullScreenReturnsToItsPlace();

private:
    bool framed(MainWindow *form);
    // Set once in initTestCase(), which QTest runs before the tests, and only read after that. The
    // expected frames are laid out from its top left corner.
    QRect m_area;
};

void TestWindowManager::initTestCase()
{
    // A failure in initTestCase() makes QTest skip the test functions, so an unsuitable display
    // gives one clear message instead of a row of timeouts.
    if (QGuiApplication::platformName() != u"xcb"_s)
        QFAIL("These tests need the xcb platform (QT_QPA_PLATFORM=xcb) on an X server with a window manager");
    // Checked before the window manager is looked for, so a missing tool is reported by its name.
    const QStringList missing = wm::missingTools();
    if (!missing.isEmpty())
        QFAIL(qPrintable(u"Missing tools (xdotool, x11-utils): "_s + missing.join(u", "_s)));
    if (!wm::windowManagerRuns())
        QFAIL("No window manager runs on this display (no _NET_SUPPORTING_WM_CHECK)");
    m_area = wm::workArea();
    // The tests place a 700 x 600 frame at an offset of up to (120, 90), which ends at 820 x 690
    // and so lies clear of the edges of a 1000 x 760 area.
    QVERIFY2(m_area.width() >= 1000 && m_area.height() >= 760, "the work area must hold a 700 x 600 window with room");
    // With a second screen, the expected edges and the screen that full screen covers would no
    // longer be certain.
    QCOMPARE(QGuiApplication::screens().size(), 1);
}

// Waits until the window manager has framed the window and the program has done what it does
// after showing it.
bool TestWindowManager::framed(MainWindow *form)
{
    // qWaitFor() runs the event loop between two polls and gives up after Deadline. framed() is
    // asked before extents is dereferenced, and null extents count as not framed yet. The timer
    // must have run out too, or the program's own work after showing could still move the window
    // during the test.
    return QTest::qWaitFor([form] {
        const wm::WindowView view = wm::view(nativeId(form));
        return view.framed() && !view.extents->isNull() && !part<QTimer>(form, "tmrRecheckAfterShow")->isActive();
    }, Deadline);
}

// No placement is written beforehand, so the window has to choose its position itself. The stored
// values are compared with the frame the window manager reports, title bar included.
void TestWindowManager::firstStartCentresTheOuterFrame()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    QVERIFY(framed(f));
    QVERIFY(wm::view(nativeId(f)).extents->top() > 0); // a title bar
    QTRY_COMPARE_WITH_TIMEOUT(centringOffset(wm::view(nativeId(f)).frame(), m_area), QPoint(0, 0), Deadline);
    WAIT_UNTIL_PROGRAM_CAUGHT_UP(f);
    // At its designed client size.
    QCOMPARE(wm::view(nativeId(f)).client.width(), 564);
    f->saveOptions();
    QCOMPARE(storedPlacement(fx.fileBytes()), (StoredPlacement{wm::view(nativeId(f)).frame(), 0}));
}

// The rows give the frame in the file and the frame that must appear. A frame that hangs over an
// edge keeps its size and is pushed back inside; one larger than the area is cut down to the area.
void TestWindowManager::storedPlacementIsTheOuterFrame_data()
{
    const QRect a = wm::workArea();
    // One past the last column, where QRect::right() would give the last column itself. In an area
    // 1024 wide starting at 0, right is 1024: the frame stored at 924 must open at 1024 - 700 =
    // 324. The same holds for bottom.
    const int right = a.left() + a.width();
    const int bottom = a.top() + a.height();
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<QRect>("expected"); // the outer frame the window manager reports
    QTest::newRow("inside") << QRect(a.left() + 100, a.top() + 80, 700, 600) << QRect(a.left() + 100, a.top() + 80, 700, 600);
    QTest::newRow("title bar above the screen")
        << QRect(a.left() + 50, a.top() - 100, 700, 600) << QRect(a.left() + 50, a.top(), 700, 600);
    QTest::newRow("left of the screen")
        << QRect(a.left() - 300, a.top() + 100, 700, 600) << QRect(a.left(), a.top() + 100, 700, 600);
    QTest::newRow("past the bottom right")
        << QRect(right - 100, bottom - 100, 700, 600) << QRect(right - 700, bottom - 600, 700, 600);
    QTest::newRow("larger than every screen")
        << QRect(a.left() + 100, a.top() + 100, 2000000000, 2000000000) << a;
}

void TestWindowManager::storedPlacementIsTheOuterFrame()
{
    QFETCH(QRect, stored);
    QFETCH(QRect, expected);
    MainWindowFixture fx;
    // The file has to be there before start(), or the window would open without a stored
    // placement.
    fx.writeFile(placementIni(stored, 0));
    MainWindow *f = fx.start();
    QVERIFY(framed(f));
    QTRY_COMPARE_WITH_TIMEOUT(wm::view(nativeId(f)).frame(), expected, Deadline);
    WAIT_UNTIL_PROGRAM_CAUGHT_UP(f);
    // Saved as the window manager shows it, by the delayed options save and at the end.
    f->saveOptions();
    QCOMPARE(storedPlacement(fx.fileBytes()), (StoredPlacement{expected, 0}));
    // Stopping saves a second time. The frame must come out unchanged; a save that mixed up client
    // and outer positions would shift it by the title bar.
    fx.stop();
    QCOMPARE(storedPlacement(fx.fileBytes()), (StoredPlacement{expected, 0}));
}

void TestWindowManager::restoredMaximisedReturnsToTheStoredSize_data()
{
    QTest::addColumn<bool>("byTitleBar");
    QTest::newRow("a double click on the title bar") << true;
    QTest::newRow("the program") << false;
}

// Checks that a maximised window still knows its normal frame, both in the file while it is
// maximised and on the screen once it is restored.
void TestWindowManager::restoredMaximisedReturnsToTheStoredSize()
{
    QFETCH(bool, byTitleBar);
    const QRect normal(m_area.left() + 120, m_area.top() + 90, 700, 600);
    MainWindowFixture fx;
    fx.writeFile(placementIni(normal, 1));
    MainWindow *f = fx.start();
    QVERIFY(framed(f));
    QTRY_VERIFY_WITH_TIMEOUT(wm::view(nativeId(f)).maximised(), Deadline);
    WAIT_UNTIL_PROGRAM_CAUGHT_UP(f);
    f->saveOptions();
    // State 1 goes with the normal frame here. Storing the maximised frame would leave nothing to
    // return to at the next start.
    QCOMPARE(storedPlacement(fx.fileBytes()), (StoredPlacement{normal, 1}));

    if (byTitleBar) {
        const wm::WindowView view = wm::view(nativeId(f));
        // The middle of the title bar: halfway across the client area, and half the top extent
        // above it. With the client's top at 30 and a top extent of 30, y is 15.
        const QPoint title(view.client.center().x(), view.client.top() - view.extents->top() / 2);
        // The title bar belongs to the window manager, so events sent through QTest would not
        // reach it. xdotool makes real pointer input on the X server: two clicks of button 1, 80
        // ms apart.
        wm::run(u"xdotool"_s, {u"mousemove"_s, QString::number(title.x()), QString::number(title.y()), u"click"_s,
                               u"--repeat"_s, u"2"_s, u"--delay"_s, u"80"_s, u"1"_s});
    } else {
        f->showNormal();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!wm::view(nativeId(f)).maximised(), Deadline);
    QTRY_COMPARE_WITH_TIMEOUT(wm::view(nativeId(f)).frame(), normal, Deadline);
    WAIT_UNTIL_PROGRAM_CAUGHT_UP(f);
    f->saveOptions();
    QCOMPARE(storedPlacement(fx.fileBytes()), (StoredPlacement{normal, 0}));
}

void TestWindowManager::leavingFullScreenRestoresThePlacement_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("maximised");
    // Two starting states times five ways out give ten rows. The text in how serves as both the
    // row's name and the value the test branches on.
    for (bool maximised : {false, true}) {
        const char *state = maximised ? "maximised" : "normal";
        for (const char *how : {"F11", "Escape", "click on the time", "closing the window", "program ends"})
            QTest::addRow("%s, %s", state, how) << QString::fromLatin1(how) << maximised;
    }
}

void TestWindowManager::leavingFullScreenRestoresThePlacement()
{
    QFETCH(QString, how);
    QFETCH(bool, maximised);
    const QRect normal(m_area.left() + 120, m_area.top() + 90, 700, 600);
    // What the file must hold from entering full screen until after leaving it. Full screen shows
    // up neither in the frame nor in the state.
    const StoredPlacement storedNormal{normal, maximised ? 1 : 0};
    MainWindowFixture fx;
    fx.writeFile(placementIni(normal, maximised ? 1 : 0));
    MainWindow *f = fx.start();
    QVERIFY(framed(f));
    if (maximised)
        QTRY_VERIFY_WITH_TIMEOUT(wm::view(nativeId(f)).maximised(), Deadline);
    else
        QTRY_COMPARE_WITH_TIMEOUT(wm::view(nativeId(f)).frame(), normal, Deadline);
    WAIT_UNTIL_PROGRAM_CAUGHT_UP(f);
    // The frame to come back to. In the maximised rows this is the maximised frame, not the normal
    // one, so it is taken from the window manager and not from the stored values.
    const wm::WindowView before = wm::view(nativeId(f));
    // Losing activation to another program ends full screen, as a later test checks, so the window
    // is made the active one first.
    f->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f));

    // isFullScreenMode() is the program's own flag and must be set as soon as the key has been
    // handled. The window manager's state and the new size follow later and are waited for.
    QTest::keyClick(f, Qt::Key_F11);
    QVERIFY(f->isFullScreenMode());
    QTRY_VERIFY_WITH_TIMEOUT(wm::view(nativeId(f)).has("FULLSCREEN"), Deadline);
    QTRY_COMPARE_WITH_TIMEOUT(wm::view(nativeId(f)).client, f->screen()->geometry(), Deadline);
    WAIT_UNTIL_PROGRAM_CAUGHT_UP(f);
    // The delayed options save in full screen stores the placement the window returns to.
    f->saveOptions();
    QCOMPARE(storedPlacement(fx.fileBytes()), storedNormal);

    // The program ends while still in full screen, so this row covers the save at the end without
    // any step that leaves the mode first.
    if (how == u"program ends"_s) {
        fx.stop();
        QCOMPARE(storedPlacement(fx.fileBytes()), storedNormal);
        return;
    }
    if (how == u"F11"_s)
        QTest::keyClick(f, Qt::Key_F11);
    else if (how == u"Escape"_s)
        QTest::keyClick(part<TimeLabel>(f, "lblTime"), Qt::Key_Escape);
    else if (how == u"click on the time"_s)
        QTest::mouseClick(part<TimeLabel>(f, "lblTime"), Qt::LeftButton);
    else
        f->close();
    QVERIFY(!f->isFullScreenMode());
    // A save while the window manager is still at it stores no full-screen size either.
    f->saveOptions();
    QCOMPARE(storedPlacement(fx.fileBytes()), storedNormal);
    // The window is closed, so this row ends with the file and does not go on to ask the window
    // manager about a frame.
    if (how == u"closing the window"_s) {
        fx.stop();
        QCOMPARE(storedPlacement(fx.fileBytes()), storedNormal);
        return;
    }

    QTRY_VERIFY_WITH_TIMEOUT(!wm::view(nativeId(f)).has("FULLSCREEN"), Deadline);
    // ABOVE is checked apart from FULLSCREEN: a window that lost one state but kept the other
    // would still cover other programs.
    QTRY_VERIFY_WITH_TIMEOUT(!wm::view(nativeId(f)).has("ABOVE"), Deadline);
    QTRY_COMPARE_WITH_TIMEOUT(wm::view(nativeId(f)).maximised(), maximised, Deadline);
    QTRY_COMPARE_WITH_TIMEOUT(wm::view(nativeId(f)).frame(), before.frame(), Deadline);
    if (maximised) {
        // Un-maximised, the window has its normal size again.
        f->showNormal();
        QTRY_VERIFY_WITH_TIMEOUT(!wm::view(nativeId(f)).maximised(), Deadline);
        QTRY_COMPARE_WITH_TIMEOUT(wm::view(nativeId(f)).frame(), normal, Deadline);
    }
    // The maximised rows were restored to normal just above, so state 0 is right for both kinds of
    // row.
    fx.stop();
    QCOMPARE(storedPlacement(fx.fileBytes()), (StoredPlacement{normal, 0}));
}

void TestWindowManager::anotherProgramActivatedLeavesFullScreen_data()
{
    QTest::addColumn<bool>("atOnce");
    QTest::newRow("once full screen has settled") << false;
    QTest::newRow("right after entering full screen") << true;
}

void TestWindowManager::anotherProgramActivatedLeavesFullScreen()
{
    QFETCH(bool, atOnce);
    // A second program with a window of its own.
    const QString title = u"lapsmith-other-%1"_s.arg(QCoreApplication::applicationPid());
    QProcess other;
    other.start(u"xmessage"_s, {u"-title"_s, title, u"-geometry"_s, u"+40+40"_s, u"another program"_s});
    QVERIFY(other.waitForStarted());
    // A failed QVERIFY or QTRY check returns from the function at once; the guard ends the second
    // program on those paths too. It is declared after other, so it runs before the QProcess is
    // destroyed.
    const auto cleanup = qScopeGuard([&other] {
        other.kill();
        other.waitForFinished();
    });
    quint64 otherWindow = 0;
    // Asked repeatedly, since the window appears some time after the process has started. The
    // title holds this test's process id and the pattern is anchored at both ends, so the window
    // of another run does not match. An id alone is not enough: the window must also be framed
    // before it is activated.
    const auto found = [&] {
        const QStringList ids = wm::run(u"xdotool"_s, {u"search"_s, u"--name"_s, u'^' + title + u'$'}).split(u'\n', Qt::SkipEmptyParts);
        otherWindow = ids.isEmpty() ? 0 : ids.last().toULongLong();
        return otherWindow != 0 && wm::view(otherWindow).framed();
    };
    QTRY_VERIFY_WITH_TIMEOUT(found(), Deadline);

    const QRect normal(m_area.left() + 120, m_area.top() + 90, 700, 600);
    MainWindowFixture fx;
    fx.writeFile(placementIni(normal, 0));
    MainWindow *f = fx.start();
    QVERIFY(framed(f));
    QTRY_COMPARE_WITH_TIMEOUT(wm::view(nativeId(f)).frame(), normal, Deadline);
    WAIT_UNTIL_PROGRAM_CAUGHT_UP(f);
    f->activateWindow();
    QTRY_COMPARE_WITH_TIMEOUT(wm::activeWindow(), nativeId(f), Deadline);

    part<QAction>(f, "actFullscreen")->trigger();
    // The row that skips this block activates the other program while the change to full screen
    // may still be under way. That order of events could otherwise leave the window stuck in the
    // mode.
    if (!atOnce) {
        QTRY_VERIFY_WITH_TIMEOUT(wm::view(nativeId(f)).has("FULLSCREEN"), Deadline);
        QTRY_COMPARE_WITH_TIMEOUT(wm::view(nativeId(f)).client, f->screen()->geometry(), Deadline);
        WAIT_UNTIL_PROGRAM_CAUGHT_UP(f);
        QCOMPARE(wm::activeWindow(), nativeId(f));
        QVERIFY(f->isFullScreenMode());
    }
    wm::run(u"xdotool"_s, {u"windowactivate"_s, u"--sync"_s, QString::number(otherWindow)});

    QTRY_COMPARE_WITH_TIMEOUT(wm::activeWindow(), otherWindow, Deadline);
    QTRY_VERIFY_WITH_TIMEOUT(!f->isFullScreenMode(), Deadline);
    QTRY_VERIFY_WITH_TIMEOUT(!wm::view(nativeId(f)).has("FULLSCREEN"), Deadline);
    QTRY_VERIFY_WITH_TIMEOUT(!wm::view(nativeId(f)).has("ABOVE"), Deadline);
    QTRY_COMPARE_WITH_TIMEOUT(wm::view(nativeId(f)).frame(), normal, Deadline);
    // The other program stays the active one.
    QCOMPARE(wm::activeWindow(), otherWindow);
}

// The floating window in full screen covers the screen as the window manager reports it, and
// leaving full screen puts it back where it was; nothing of the full-screen size is stored.
void TestWindowManager::floatingFullScreenReturnsToItsPlace()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    part<QAction>(f, "miShowFloatingWindow")->trigger();
    FloatingWindow *floating = floatingOf(f);
    // The floating window has no frame, so its client rectangle can be compared directly with the
    // geometry set here.
    const QRect place(200, 300, 400, 120);
    floating->setGeometry(place);
    QTRY_COMPARE_WITH_TIMEOUT(wm::view(nativeId(floating)).client, place, Deadline);
    // Saves at once instead of waiting for the window's one-second timer. The bytes are kept as
    // the reference for the save in full screen.
    floating->savePlacement();
    const QByteArray before = fx.fileBytes();
    QVERIFY(before.contains("TFloatingFormWidth=400\r\n"));

    floating->setFullScreen(true);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QTRY_COMPARE_WITH_TIMEOUT(wm::view(nativeId(floating)).client, screen, Deadline);
    // savePlacement() writes nothing in full screen, so the whole file must stay the same byte for
    // byte.
    floating->savePlacement();
    QCOMPARE(fx.fileBytes(), before);

    floating->setFullScreen(false);
    QTRY_COMPARE_WITH_TIMEOUT(wm::view(nativeId(floating)).client, place, Deadline);
    QVERIFY(wm::view(nativeId(floating)).has("ABOVE")); // still on top
    fx.stop();
    QVERIFY(fx.fileBytes().contains("TFloatingFormWidth=400\r\n"));
    QVERIFY(fx.fileBytes().contains("TFloatingFormLeft=200\r\n"));
}

// Supplies main() with the application object. The moc file is included below because the class
// with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestWindowManager)
#include "tst_windowmanager.moc"

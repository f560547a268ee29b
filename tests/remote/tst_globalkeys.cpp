// The X11 back end of the global shortcuts, on the test runner's X server with its window
// manager: a grabbed key pressed while another program's window has the focus is reported, and
// the focus stays there; a key another program grabbed first is reported as held and left to it;
// every grab is given back when the grab object goes.

#include "app/GlobalShortcuts.h"
#include "app/X11KeyGrab.h"
#include "common/RemoteCommands.h"

#include <QApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(20000);
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

QString xdotool(const QStringList &arguments) { return run(u"xdotool"_s, arguments); }

// A connection of another program: grabs a key on the root window and says whether it got it.
struct OtherClient
{
    OtherClient() { connection = xcb_connect(nullptr, nullptr); }
    ~OtherClient() { xcb_disconnect(connection); }
    bool grab(quint16 modifiers, xcb_keycode_t keycode)
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_generic_error_t *error = xcb_request_check(connection,
            xcb_grab_key_checked(connection, 1, root, modifiers, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return error == nullptr;
    }
    xcb_connection_t *connection = nullptr;
};

// The key code of a key symbol in the X server's keyboard map, read on a connection of its own.
xcb_keycode_t keycodeOf(xcb_keysym_t keysym)
{
    OtherClient client;
    const xcb_setup_t *setup = xcb_get_setup(client.connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t *mapping = xcb_get_keyboard_mapping_reply(client.connection,
        xcb_get_keyboard_mapping(client.connection, setup->min_keycode, quint8(count)), nullptr);
    xcb_keycode_t found = 0;
    if (mapping) {
        const xcb_keysym_t *symbols = xcb_get_keyboard_mapping_keysyms(mapping);
        for (int i = 0; i < count * mapping->keysyms_per_keycode && !found; ++i) {
            if (symbols[i] == keysym)
                found = xcb_keycode_t(setup->min_keycode + i / mapping->keysyms_per_keycode);
        }
        std::free(mapping);
    }
    return found;
}

} // namespace

class TestGlobalKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void keyReachesTheGrabWhileAnotherWindowIsFocused();
    void keyHeldByAnotherProgram();
    void grabsAreGivenBack();
    void checkTakesNothing();
    void unsupportedKeys_data();
    void unsupportedKeys();

private:
    QProcess m_other;
    QString m_otherWindow;
};

void TestGlobalKeys::initTestCase()
{
    if (QGuiApplication::platformName() != u"xcb"_s)
        QSKIP("needs the X11 platform");
    QVERIFY(X11KeyGrab::isAvailable());
    if (QStandardPaths::findExecutable(u"xdotool"_s).isEmpty() || QStandardPaths::findExecutable(u"xmessage"_s).isEmpty())
        QFAIL("xdotool and xmessage are needed (scripts/test installs xdotool and x11-utils)");
    // Another program's window, with the focus.
    m_other.start(u"xmessage"_s, {u"-name"_s, u"lapsmithfocus"_s, u"another program"_s});
    QVERIFY(m_other.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!(m_otherWindow = xdotool({u"search"_s, u"--classname"_s, u"lapsmithfocus"_s})
                                   .section(u'\n', 0, 0)).isEmpty(), 10000);
    xdotool({u"windowactivate"_s, u"--sync"_s, m_otherWindow});
    QTRY_COMPARE_WITH_TIMEOUT(xdotool({u"getactivewindow"_s}), m_otherWindow, 5000);
}

void TestGlobalKeys::cleanupTestCase()
{
    if (m_other.state() != QProcess::NotRunning) {
        m_other.kill();
        m_other.waitForFinished();
    }
}

void TestGlobalKeys::keyReachesTheGrabWhileAnotherWindowIsFocused()
{
    X11KeyGrab grab;
    QSignalSpy activated(&grab, &X11KeyGrab::activated);
    QCOMPARE(grab.grab(7, QKeySequence(u"Ctrl+Alt+L"_s)), X11KeyGrab::Outcome::Grabbed);
    QCOMPARE(grab.grab(8, QKeySequence(u"F9"_s)), X11KeyGrab::Outcome::Grabbed);
    xdotool({u"key"_s, u"--clearmodifiers"_s, u"ctrl+alt+l"_s});
    QTRY_COMPARE_WITH_TIMEOUT(activated.size(), 1, 5000);
    QCOMPARE(activated.at(0).at(0).toInt(), 7);
    xdotool({u"key"_s, u"F9"_s});
    QTRY_COMPARE_WITH_TIMEOUT(activated.size(), 2, 5000);
    QCOMPARE(activated.at(1).at(0).toInt(), 8);
    // Caps Lock on: the key still counts.
    xdotool({u"key"_s, u"Caps_Lock"_s});
    xdotool({u"key"_s, u"F9"_s});
    xdotool({u"key"_s, u"Caps_Lock"_s});
    QTRY_COMPARE_WITH_TIMEOUT(activated.size(), 3, 5000);
    // The same letter without the modifiers is not the shortcut.
    xdotool({u"key"_s, u"l"_s});
    QTest::qWait(300);
    QCOMPARE(activated.size(), 3);
    QCOMPARE(xdotool({u"getactivewindow"_s}), m_otherWindow);
}

void TestGlobalKeys::keyHeldByAnotherProgram()
{
    const xcb_keycode_t k = keycodeOf('k');
    QVERIFY(k != 0);
    OtherClient other;
    QVERIFY(other.grab(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, k));
    X11KeyGrab grab;
    QSignalSpy activated(&grab, &X11KeyGrab::activated);
    QCOMPARE(grab.grab(1, QKeySequence(u"Ctrl+Alt+K"_s)), X11KeyGrab::Outcome::HeldByAnother);
    xdotool({u"key"_s, u"--clearmodifiers"_s, u"ctrl+alt+k"_s});
    QTest::qWait(300);
    QCOMPARE(activated.size(), 0);
    // Another key is still grabbed on the same object.
    QCOMPARE(grab.grab(2, QKeySequence(u"Ctrl+Alt+J"_s)), X11KeyGrab::Outcome::Grabbed);
}

void TestGlobalKeys::grabsAreGivenBack()
{
    const xcb_keycode_t m = keycodeOf('m');
    QVERIFY(m != 0);
    {
        X11KeyGrab grab;
        QCOMPARE(grab.grab(1, QKeySequence(u"Ctrl+Shift+M"_s)), X11KeyGrab::Outcome::Grabbed);
        OtherClient other;
        QVERIFY(!other.grab(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT, m));
        QVERIFY(!other.grab(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_2, m));
    }
    OtherClient other;
    QVERIFY(other.grab(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT, m));
    QVERIFY(other.grab(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2, m));
}

// The dialog's check: a key held by another program is named, the keys in effect stay in effect,
// and a free key tried is free again afterwards.
void TestGlobalKeys::checkTakesNothing()
{
    const xcb_keycode_t k = keycodeOf('k');
    const xcb_keycode_t b = keycodeOf('b');
    QVERIFY(k != 0 && b != 0);
    OtherClient holder;
    QVERIFY(holder.grab(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, k));
    QList<int> ran;
    GlobalShortcuts shortcuts([&ran](int message) { ran << message; });
    const QKeyCombination lap(Qt::ControlModifier | Qt::AltModifier, Qt::Key_N);
    QVERIFY(shortcuts.apply(GlobalKeys{{}, lap, {}}).isEmpty());
    const QStringList problems = shortcuts.check(GlobalKeys{QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_B), lap,
                                                            QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_K)});
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems.at(0).contains(QKeySequence(u"Ctrl+Alt+K"_s).toString(QKeySequence::NativeText)), qPrintable(problems.at(0)));
    // The key in effect still runs its command.
    xdotool({u"key"_s, u"--clearmodifiers"_s, u"ctrl+alt+n"_s});
    QTRY_COMPARE_WITH_TIMEOUT(ran, QList<int>{kRemoteLap}, 5000);
    // The key only tried is another program's to take.
    OtherClient other;
    QVERIFY(other.grab(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, b));
    QCOMPARE(shortcuts.keys(), (GlobalKeys{{}, lap, {}}));
}

void TestGlobalKeys::unsupportedKeys_data()
{
    QTest::addColumn<QKeySequence>("sequence");
    QTest::newRow("empty") << QKeySequence();
    QTest::newRow("a key with no X symbol here") << QKeySequence(Qt::Key_LaunchG);
}

void TestGlobalKeys::unsupportedKeys()
{
    QFETCH(QKeySequence, sequence);
    X11KeyGrab grab;
    QCOMPARE(grab.grab(1, sequence), X11KeyGrab::Outcome::Unsupported);
}

QTEST_MAIN(TestGlobalKeys)
#include "tst_globalkeys.moc"

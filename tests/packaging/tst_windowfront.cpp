// Bringing a window to the front under a real window manager: the window manager then reports it
// as the active window (_NET_ACTIVE_WINDOW), and no longer hidden (_NET_WM_STATE_HIDDEN) when it
// was minimised.

#include "common/OrvantaLibGui.h"
#include "tests/xvfb/WindowManagerView.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int kDeadlineMs = 20000;

bool pollFor(const std::function<bool()> &condition)
{
    const QDeadlineTimer deadline(kDeadlineMs);
    while (!deadline.hasExpired()) {
        if (condition())
            return true;
        QTest::qWait(50);
    }
    return condition();
}

std::unique_ptr<QWidget> makeWindow(const QString &title, int x)
{
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(title);
    window->setGeometry(x, 100, 300, 200);
    return window;
}

bool isActive(const QWidget &window)
{
    return wm::activeWindow() == quint64(window.winId());
}

bool isHidden(const QWidget &window)
{
    return wm::view(quint64(window.winId())).has("HIDDEN");
}

} // namespace

class TestWindowFront : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != u"xcb")
            QSKIP("needs an X display with a window manager (scripts/test starts Xvfb and openbox)");
        const QStringList missing = wm::missingTools();
        if (missing.contains(u"xprop"_s) || missing.contains(u"xwininfo"_s))
            QSKIP("xprop and xwininfo are needed to read what the window manager reports");
        QVERIFY2(wm::windowManagerRuns(), "no window manager runs on this display");
    }

    void bringsForward_data()
    {
        QTest::addColumn<bool>("minimised");
        QTest::newRow("behind another window") << false;
        QTest::newRow("minimised") << true;
    }

    void bringsForward()
    {
        QFETCH(bool, minimised);
        const auto target = makeWindow(u"target"_s, 100);
        const auto other = makeWindow(u"other"_s, 500);
        target->show();
        QVERIFY(pollFor([&] { return wm::view(quint64(target->winId())).framed(); }));
        if (minimised) {
            target->showMinimized();
            QVERIFY2(pollFor([&] { return isHidden(*target); }), "the window manager never hid the window");
        }
        other->show();
        other->activateWindow();
        // Active for the window manager and for Qt alike: no activation of the other window is still
        // on its way when the target is brought forward.
        QVERIFY2(pollFor([&] { return isActive(*other) && other->isActiveWindow(); }),
                 "the other window never became active");

        bringWindowToFront(target.get());
        QVERIFY2(pollFor([&] { return isActive(*target); }), "the window was not made the active one");
        QVERIFY2(pollFor([&] { return !isHidden(*target); }), "the window is still minimised");
        QVERIFY2(pollFor([&] { return !target->isMinimized() && target->isActiveWindow(); }),
                 "Qt was not told that the window is active and shown");
    }
};

QTEST_MAIN(TestWindowFront)
#include "tst_windowfront.moc"

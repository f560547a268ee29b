#include "MainWindowFixture.h"

#include "ui/floating/Floating.h"
#include "ui/widgets/ActionButton.h"

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QScreen>
#include <QToolButton>

using namespace Qt::StringLiterals;

// The hints of both windows as the program shows them, on a screen of 1280 x 800 (set up in
// main() below, before the application exists): which text each button shows, and that every
// hint lies inside the work area, above the pointer where there is no room below it.
class TestHintPlaces : public QObject
{
    Q_OBJECT

private slots:
    void lapResetButtonShowsItsCommandsHint();
    void hintsStayInsideTheWorkArea_data();
    void hintsStayInsideTheWorkArea();

private:
    // The pointer comes to the middle of the control, as a person's does.
    static void pointAt(QWidget *w)
    {
        const QPoint global = w->mapToGlobal(w->rect().center());
        QCursor::setPos(global);
        QEnterEvent event(w->rect().center(), w->mapTo(w->window(), w->rect().center()), global);
        QCoreApplication::sendEvent(w, &event);
    }
    static void leave(QWidget *w)
    {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(w, &event);
    }
    static QLabel *tooltip()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == u"trackingTooltip"_s && w->isVisible())
                return qobject_cast<QLabel *>(w);
        }
        return nullptr;
    }
};

void TestHintPlaces::lapResetButtonShowsItsCommandsHint()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    QVERIFY(QTest::qWaitForWindowExposed(f));
    auto *button = part<ActionButton>(f, "btnReset");

    pointAt(button);
    QTRY_VERIFY_WITH_TIMEOUT(tooltip(), 3000);
    QCOMPARE(tooltip()->text(), u"Reset Results"_s);
    leave(button);
    QTRY_VERIFY(!tooltip());

    part<QAction>(f, "actStart")->trigger();
    QCOMPARE(button->text(), u"Lap"_s);
    pointAt(button);
    QTRY_VERIFY_WITH_TIMEOUT(tooltip(), 3000);
    QCOMPARE(tooltip()->text(), u"Add Lap"_s);
    leave(button);
    QTRY_VERIFY(!tooltip());
}

void TestHintPlaces::hintsStayInsideTheWorkArea_data()
{
    QTest::addColumn<QString>("window"); // "floating", "floating full screen" or "main"
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("abovePointer");
    // The floating window at its first place, at the bottom of the work area.
    QTest::newRow("floating Start") << u"floating"_s << u"btnStart"_s << true;
    QTest::newRow("floating Lap/Reset") << u"floating"_s << u"btnReset"_s << true;
    QTest::newRow("floating Full Screen") << u"floating"_s << u"btnFullscreen"_s << true;
    // Its close button in full screen, at the screen's top-right corner.
    QTest::newRow("full-screen Close") << u"floating full screen"_s << u"btnClose"_s << false;
    // The main window's buttons, with room below them.
    QTest::newRow("main Lap/Reset") << u"main"_s << u"btnReset"_s << false;
}

void TestHintPlaces::hintsStayInsideTheWorkArea()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(bool, abovePointer);
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    QVERIFY(QTest::qWaitForWindowExposed(f));
    QWidget *host = f;
    if (window.startsWith(u"floating"_s)) {
        part<QAction>(f, "miShowFloatingWindow")->trigger();
        FloatingWindow *floating = floatingOf(f);
        QVERIFY(QTest::qWaitForWindowExposed(floating));
        if (window.endsWith(u"full screen"_s))
            floating->setFullScreen(true);
        host = floating;
    }
    auto *button = host->findChild<QWidget *>(control);
    QVERIFY(button);
    QTRY_VERIFY(button->isVisible());
    const QRect area = host->screen()->availableGeometry();
    QCOMPARE(area, QRect(0, 0, 1280, 800));
    QVERIFY(area.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size())));

    pointAt(button);
    QTRY_VERIFY_WITH_TIMEOUT(tooltip(), 3000);
    const QRect tip = tooltip()->frameGeometry();
    QVERIFY2(area.contains(tip), qPrintable(u"hint at %1,%2 %3x%4"_s.arg(tip.x()).arg(tip.y()).arg(tip.width()).arg(tip.height())));
    const QPoint pointer = QCursor::pos();
    if (abovePointer)
        QVERIFY2(tip.bottom() < pointer.y(), qPrintable(u"hint bottom %1, pointer %2"_s.arg(tip.bottom()).arg(pointer.y())));
    else
        QVERIFY2(tip.top() > pointer.y(), qPrintable(u"hint top %1, pointer %2"_s.arg(tip.top()).arg(pointer.y())));
    leave(button);
    if (auto *floating = floatingOf(f))
        floating->setFullScreen(false);
}

int main(int argc, char **argv)
{
    // A screen of 1280 x 800, on which the floating window's first place touches the bottom.
    QTemporaryDir dir;
    const QString config = dir.filePath(u"screens.json"_s);
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write the screen configuration");
    file.write(R"({"screens": [{"name": "hints", "x": 0, "y": 0, "width": 1280, "height": 800,
                   "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    QApplication app(argc, argv);
    TestHintPlaces test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hintplaces.moc"

// The floating window on a Wayland compositor, which places windows itself and tells no program
// where they are: dragging it leaves the placement it is saved with alone (the compositor does
// the moving), and nothing it does floods the log with warnings.
#include "common/OrvantaLibGui.h"
#include "settings/AppIniClass.h"
#include "settings/FormPlacement.h"
#include "stopwatch/StopwatchSession.h"
#include "ui/floating/Floating.h"
#include "ui/widgets/StopwatchActions.h"

#include <QApplication>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestFloatingWayland : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void dragKeepsTheSavedPlacement_data();
    void dragKeepsTheSavedPlacement();

private:
    static void sendMouse(QWidget *w, QEvent::Type type, const QPoint &local, Qt::MouseButton button,
                          Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(local), QPointF(w->mapToGlobal(local)), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &event);
    }
    QString stored(const QString &name) const
    {
        return QString::number(m_store->readInteger(name, -99999));
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AppIni> m_store; // the test's own store, handed to the window
    std::unique_ptr<StopwatchSession> m_session;
    std::unique_ptr<StopwatchActions> m_actions;
    std::unique_ptr<FloatingWindow> m_window;
};

void TestFloatingWayland::initTestCase()
{
    if (!QGuiApplication::platformName().startsWith(u"wayland"_s))
        QSKIP("needs the wayland platform (QT_QPA_PLATFORM=wayland with a compositor)");
    QVERIFY(!windowPositionsKnown());
    // Any warning fails the test: on Wayland nothing here may complain.
    QTest::failOnWarning(QRegularExpression(u".*"_s));
}

void TestFloatingWayland::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_store = std::make_unique<AppIni>();
    QVERIFY(m_store->setIniFileName(m_dir->filePath(u"Data.ini"_s)));
    m_session = std::make_unique<StopwatchSession>();
    m_actions = std::make_unique<StopwatchActions>(m_session.get(), nullptr);
    m_window = std::make_unique<FloatingWindow>(m_session.get(), m_actions.get(), m_store.get());
}

void TestFloatingWayland::cleanup()
{
    m_window.reset();
    m_actions.reset();
    m_session.reset();
    m_store.reset();
    m_dir.reset();
}

void TestFloatingWayland::dragKeepsTheSavedPlacement_data()
{
    QTest::addColumn<QPoint>("by");
    QTest::newRow("far to the left, onto the edge") << QPoint(-91, 0);
    QTest::newRow("down and right") << QPoint(120, 80);
    QTest::newRow("up") << QPoint(0, -40);
}

void TestFloatingWayland::dragKeepsTheSavedPlacement()
{
    QFETCH(QPoint, by);
    m_window->resize(300, 100);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Where the program puts the window: all the position it has here.
    m_window->move(100, 230);
    QVERIFY(saveFormPlacement(*m_store, m_window.get(), u"TFloatingForm"_s, false));
    const QString left = stored(u"TFloatingFormLeft"_s);
    const QString top = stored(u"TFloatingFormTop"_s);
    QCOMPARE(left + u',' + top, u"100,230"_s);

    const QPoint start(150, 50);
    sendMouse(m_window.get(), QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step)
        sendMouse(m_window.get(), QEvent::MouseMove, start + by * step / 4, Qt::NoButton, Qt::LeftButton);
    sendMouse(m_window.get(), QEvent::MouseButtonRelease, start + by, Qt::LeftButton, Qt::NoButton);
    QVERIFY(saveFormPlacement(*m_store, m_window.get(), u"TFloatingForm"_s, false));
    QCOMPARE(stored(u"TFloatingFormLeft"_s), left);
    QCOMPARE(stored(u"TFloatingFormTop"_s), top);
}

QTEST_MAIN(TestFloatingWayland)
#include "tst_floating_wayland.moc"

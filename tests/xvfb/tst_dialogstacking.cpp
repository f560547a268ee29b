// Every dialog and box the main window shows belongs to it, so that it stands above the window
// when the window stays on top or fills the screen: the load and save dialogs, the report of a
// failed print, the box for a file that holds no results and the one for too many laps. Under X11
// it is read from the window manager (WM_TRANSIENT_FOR names the main window, and the stacking
// order has the dialog above it); under Wayland from the window's transient parent, which is what
// the compositor is told (xdg_toplevel.set_parent).

#include "tests/gui/MainWindowFixture.h"
#include "tests/xvfb/WindowManagerView.h"

#include "common/LapLimit.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>
#include <QWindow>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

constexpr int Deadline = 15000;

bool onX11()
{
    return QGuiApplication::platformName() == u"xcb";
}

quint64 nativeId(const QWidget *window)
{
    return window->windowHandle() ? quint64(window->windowHandle()->winId()) : 0;
}

// The window a window is transient for, as the window manager reads it.
quint64 transientFor(quint64 id)
{
    const QString props = wm::run(u"xprop"_s, {u"-id"_s, wm::hex(id), u"WM_TRANSIENT_FOR"_s});
    const QRegularExpressionMatch m = QRegularExpression(uR"(# (0x[0-9a-fA-F]+))"_s).match(props);
    return m.hasMatch() ? m.captured(1).toULongLong(nullptr, 16) : 0;
}

// The managed windows from bottom to top.
QList<quint64> stacking()
{
    QList<quint64> ids;
    const QString props = wm::run(u"xprop"_s, {u"-root"_s, u"_NET_CLIENT_LIST_STACKING"_s});
    for (auto it = QRegularExpression(u"0x[0-9a-fA-F]+"_s).globalMatch(props); it.hasNext();)
        ids << it.next().captured(0).toULongLong(nullptr, 16);
    return ids;
}

// What was seen of the modal window a command opened.
struct Seen
{
    bool found = false;
    QString kind;
    bool parentIsMain = false;     // the widget's own window parent
    bool transientIsMain = false;  // QWindow::transientParent
    bool wmTransientIsMain = false; // WM_TRANSIENT_FOR (X11)
    bool stackedAbove = false;     // above the main window in _NET_CLIENT_LIST_STACKING (X11)
    QString stack;
};

// Runs command, which opens a modal window and waits for it; once the window system shows that
// window, reads where it stands, then closes it. A window that answer takes (it returns true) is
// answered instead, and the next one is read.
Seen inspectModalOf(QWidget *main, const std::function<void()> &command,
                    const std::function<bool(QWidget *)> &answer = {})
{
    QWidget *answered = nullptr;
    Seen seen;
    QTimer poll;
    poll.setInterval(50);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal != answered && answer && modal->windowHandle() && modal->windowHandle()->isExposed()
            && answer(modal)) {
            answered = modal;
            return;
        }
        if (modal == answered)
            modal = nullptr;
        if (clock.elapsed() > Deadline) {
            // Nothing more came: whatever is open is closed, so that the command returns.
            poll.stop();
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                dialog->reject();
            return;
        }
        if (!modal || !modal->windowHandle() || !modal->windowHandle()->isExposed())
            return;
        const quint64 mainId = nativeId(main);
        const quint64 id = nativeId(modal);
        if (onX11()) {
            const QList<quint64> order = stacking();
            const bool managed = order.contains(id) && order.contains(mainId);
            // Wait until the window manager has taken the window in and raised it.
            if (!managed || (order.indexOf(id) < order.indexOf(mainId) && clock.elapsed() < 3000))
                return;
            seen.wmTransientIsMain = transientFor(id) == mainId;
            seen.stackedAbove = order.indexOf(id) > order.indexOf(mainId);
            QStringList names;
            for (quint64 w : order)
                names << (w == id ? u"dialog"_s : w == mainId ? u"main"_s : wm::hex(w));
            seen.stack = names.join(u' ');
        }
        seen.found = true;
        seen.kind = QString::fromLatin1(modal->metaObject()->className());
        seen.parentIsMain = modal->parentWidget() && modal->parentWidget()->window() == main;
        seen.transientIsMain = modal->windowHandle()->transientParent() == main->windowHandle();
        poll.stop();
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    });
    poll.start();
    command();
    poll.stop();
    return seen;
}

} // namespace

class TestDialogStacking : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dialogsStandAboveTheirWindow_data();
    void dialogsStandAboveTheirWindow();
};

void TestDialogStacking::initTestCase()
{
    if (onX11()) {
        const QStringList missing = wm::missingTools();
        if (!missing.isEmpty())
            QSKIP(qPrintable(u"missing: "_s + missing.join(u", "_s)));
        if (!wm::windowManagerRuns())
            QSKIP("no window manager runs on this display");
    } else if (!QGuiApplication::platformName().startsWith(u"wayland"_s)) {
        QSKIP("needs X11 with a window manager or a Wayland compositor");
    }
}

void TestDialogStacking::dialogsStandAboveTheirWindow_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("mode");
    for (const char *mode : {"stay on top", "full screen"}) {
        for (const char *command : {"load dialog", "save dialog", "print error", "not a results file",
                                    "too many laps"})
            QTest::addRow("%s, %s", command, mode) << QString::fromLatin1(command) << QString::fromLatin1(mode);
    }
}

void TestDialogStacking::dialogsStandAboveTheirWindow()
{
    QFETCH(QString, command);
    QFETCH(QString, mode);
    MainWindowFixture fx;
    setErrorReportHandler({}); // the real boxes
    // A documents "folder" that is a file: the report cannot be written there.
    {
        QFile blocker(fx.dir.filePath(u"documents"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    fx.startup.documentsFolder = fx.dir.filePath(u"documents/inside/"_s);
    const QString noResults = fx.dir.filePath(u"notes.txt"_s);
    {
        QFile file(noResults);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Shopping list\r\nbread\r\n");
    }
    const QString tooMany = fx.dir.filePath(u"many.txt"_s);
    if (command == u"too many laps") {
        QFile file(tooMany);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray text = "Lap 400002\t00:00:01.00\t01:00:00.00\r\n";
        for (qsizetype k = kMaxLaps + 1; k >= 1; --k)
            text += "Lap " + QByteArray::number(k) + "\t00:00:00.01\t00:00:01.00\r\n";
        file.write(text);
    }

    MainWindow *f = fx.start();
    QVERIFY(QTest::qWaitForWindowExposed(f));
    if (mode == u"stay on top")
        f->setStayOnTop(true);
    else
        f->setFullScreen(true);
    if (onX11()) {
        const char *state = mode == u"stay on top" ? "ABOVE" : "FULLSCREEN";
        QTRY_VERIFY_WITH_TIMEOUT(wm::view(nativeId(f)).has(state), Deadline);
    }
    QTest::qWait(200);

    // The file is chosen in the real load dialog, as a person does: the box comes as the dialog
    // goes, when no window of the program is active.
    std::function<bool(QWidget *)> answer;
    if (command == u"not a results file" || command == u"too many laps") {
        const QString chosen = command == u"too many laps" ? tooMany : noResults;
        answer = [chosen](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            if (!dialog)
                return false;
            // Typed into the name field and taken with the Open button.
            auto *name = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s);
            if (!name)
                return false;
            name->setText(chosen);
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            return true;
        };
    }
    // Another program has the keyboard when the command runs (the user went on elsewhere while
    // the program wrote its report): the box still belongs to the main window.
    QProcess other;
    if (onX11()) {
        other.start(u"xmessage"_s, {u"-name"_s, u"lapsmith-other"_s, u"another program"_s});
        QVERIFY(other.waitForStarted());
        QString id;
        QTRY_VERIFY_WITH_TIMEOUT(!(id = wm::run(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--classname"_s,
                                                               u"lapsmith-other"_s})
                                        .trimmed()
                                        .section(u'\n', 0, 0))
                                      .isEmpty(),
                                 Deadline);
        wm::run(u"xdotool"_s, {u"windowactivate"_s, u"--sync"_s, id});
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == nullptr, Deadline);
    }
    auto endOther = qScopeGuard([&other] {
        other.kill();
        other.waitForFinished();
    });
    auto actions = [f](const char *name) { return part<QAction>(f, name); };
    QAction *action = command == u"save dialog" ? actions("actSave")
                      : command == u"print error" ? actions("actPrint")
                                                   : actions("actLoad");
    const Seen seen = inspectModalOf(f, [action] { action->trigger(); }, answer);
    QVERIFY2(seen.found, "no modal window showed");
    qInfo("%s: %s; stacking (bottom to top): %s", qPrintable(command), qPrintable(seen.kind),
          qPrintable(seen.stack.isEmpty() ? u"not known to the program"_s : seen.stack));
    QVERIFY(seen.parentIsMain);
    QVERIFY(seen.transientIsMain);
    if (onX11()) {
        QVERIFY(seen.wmTransientIsMain);
        QVERIFY2(seen.stackedAbove, qPrintable(seen.stack));
    }
    QVERIFY(f->session()->stopwatch().laps().isEmpty());
    if (mode == u"full screen")
        f->setFullScreen(false);
}

QTEST_MAIN(TestDialogStacking)
#include "tst_dialogstacking.moc"

/*
 * Drives the main and floating windows through the session, the menus and simulated keys, then
 * compares what Qt's accessibility interfaces report (names, roles, states, children, places) with
 * literal texts and computed positions. Time in the window tests comes from the fixture's clock,
 * moved by hand, so the expected times are exact; the display follows through the event loop,
 * hence the QTRY checks. Tests of events need the platform's bridge: they check it first, then
 * create an EventListener, whose log the global update handler fills through one shared pointer,
 * so listeners must not overlap. Tests of focus activate the window before they give a widget the
 * focus.
 */
#include "MainWindowFixture.h"

#include "ui/floating/Floating.h"
#include "ui/widgets/Accessibility.h"
#include "ui/main/LapListView.h"
#include "ui/widgets/TimeLabel.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The events assistive technology would receive, recorded while a test listens.
struct EventLog
{
    // Events whose object is a TimeLabel. A running stopwatch must leave this at 0, or a screen
    // reader would be told of every refresh.
    int fromTimeLabels = 0;
    // Kept in order of arrival, since a test compares the whole list: an extra event or another
    // order fails it.
    QList<QPair<QAccessible::Event, int>> rowEvents; // event type, row of the lap list
    int total = 0;
};
// Points to the log of the listener that lives now and is null otherwise. The update handler is a
// plain function without a context argument, so it can reach the log only through a global.
EventLog *eventLog = nullptr;

// Sorts an event by what it is about: its object tells whether a time label sent it, its interface
// whether it concerns a row. An event of the list itself has another role than ListItem and adds
// nothing to rowEvents.
void recordEvent(QAccessibleEvent *event)
{
    // Nobody listens, so there is no log to write to.
    if (!eventLog)
        return;
    ++eventLog->total;
    // The cast gives null both for another class and for an event without an object, so neither is
    // counted.
    if (qobject_cast<TimeLabel *>(event->object()))
        ++eventLog->fromTimeLabels;
    QAccessibleInterface *iface = event->accessibleInterface();
    // A row does not carry its number here; its parent is asked for its position. An item without
    // a parent has no position and is left out.
    if (iface && iface->role() == QAccessible::ListItem && iface->parent())
        eventLog->rowEvents.append({event->type(), iface->parent()->indexOfChild(iface)});
}

// Events reach a listener only while the platform's accessibility bridge is active: on X11 with
// an AT-SPI bus, which atspi_session.sh provides. Elsewhere (offscreen) the event tests skip;
// where that script runs them (LAPSMITH_A11Y_EVENTS set) they fail instead.
bool bridgeActive()
{
    // The result is not used. Activation may come later, while the loop below lets events run.
    QAccessible::queryAccessibleInterface(qApp);
    QDeadlineTimer deadline(20000);
    // Only xcb waits, in steps of 50 ms and for at most about 20 seconds; on another platform the
    // condition is false at once and the current state is returned without delay.
    while (!QAccessible::isActive() && !deadline.hasExpired()
           && QGuiApplication::platformName() == u"xcb"_s)
        QTest::qWait(50);
    return QAccessible::isActive();
}

// A macro rather than a function because QFAIL and QSKIP return from the function they stand in,
// which must be the test itself. QFAIL comes first, so the skip is reached only when the variable
// is not set. The do-while makes the whole a single statement.
#define REQUIRE_ACTIVE_BRIDGE()                                                                            \
    do {                                                                                                   \
        if (!bridgeActive()) {                                                                             \
            if (qEnvironmentVariableIsSet("LAPSMITH_A11Y_EVENTS"))                                          \
                QFAIL("the accessibility bridge did not become active");                                   \
            QSKIP("no active accessibility bridge on this platform: run under atspi_session.sh");          \
        }                                                                                                  \
    } while (false)

// Listens to the accessibility events for the lifetime of the object.
class EventListener
{
public:
    // The log is made known before the handler is installed, so the first event already finds it.
    EventListener()
    {
        eventLog = &log;
        m_previous = QAccessible::installUpdateHandler(recordEvent);
    }
    // Undoes the constructor in reverse: the handler goes first, then the pointer is cleared,
    // before the log itself is destroyed with the object.
    ~EventListener()
    {
        QAccessible::installUpdateHandler(m_previous);
        eventLog = nullptr;
    }
    // Public so that a test can read it and clear it between two steps.
    EventLog log;

private:
    // The handler found at construction, possibly none; it is put back at the end.
    QAccessible::UpdateHandler m_previous = nullptr;
};

// Ends the whole test program when there is no interface, so callers use the result without a null
// check. The interface belongs to Qt's accessibility cache and must not be deleted by the caller.
QAccessibleInterface *accessibleOf(QObject *object)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object);
    if (!iface)
        qFatal("no accessible interface for %s", qPrintable(object->objectName()));
    return iface;
}

} // namespace

// What a screen reader learns of the main window and the floating window.
class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this by its name after each test function and each data row; it is not run as
    // a test.
    void cleanup();
    // A slot ending in _data fills the table for the slot of the same name without the ending,
    // which then runs once per row.
    void controlsHaveNamesAndDescriptions_data();
    void controlsHaveNamesAndDescriptions();
    void timeLabelsReadTheTimeTheyShow();
    void runningTimeSendsNoEvents();
    void lapListExposesItsRows_data();
    void lapListExposesItsRows();
    void selectedRowIsReported();
    void selectionChangesAreAnnounced();
    void rowsAreMadeOnlyWhenAskedFor();
    void headerNamesTheColumns_data();
    void headerNamesTheColumns();
    void lapListShowsKeyboardFocus_data();
    void lapListShowsKeyboardFocus();
    void keyboardReachesTheButtonsAndTheList();
    void buttonsShowKeyboardFocus_data();
    void buttonsShowKeyboardFocus();
    void menuItemsAreTheMenusChildren();
    void accessKeysFollowTheCaptions_data();
    void accessKeysFollowTheCaptions();
    void menusOpenAndChooseByAccessKey_data();
    void menusOpenAndChooseByAccessKey();

private:
    // The macro must expand to a string literal, since QStringLiteral needs one at compile time.
    static QString langs() { return QStringLiteral(LAPSMITH_LANGS_DIR); }
    // Takes the item whose text equals the name exactly, so languages are given as the menu writes
    // them, such as "Deutsch".
    static void chooseLanguage(MainWindow *f, const QString &name)
    {
        QMenu *menu = f->findChild<QMenu *>(u"miLanguage"_s);
        emit menu->aboutToShow(); // the items come with the menu's opening
        // A copy of the list; together with the return right after the trigger it keeps the loop
        // independent of what the language change does to the menu.
        const QList<QAction *> items = menu->actions();
        for (QAction *item : items) {
            if (item->text() == name) {
                item->trigger();
                return;
            }
        }
        QFAIL("no such language in the menu");
    }
    // Three laps of 4.10 s, 5.32 s and 6.10 s.
    static void takeThreeLaps(MainWindowFixture &fx, MainWindow *f)
    {
        // The laps end at 4.10, 9.42 and 15.52 s, which are the totals the tests expect. The
        // differences are 5.32 - 4.10 = +1.22 and 6.10 - 5.32 = +0.78; the first lap is the
        // fastest and the third the slowest.
        f->session()->start();
        for (int ms : {4100, 5320, 6100}) {
            fx.clock.advanceMSecs(ms);
            f->session()->lap();
        }
        // The clock has not moved since the third lap, so no time is left over after it.
        f->session()->stop();
    }
};

void TestAccessibility::cleanup()
{
    // Each test's fixture makes and drops its own catalog.
}

// The values of a row must be streamed in the order in which the columns are added here, and with
// the same types.
void TestAccessibility::controlsHaveNamesAndDescriptions_data()
{
    QTest::addColumn<QStringList>("languages"); // chosen from the menu one after the other
    QTest::addColumn<bool>("floating");         // a part of the floating window
    QTest::addColumn<QString>("part");          // object name; "spltMain" stands for its handle
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");

    // An empty list chooses nothing in the menu, so the window keeps the language it started in.
    const QStringList english;
    const QStringList german{u"Deutsch"_s};
    // There and back again. These rows catch a caption that stays German; the reset button's
    // description is then expected to be "Reset", not the "Reset Results" of a fresh start.
    const QStringList back{u"Deutsch"_s, u"English"_s};
    struct Row
    {
        const char *tag;
        QStringList languages;
        bool floating;
        const char *part;
        QString name;
        QString description;
    };
    // QString() stands for an empty description, as menus and tool bars have. A control without a
    // hint of its own repeats its name as description, as "Stay on top" does.
    const Row rows[] = {
        {"time", english, false, "lblTime", u"00:00:00.00"_s, u"Time"_s},
        {"lap time", english, false, "lblTimeLap", u"00:00:00.00"_s, u"Lap time"_s},
        {"lap list", english, false, "lbAlarmView", u"Laps"_s, u"Lap, Lap time, Time"_s},
        {"start button", english, false, "btnStart", u"Start"_s, u"Start Stopwatch"_s},
        {"reset button", english, false, "btnReset", u"Reset"_s, u"Reset Results"_s},
        {"copy tool button", english, false, "tbCopy", u"Copy to Clipboard"_s, u"Copy Results to Clipboard"_s},
        {"full-screen tool button", english, false, "tbFullscreen", u"Full Screen"_s, u"Full Screen"_s},
        {"splitter", english, false, "spltMain", u"Resize"_s, u"Resize"_s},
        {"menu item", english, false, "actSave", u"Save to File"_s, u"Save Results to File"_s},
        {"menu item without a hint of its own", english, false, "miStayOnTop", u"Stay on top"_s, u"Stay on top"_s},
        {"floating menu item", english, true, "pmiClose", u"Close"_s, u"Close"_s},
        {"menu", english, false, "miStopwatch", u"Stopwatch"_s, QString()},
        {"submenu", english, false, "miLanguage", u"Language"_s, QString()},
        {"tool bar", english, false, "tbrMain", u"Tool bar"_s, QString()},
        {"floating time", english, true, "lblTime", u"00:00:00.00"_s, u"Time"_s},
        {"floating start", english, true, "btnStart", u"Start"_s, u"Start Stopwatch"_s},
        {"floating full screen", english, true, "btnFullscreen", u"Full Screen"_s, u"Full Screen"_s},
        {"floating close", english, true, "btnClose", u"Close"_s, u"Close"_s},
        {"floating grip", english, true, "imgGrip", u"Resize"_s, u"Resize"_s},
        {"German time", german, false, "lblTime", u"00:00:00.00"_s, u"Zeit"_s},
        {"German lap time", german, false, "lblTimeLap", u"00:00:00.00"_s, u"Rundenzeit"_s},
        {"German lap list", german, false, "lbAlarmView", u"Runden"_s, u"Runde, Rundenzeit, Zeit"_s},
        {"German reset button", german, false, "btnReset", u"Zurücksetzen"_s, u"Zurücksetzen"_s},
        {"German copy tool button", german, false, "tbCopy", u"In die Zwischenablage kopieren"_s,
         u"In die Zwischenablage kopieren"_s},
        {"German splitter", german, false, "spltMain", u"Größe ändern"_s, u"Größe ändern"_s},
        {"German menu item", german, false, "actCopy", u"In die Zwischenablage kopieren"_s,
         u"In die Zwischenablage kopieren"_s},
        {"German menu", german, false, "miFile", u"Datei"_s, QString()},
        {"German tool bar", german, false, "tbrMain", u"Symbolleiste"_s, QString()},
        {"German floating close", german, true, "btnClose", u"Schließen"_s, u"Schließen"_s},
        {"German floating full screen", german, true, "btnFullscreen", u"Vollbild"_s, u"Vollbild"_s},
        {"German floating grip", german, true, "imgGrip", u"Größe ändern"_s, u"Größe ändern"_s},
        {"English again: lap list", back, false, "lbAlarmView", u"Laps"_s, u"Lap, Lap time, Time"_s},
        {"English again: floating close", back, true, "btnClose", u"Close"_s, u"Close"_s},
        {"English again: reset button", back, false, "btnReset", u"Reset"_s, u"Reset"_s},
    };
    for (const Row &row : rows)
        QTest::newRow(row.tag) << row.languages << row.floating << QString::fromLatin1(row.part) << row.name
                               << row.description;
}

// Starts in English, replays the language choices of the row, then looks the part up by object
// name and asks for its two texts.
void TestAccessibility::controlsHaveNamesAndDescriptions()
{
    QFETCH(QStringList, languages);
    QFETCH(bool, floating);
    QFETCH(QString, part);
    QFETCH(QString, name);
    QFETCH(QString, description);
    MainWindowFixture fx;
    // The languages start before the window is made, and with a fixed locale, so the result does
    // not depend on the machine's own language.
    fx.languages.start(langs(), QLocale(u"en_US"_s));
    MainWindow *f = fx.start();
    for (const QString &language : std::as_const(languages))
        chooseLanguage(f, language);
    // Names such as lblTime and btnStart are used in both windows, so the search has to begin at
    // the right one.
    QWidget *window = floating ? static_cast<QWidget *>(floatingOf(f)) : f;
    QObject *object = nullptr;
    // Handle 0 of a QSplitter is always hidden; handle 1, between the first two widgets, is the
    // one a user can move.
    if (part == u"spltMain"_s)
        object = window->findChild<QSplitter *>(part)->handle(1);
    else
        object = window->findChild<QObject *>(part);
    // A wrong object name fails this row here, before accessibleOf would use the pointer.
    QVERIFY(object);
    QAccessibleInterface *iface = accessibleOf(object);
    QCOMPARE(iface->text(QAccessible::Name), name);
    QCOMPARE(iface->text(QAccessible::Description), description);
}

// Checks that the interface reads the current text each time: 2.34 s to the lap and 1.00 s after
// it give 3.34 s in total and 1.00 s in the running lap.
void TestAccessibility::timeLabelsReadTheTimeTheyShow()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    auto *time = part<TimeLabel>(f, "lblTime");
    auto *lapTime = part<TimeLabel>(f, "lblTimeLap");
    f->session()->start();
    fx.clock.advanceMSecs(2340);
    f->session()->lap();
    fx.clock.advanceMSecs(1000);
    // The labels change with the next display refresh, which needs the event loop, so the check is
    // repeated until the text arrives.
    QTRY_COMPARE(time->text(), u"00:00:03.34"_s);
    QTRY_COMPARE(lapTime->text(), u"00:00:01.00"_s);
    for (QAccessible::Text t : {QAccessible::Name, QAccessible::Value}) {
        QCOMPARE(accessibleOf(time)->text(t), u"00:00:03.34"_s);
        QCOMPARE(accessibleOf(lapTime)->text(t), u"00:00:01.00"_s);
    }
    QCOMPARE(accessibleOf(time)->role(), QAccessible::StaticText);
    // A second reading after 3.34 + 5.00 = 8.34 s shows that the name was not kept from the first
    // one.
    fx.clock.advanceMSecs(5000);
    QTRY_COMPARE(time->text(), u"00:00:08.34"_s);
    QCOMPARE(accessibleOf(time)->text(QAccessible::Name), u"00:00:08.34"_s);
}

void TestAccessibility::runningTimeSendsNoEvents()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    auto *time = part<TimeLabel>(f, "lblTime");
    REQUIRE_ACTIVE_BRIDGE();
    // Created only now, so that the events of building the window are not in the log.
    EventListener listener;
    f->session()->start();
    // Fifty refreshes, each of a changed text.
    QString last = time->text();
    for (int i = 0; i < 50; ++i) {
        // 130 ms is more than the hundredth of a second the label shows, so the text differs after
        // each step.
        fx.clock.advanceMSecs(130);
        // Waiting for each new text keeps the steps apart; otherwise one refresh could cover
        // several of them.
        QTRY_VERIFY(time->text() != last);
        last = time->text();
    }
    QCOMPARE(listener.log.fromTimeLabels, 0);
    // The listener does hear what is meant to be heard: a lap selects its new row.
    f->session()->lap();
    // A new lap takes row 0. Without this check a listener that hears nothing would pass the test
    // as well.
    QVERIFY(listener.log.rowEvents.contains(qMakePair(QAccessible::SelectionAdd, 0)));
    QCOMPARE(listener.log.fromTimeLabels, 0);
}

void TestAccessibility::lapListExposesItsRows_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("selected");
    // With the difference to the lap before and the marks of the slowest and the fastest lap.
    QTest::newRow("newest") << 0 << u"Lap 3, 00:00:06.10, 00:00:15.52, +0.78, slowest"_s << true;
    // The second lap is neither the slowest nor the fastest, so its name ends with the difference.
    QTest::newRow("middle") << 1 << u"Lap 2, 00:00:05.32, 00:00:09.42, +1.22"_s << false;
    // The first lap has nothing before it: no difference is read, and its total equals its lap
    // time.
    QTest::newRow("first lap") << 2 << u"Lap 1, 00:00:04.10, 00:00:04.10, fastest"_s << false;
}

void TestAccessibility::lapListExposesItsRows()
{
    QFETCH(int, row);
    QFETCH(QString, name);
    QFETCH(bool, selected);
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    takeThreeLaps(fx, f);
    auto *list = part<LapListView>(f, "lbAlarmView");
    QAccessibleInterface *listInterface = accessibleOf(list);
    QCOMPARE(listInterface->role(), QAccessible::List);
    QCOMPARE(listInterface->childCount(), 3);
    // Children are counted from the top, where the newest lap stands: child 0 is lap 3.
    QAccessibleInterface *item = listInterface->child(row);
    QVERIFY(item && item->isValid());
    QCOMPARE(item->role(), QAccessible::ListItem);
    QCOMPARE(item->text(QAccessible::Name), name);
    QCOMPARE(item->state().selected, selected);
    QVERIFY(item->state().selectable);
    // The tree must agree in both directions, from the list to the row and from the row back to
    // the list.
    QCOMPARE(item->parent(), listInterface);
    QCOMPARE(listInterface->indexOfChild(item), row);
    // The same row is the same object for as long as the laps stay as they are.
    QCOMPARE(listInterface->child(row), item);
    // Found at its place on the screen.
    const QRect rect = item->rect();
    // Only the sizes are compared, because itemRect counts from the viewport and the interface's
    // rectangle from the screen.
    QCOMPARE(rect.size(), list->itemRect(row).size());
    QCOMPARE(listInterface->childAt(rect.center().x(), rect.center().y()), item);
    // Three rows have the indexes 0 to 2; the first index past the end gives null.
    QCOMPARE(listInterface->child(3), nullptr);
}

void TestAccessibility::selectedRowIsReported()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    takeThreeLaps(fx, f);
    auto *list = part<LapListView>(f, "lbAlarmView");
    // A widget gets the keyboard focus only in the active window, and a row is reported as focused
    // only while its list has the focus.
    QApplication::setActiveWindow(f);
    list->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(list->hasFocus());
    QAccessibleInterface *listInterface = accessibleOf(list);

    // The newest lap, row 0, was selected by taking it, so this is a real change and row 0 has to
    // lose its state.
    list->setItemIndex(2);
    QVERIFY(listInterface->child(2)->state().selected);
    QVERIFY(listInterface->child(2)->state().focused);
    QVERIFY(!listInterface->child(0)->state().selected);
    QCOMPARE(listInterface->focusChild(), listInterface->child(2));

    // The arrow keys move the selection.
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(list->itemIndex(), 1);
    QVERIFY(listInterface->child(1)->state().selected);
    QVERIFY(!listInterface->child(2)->state().selected);

    // A row chosen by the screen reader (the item view's Toggle) is selected in the list.
    QAccessibleActionInterface *actions = listInterface->child(0)->actionInterface();
    QVERIFY(actions);
    // Toggle must be the one action a row offers; an added action fails here.
    QCOMPARE(actions->actionNames(), QStringList{QAccessibleActionInterface::toggleAction()});
    actions->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(list->itemIndex(), 0);
}

void TestAccessibility::selectionChangesAreAnnounced()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    takeThreeLaps(fx, f);
    auto *list = part<LapListView>(f, "lbAlarmView");
    QApplication::setActiveWindow(f);
    list->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(list->hasFocus());
    REQUIRE_ACTIVE_BRIDGE();
    using Events = QList<QPair<QAccessible::Event, int>>;
    // Created after the list has the focus, so that the events of gaining it do not come before
    // those of the first selection.
    EventListener listener;
    list->setItemIndex(2);
    // The item view says which row got the selection and which lost it, then where the focus is.
    QCOMPARE(listener.log.rowEvents,
             (Events{{QAccessible::SelectionAdd, 2}, {QAccessible::SelectionRemove, 0}, {QAccessible::Focus, 2}}));
    // Each comparison covers one step only, so the log is emptied in between.
    listener.log.rowEvents.clear();
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(listener.log.rowEvents,
             (Events{{QAccessible::SelectionAdd, 1}, {QAccessible::SelectionRemove, 2}, {QAccessible::Focus, 1}}));
    // Without the focus a new selection is announced, the focus is not.
    listener.log.rowEvents.clear();
    // The log was emptied before the focus moves, so a row event caused by losing the focus would
    // show up in the comparison below.
    f->setFocus();
    QTRY_VERIFY(!list->hasFocus());
    list->setItemIndex(0);
    QCOMPARE(listener.log.rowEvents, (Events{{QAccessible::SelectionAdd, 0}, {QAccessible::SelectionRemove, 1}}));
}

void TestAccessibility::rowsAreMadeOnlyWhenAskedFor()
{
    // Declared before the list, which is given its address, so that the laps are destroyed after
    // the list.
    QList<DateTime> laps;
    constexpr int Laps = 100000;
    laps.reserve(Laps);
    // Entries are totals in days, not lap lengths: entry i holds (i + 1) * 10 ms, so each lap
    // lasts 0.01 s and the last total is 100000 * 10 ms = 1000 s, or 00:16:40.00.
    for (int i = 0; i < Laps; ++i)
        laps.append((i + 1) * 10.0 / MSecsPerDay);
    LapListView list;
    list.setLaps(&laps);
    list.resize(400, 300);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    QAccessibleInterface *listInterface = accessibleOf(&list);
    QCOMPARE(listInterface->childCount(), Laps);
    // The last child is the oldest lap, so it has no difference; child 0 is lap 100000, whose
    // equal length gives +0.00.
    QCOMPARE(listInterface->child(Laps - 1)->text(QAccessible::Name), u"Lap 1, 00:00:00.01, 00:00:00.01"_s);
    QCOMPARE(listInterface->child(0)->text(QAccessible::Name), u"Lap 100000, 00:00:00.01, 00:16:40.00, +0.00"_s);
    const QRect first = list.itemRect(0);
    // childAt expects screen coordinates, while itemRect counts from the viewport.
    const QPoint onFirst = list.viewport()->mapToGlobal(first.center());
    QCOMPARE(listInterface->childAt(onFirst.x(), onFirst.y()), listInterface->child(0));

    // When the laps change, a row asked for so far reads nothing more: it may show another lap
    // now. (With a screen reader listening the item view drops it; see selectionChangesAreAnnounced.)
    const QAccessible::Id id = QAccessible::uniqueId(listInterface->child(0));
    // Only the id was kept, not the pointer: the interface may be deleted by the reset, and an id
    // can still be looked up afterwards.
    laps.clear();
    list.lapsReset();
    QAccessibleInterface *old = QAccessible::accessibleInterface(id);
    // Both outcomes are right: the row's interface is gone, or it still exists but is invalid and
    // reads an empty name.
    QVERIFY(!old || !old->isValid());
    QVERIFY(!old || old->text(QAccessible::Name).isEmpty());
    QCOMPARE(listInterface->childCount(), 0);
    QVERIFY(!listInterface->child(0) || !listInterface->child(0)->isValid());
}

void TestAccessibility::headerNamesTheColumns_data()
{
    // Empty means that the window keeps its starting language.
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("difference");
    QTest::addColumn<bool>("marks");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("newestRow");
    QTest::newRow("English") << QString() << true << true
                             << QStringList{u"Lap"_s, u"Lap time"_s, u"Total"_s, u"Difference"_s, u"Note"_s}
                             << u"Lap 3, 00:00:06.10, 00:00:15.52, +0.78, slowest"_s;
    // Without the difference the title goes and the row's text loses its "+0.78", while the mark
    // stays.
    QTest::newRow("without the difference") << QString() << false << true
                                            << QStringList{u"Lap"_s, u"Lap time"_s, u"Total"_s, u"Note"_s}
                                            << u"Lap 3, 00:00:06.10, 00:00:15.52, slowest"_s;
    // The Note column stays without the marks; only the word "slowest" goes from the row.
    QTest::newRow("without the marks") << QString() << true << false
                                       << QStringList{u"Lap"_s, u"Lap time"_s, u"Total"_s, u"Difference"_s, u"Note"_s}
                                       << u"Lap 3, 00:00:06.10, 00:00:15.52, +0.78"_s;
    QTest::newRow("German") << u"Deutsch"_s << true << true
                            << QStringList{u"Runde"_s, u"Rundenzeit"_s, u"Gesamt"_s, u"Differenz"_s, u"Notiz"_s}
                            << u"Runde 3, 00:00:06.10, 00:00:15.52, +0.78, langsamste"_s;
}

void TestAccessibility::headerNamesTheColumns()
{
    QFETCH(QString, language);
    QFETCH(bool, difference);
    QFETCH(bool, marks);
    QFETCH(QStringList, titles);
    QFETCH(QString, newestRow);
    MainWindowFixture fx;
    fx.languages.start(langs(), QLocale(u"en_US"_s));
    MainWindow *f = fx.start();
    // The places compared below need a window that is laid out and on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(f));
    if (!language.isEmpty())
        chooseLanguage(f, language);
    takeThreeLaps(fx, f);
    // Triggering the menu item toggles it, so this turns the column off only because it is on at
    // the start.
    if (!difference)
        part<QAction>(f, "pmiLapDifference")->trigger();
    if (!marks)
        part<QAction>(f, "pmiLapMarks")->trigger();
    auto *list = part<LapListView>(f, "lbAlarmView");
    auto *header = part<QWidget>(f, "hdrLaps");
    QVERIFY(header->isVisible());

    // The header is in the window's tree, beside the list.
    QAccessibleInterface *headerInterface = accessibleOf(header);
    // The list is looked for in the same parent below, which is how the two are known to be
    // siblings.
    QAccessibleInterface *container = headerInterface->parent();
    QVERIFY(container);
    QVERIFY(container->indexOfChild(headerInterface) >= 0);
    QCOMPARE(container->child(container->indexOfChild(headerInterface)), headerInterface);
    QVERIFY(container->indexOfChild(accessibleOf(list)) >= 0);
    QCOMPARE(headerInterface->role(), QAccessible::Grouping);
    QCOMPARE(headerInterface->text(QAccessible::Name), titles.join(u", "_s));

    // One column header per title, each where its column starts in the rows.
    const LapColumnRects columns = LapListView::columnRects(list->itemRect(0).size(), list->scale(), list->columns());
    // Must be in the order of the titles, since both are walked with the same index: label, lap
    // time, total, the difference if shown, then the note.
    QList<int> lefts{columns.label.left(), columns.lapTime.left(), columns.total.left()};
    if (difference)
        lefts << columns.difference.left();
    lefts << columns.note.left();
    QCOMPARE(headerInterface->childCount(), int(titles.size()));
    for (int i = 0; i < int(titles.size()); ++i) {
        QAccessibleInterface *title = headerInterface->child(i);
        QVERIFY(title && title->isValid());
        QCOMPARE(title->role(), QAccessible::ColumnHeader);
        QCOMPARE(title->text(QAccessible::Name), titles.at(i));
        QCOMPARE(title->parent(), headerInterface);
        QCOMPARE(headerInterface->indexOfChild(title), i);
        QCOMPARE(headerInterface->child(i), title);
        const QRect rect = title->rect();
        // The column's left edge is taken from the rows' own layout and mapped to the screen, so a
        // header that drifts away from the rows fails here.
        QCOMPARE(rect.left(), list->viewport()->mapToGlobal(QPoint(lefts.at(i), 0)).x());
        QVERIFY(QRect(header->mapToGlobal(QPoint(0, 0)), header->size()).contains(rect));
        QCOMPARE(headerInterface->childAt(rect.center().x(), rect.center().y()), title);
    }
    QVERIFY(!headerInterface->child(int(titles.size())));
    // The row reads what it shows.
    QCOMPARE(accessibleOf(list)->child(0)->text(QAccessible::Name), newestRow);

    // Hidden from the menu: the header and its titles are invisible.
    part<QAction>(f, "pmiLapListHeader")->trigger();
    QVERIFY(!header->isVisible());
    // The interfaces were fetched while the header was visible; they must follow its state, not
    // the state at the time they were made.
    QVERIFY(headerInterface->state().invisible);
    QVERIFY(headerInterface->child(0)->state().invisible);
}

void TestAccessibility::lapListShowsKeyboardFocus_data()
{
    // -1 stands for no selection, in which case the frame is expected around the whole viewport.
    QTest::addColumn<int>("selected");
    QTest::newRow("selected row") << 1;
    QTest::newRow("no row selected") << -1;
}

// Compares pictures of the list with and without the focus, pixel by pixel along a few lines.
void TestAccessibility::lapListShowsKeyboardFocus()
{
    QFETCH(int, selected);
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    takeThreeLaps(fx, f);
    auto *list = part<LapListView>(f, "lbAlarmView");
    list->setItemIndex(selected);
    // The frame is looked for 2 pixels inside the selected row or, with none selected, inside the
    // viewport.
    const QRect frame = (selected >= 0 ? list->itemRect(selected) : list->viewport()->rect()).adjusted(2, 2, -2, -2);
    QApplication::setActiveWindow(f);
    // The focus goes to the window first, so that the first picture surely shows the list without
    // it.
    f->setFocus();
    QTRY_VERIFY(!list->hasFocus());
    const QImage unfocused = list->viewport()->grab().toImage();
    // The reason matters: the frame is expected after Tab but not after a mouse click, as the end
    // of this test checks.
    list->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(list->hasFocus());
    const QImage focused = list->viewport()->grab().toImage();
    QCOMPARE(focused.size(), unfocused.size());

    // The frame's edges change; the inside and the other rows stay as they were.
    const qreal ratio = focused.devicePixelRatio();
    // Counts the pixels that differ on a line of the given length. Points are in logical pixels
    // and scaled to the picture: with a ratio of 2, start (2, 2), step {1, 0} and i = 3 the pixel
    // read is (10, 4).
    auto changedAlong = [&](QPoint from, QPoint step, int length) {
        int changed = 0;
        for (int i = 0; i < length; ++i) {
            const QPoint p = (from + step * i) * ratio;
            changed += focused.pixel(p) != unfocused.pixel(p);
        }
        return changed;
    };
    // More than a quarter of the edge must differ, so the frame need not be a solid line: for a
    // width of 200 more than 50 changed pixels are enough.
    QVERIFY(changedAlong(frame.topLeft(), {1, 0}, frame.width()) > frame.width() / 4);
    QVERIFY(changedAlong(frame.bottomLeft(), {1, 0}, frame.width()) > frame.width() / 4);
    QVERIFY(changedAlong(frame.topLeft(), {0, 1}, frame.height()) > frame.height() / 4);
    QCOMPARE(changedAlong(frame.topLeft() + QPoint(5, 5), {1, 0}, frame.width() - 10), 0);
    if (selected >= 0) {
        // Row 0 is another row here, since the only row selected by the data is 1.
        const QRect other = list->itemRect(0).adjusted(2, 2, -2, -2);
        QCOMPARE(changedAlong(other.topLeft(), {1, 0}, other.width()), 0);
    }
    // Leaving the list takes the frame away.
    f->setFocus();
    QTRY_VERIFY(!list->hasFocus());
    QCOMPARE(list->viewport()->grab().toImage(), unfocused);
    // A click that focuses the list leaves the rows as they always look; the first key pressed
    // in it brings the frame.
    list->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(list->hasFocus());
    QCOMPARE(list->viewport()->grab().toImage(), unfocused);
    // Shift alone does not move the selection, so the picture must equal the one taken after Tab,
    // frame included.
    QTest::keyClick(list, Qt::Key_Shift);
    QCOMPARE(list->viewport()->grab().toImage(), focused);
}

void TestAccessibility::keyboardReachesTheButtonsAndTheList()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    f->session()->start(); // the second button is Lap now, which applies
    QApplication::setActiveWindow(f);
    QSet<QString> reached;
    auto *start = part<QWidget>(f, "btnStart");
    start->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(start->hasFocus());
    // Tab goes round the window without end, so the number of steps is limited to 40. The name is
    // noted before the key is sent, which includes the button the walk starts from.
    for (int i = 0; i < 40 && QApplication::focusWidget(); ++i) {
        reached.insert(QApplication::focusWidget()->objectName());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // The name is also the message, so a failure tells which control was not reached.
    for (const char *name : {"btnStart", "btnReset", "lbAlarmView"})
        QVERIFY2(reached.contains(QString::fromLatin1(name)), name);
}

void TestAccessibility::buttonsShowKeyboardFocus_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("start") << u"btnStart"_s;
    QTest::newRow("lap or reset") << u"btnReset"_s;
}

void TestAccessibility::buttonsShowKeyboardFocus()
{
    QFETCH(QString, button);
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    f->session()->start(); // both buttons apply
    QApplication::setActiveWindow(f);
    // Both pictures are to be taken in the active window, so that only the focus can make them
    // differ.
    QTRY_VERIFY(f->isActiveWindow());
    auto *target = f->findChild<QWidget *>(button);
    const QImage unfocused = target->grab().toImage();
    // Reached with Tab, as a keyboard user does.
    auto *list = part<LapListView>(f, "lbAlarmView");
    // The walk starts at the list, so the button under test gets its focus from a Tab key and not
    // from a direct call.
    list->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(list->hasFocus());
    for (int i = 0; i < 40 && !target->hasFocus(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(target->hasFocus());
    QVERIFY(target->grab().toImage() != unfocused);
    // The indication goes with the focus.
    QTest::keyClick(target, Qt::Key_Tab);
    QVERIFY(!target->hasFocus());
    QCOMPARE(target->grab().toImage(), unfocused);
}

void TestAccessibility::menuItemsAreTheMenusChildren()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    auto *file = part<QMenu>(f, "miFile");
    QAccessibleInterface *menu = accessibleOf(file);
    QAction *copy = part<QAction>(f, "actCopy");
    // The children follow the order of the menu's actions, so the action's index is also the
    // child's index.
    QAccessibleInterface *item = menu->child(int(file->actions().indexOf(copy)));
    QVERIFY(item);
    QCOMPARE(item->object(), copy);
    QCOMPARE(item->role(), QAccessible::MenuItem);
    QCOMPARE(item->text(QAccessible::Description), u"Copy Results to Clipboard"_s);
    // Compared in the platform's own spelling of the shortcut, which is not the same everywhere.
    QCOMPARE(item->text(QAccessible::Accelerator), QKeySequence(Qt::CTRL | Qt::Key_C).toString(QKeySequence::NativeText));
    QCOMPARE(item->parent(), menu);
    QCOMPARE(menu->indexOfChild(item), int(file->actions().indexOf(copy)));
    // The menu bar's items open their menus.
    QAccessibleInterface *title = accessibleOf(file->menuAction());
    QCOMPARE(title->text(QAccessible::Name), u"File"_s);
    // The title's single child is the menu it opens, which lets a screen reader walk from the bar
    // into the items.
    QCOMPARE(title->childCount(), 1);
    QCOMPARE(title->child(0), menu);
    QVERIFY(title->state().hasPopup);
    // Checkable items say so, and whether they are checked.
    QAction *onTop = part<QAction>(f, "miStayOnTop");
    onTop->setChecked(true);
    QVERIFY(accessibleOf(onTop)->state().checkable);
    QVERIFY(accessibleOf(onTop)->state().checked);
    // Pressed from the screen reader, the item runs its command.
    QAction *start = part<QAction>(f, "actStart");
    accessibleOf(start)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Checked without waiting: the command must have run by the time doAction returns.
    QVERIFY(f->session()->isRunning());
}

// The expected string has one character per caption, in the order of the captions.
void TestAccessibility::accessKeysFollowTheCaptions_data()
{
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QString>("keys"); // "-" where a caption has none
    QTest::newRow("menu bar") << QStringList{u"File"_s, u"Stopwatch"_s, u"Options"_s, u"Help"_s} << u"FSOH"_s;
    // Start takes S, so Stop moves on to T; the other three find their first letters free.
    QTest::newRow("taken first letter: the next letter") << QStringList{u"Start"_s, u"Stop"_s, u"Lap"_s, u"Reset"_s, u"Delete"_s}
                                                         << u"STLRD"_s;
    // Each caption here gets the first letter of its first word, since none of these is taken yet.
    QTest::newRow("word starts before other letters")
        << QStringList{u"Copy to Clipboard"_s, u"Save to File"_s, u"Load from File"_s, u"Print"_s, u"Exit"_s}
        << u"CSLPE"_s;
    // S is taken by the first caption, and the second prefers the start of its next word, W, to
    // the H inside "Show".
    QTest::newRow("taken first word: the next word") << QStringList{u"Stay on top"_s, u"Show window"_s} << u"SW"_s;
    QTest::newRow("a caption's own key wins") << QStringList{u"Exit"_s, u"E&xit"_s} << u"EX"_s;
    // The marked E of the second caption is set aside first, so the caption before it has to take
    // X.
    QTest::newRow("own key reserved before the others") << QStringList{u"Exit"_s, u"&Edit"_s} << u"XE"_s;
    QTest::newRow("a doubled ampersand is text") << QStringList{u"&& more"_s} << u"M"_s;
    // Upper and lower case are the same key, so the second caption finds nothing free.
    QTest::newRow("none left") << QStringList{u"A"_s, u"a"_s} << u"A-"_s;
    QTest::newRow("German") << QStringList{u"Datei"_s, u"Stoppuhr"_s, u"Optionen"_s, u"Hilfe"_s} << u"DSOH"_s;
    QTest::newRow("Russian") << QStringList{u"Файл"_s, u"Секундомер"_s} << u"ФС"_s;
    // The bracket is passed over and the digit 1 taken; a caption of signs alone gets no key.
    QTest::newRow("digits count, signs do not") << QStringList{u"(1) x"_s, u"--"_s} << u"1-"_s;
}

void TestAccessibility::accessKeysFollowTheCaptions()
{
    QFETCH(QStringList, captions);
    QFETCH(QString, keys);
    QString chosen;
    // A null character means that no key was found; it is written as "-" to stay visible in the
    // comparison.
    for (const QChar key : chooseAccessKeys(captions))
        chosen.append(key.isNull() ? u'-' : key);
    QCOMPARE(chosen, keys);
}

void TestAccessibility::menusOpenAndChooseByAccessKey_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("menuKey");     // with Alt, on the window
    QTest::addColumn<QString>("menu");    // the menu that opens, empty for none
    QTest::addColumn<int>("itemKey");     // in that menu
    QTest::addColumn<QString>("chosen");  // the action run or the submenu opened
    QTest::newRow("File, Copy") << u"en_US"_s << int(Qt::Key_F) << u"miFile"_s << int(Qt::Key_C) << u"actCopy"_s;
    QTest::newRow("File, Exit") << u"en_US"_s << int(Qt::Key_F) << u"miFile"_s << int(Qt::Key_E) << u"actExit"_s;
    QTest::newRow("Stopwatch, Start") << u"en_US"_s << int(Qt::Key_S) << u"miStopwatch"_s << int(Qt::Key_S) << u"actStart"_s;
    QTest::newRow("Options, Language") << u"en_US"_s << int(Qt::Key_O) << u"miOptions"_s << int(Qt::Key_L) << u"miLanguage"_s;
    QTest::newRow("German: Datei, Beenden") << u"de_DE"_s << int(Qt::Key_D) << u"miFile"_s << int(Qt::Key_B) << u"actExit"_s;
    // The last two values are placeholders: the test ends once it has seen that Alt+F opens
    // nothing.
    QTest::newRow("Japanese: no access keys") << u"ja_JP"_s << int(Qt::Key_F) << QString() << 0 << QString();
}

void TestAccessibility::menusOpenAndChooseByAccessKey()
{
    QFETCH(QString, locale);
    QFETCH(int, menuKey);
    QFETCH(QString, menu);
    QFETCH(int, itemKey);
    QFETCH(QString, chosen);
    MainWindowFixture fx;
    fx.languages.start(langs(), QLocale(locale));
    MainWindow *f = fx.start();
    QApplication::setActiveWindow(f);
    QTRY_VERIFY(f->isActiveWindow());
    // Null when the row chooses nothing or names a submenu, as miLanguage is looked up as a menu
    // further down.
    QAction *action = chosen.isEmpty() ? nullptr : f->findChild<QAction *>(chosen);
    // The spy needs a real object to watch, so a spare action owned by the window stands in when
    // there is none; its count is not read then.
    QSignalSpy runs(action ? action : new QAction(f), &QAction::triggered);
    // Exit would end the test's event loop: here it only counts.
    if (chosen == u"actExit"_s)
        QObject::disconnect(action, &QAction::triggered, f, nullptr);

    // Sent where a user's key would arrive: to the widget with the focus, or to the window if none
    // has it.
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : f;
    QTest::keyClick(target, Qt::Key(menuKey), Qt::AltModifier);
    QMenuBar *bar = f->menuBar();
    if (menu.isEmpty()) {
        QCOMPARE(bar->activeAction(), nullptr);
        QVERIFY(!QApplication::activePopupWidget());
        return;
    }
    auto *opened = f->findChild<QMenu *>(menu);
    QTRY_VERIFY(opened->isVisible());
    QCOMPARE(bar->activeAction(), opened->menuAction());
    // Without Alt and to the open menu itself, which then chooses by the letter alone.
    QTest::keyClick(opened, Qt::Key(itemKey));
    // A submenu opens and leaves its parent menu open; an action runs exactly once and closes the
    // menu.
    if (auto *submenu = f->findChild<QMenu *>(chosen)) {
        QTRY_VERIFY(submenu->isVisible());
        submenu->close();
    } else {
        QTRY_COMPARE(runs.count(), 1);
        QTRY_VERIFY(!opened->isVisible());
    }
    // Closing one popup may leave the one below it active, so this goes on until none is left; an
    // open menu would otherwise take the keys of what follows.
    while (QApplication::activePopupWidget())
        QApplication::activePopupWidget()->close();
}

// Provides main() with an application object and runs the slots. The .moc file has to be included
// below because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"

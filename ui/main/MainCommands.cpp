// The window's commands, each defined once in the table below, and the window following its
// stopwatch: the title, the metronome and the message bar.

#include "ui/main/Main.h"

#include "app/RemoteCommands.h"
#include "common/LapLimit.h"
#include "common/OrvantaLib.h"
#include "common/OrvantaLibGui.h"
#include "common/ProductInfo.h"
#include "i18n/OrvantaLanguages.h"
#include "settings/AppIniClass.h"
#include "settings/Autostart.h"
#include "stopwatch/StopwatchSession.h"
#include "ui/floating/Floating.h"
#include "ui/help/HelpDialogs.h"
#include "ui/main/CommandTable.h"
#include "ui/main/Accessibility.h"
#include "ui/main/MessageBar.h"
#include "ui/main/Metronome.h"
#include "ui/main/ResultsCommands.h"
#include "ui/main/StopwatchActions.h"
#include "ui/main/StopwatchView.h"

#include <QAction>
#include <QLocale>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>

using namespace Qt::StringLiterals;

// Turns one table of rows into the window's actions and menus, and follows the stopwatch session's
// signals. createCommands makes an action from each row and connects it to the row's handler, a
// plain function that gets the window. createMenus then places those actions, and applyLanguage
// captions them. applyLanguage pairs actions with rows, and menus with text numbers, by position,
// so both lists must be filled before it runs and keep their order. Session signals and option
// writes end in the message bar, where save failures and notices are separate topics.
struct WindowCommandSpec
{
    enum Kind { Plain, Checkable, Option }; // Option: a checkable menu item, its caption its hint
    CommandSpec spec;
    Kind kind;
    void (*handler)(MainWindow *);
    // The window's commands in the order of their menus.
    static const QList<WindowCommandSpec> &table();
};

namespace {

#ifdef Q_OS_WIN
// Serves as the caption in the table; applyLanguage replaces it with text AutostartText, filled in
// with the product name.
constexpr const char16_t *AutostartCaption = u"Run at Windows startup";
#else
constexpr const char16_t *AutostartCaption = u"Run at log-in";
#endif

// The member is a template argument, so each instance is an ordinary function that fits the
// handler field and needs no captured state.
template <void (MainWindow::*member)()>
void call(MainWindow *window) { (window->*member)(); }
// The ResultsCommands object is looked up among the window's descendants when the command fires,
// not when the table is built. It must exist by then, as the result is used without a null check.
template <void (ResultsCommands::*member)()>
void results(MainWindow *window) { (window->findChild<ResultsCommands *>()->*member)(); }
// The page name is joined directly to the site root with no slash put between them. The page is a
// template argument, which is why the names below are constexpr arrays and not string literals in
// the table.
template <const char16_t *page>
void openPage(MainWindow *) { openDocument(productSiteRoot() + QString::fromUtf16(page)); }

constexpr char16_t HomePage[] = u"";
constexpr char16_t HelpPage[] = u"online.html";
constexpr char16_t DonatePage[] = u"donate.html";
void openChimewick(MainWindow *) { openDocument(otherProductSiteRoot() + u"advanced-stopwatch/"_s); }


// Windows calls the moment the entry starts the program its start-up; elsewhere it is the log-in.
#ifdef Q_OS_WIN
constexpr int AutostartText = 42;
#else
constexpr int AutostartText = 220;
#endif

// Text by its number in the language file; the default stands in while no language object exists.
QString textOf(int number, const QString &defaultText)
{
    return Lang ? Lang->text(number, defaultText) : defaultText;
}

} // namespace

// The list is built on the first call and shared afterwards. Row order matters beyond the menus:
// createCommands appends one action per row, and applyLanguage takes action i for row i, so a row
// must not be skipped in one place and kept in the other.
const QList<WindowCommandSpec> &WindowCommandSpec::table()
{
    using W = WindowCommandSpec;
    // Marks the rows that have no key of their own.
    const Qt::Key None = Qt::Key_unknown;
    static const QList<WindowCommandSpec> commands = {
        {{"actCopy", u"Copy to Clipboard", u"Copy Results to Clipboard", 102, 10, Qt::CTRL | Qt::Key_C, "miFile", 0}, W::Plain, &results<&ResultsCommands::copy>},
        {{"actSave", u"Save to File", u"Save Results to File", 101, 4, Qt::CTRL | Qt::Key_S, "miFile", 1}, W::Plain, &results<&ResultsCommands::save>},
        {{"actLoad", u"Load from File", u"", 103, 19, Qt::CTRL | Qt::Key_O, "miFile", 1}, W::Plain, &results<&ResultsCommands::load>},
        {{"actPrint", u"Print", u"Print Results", 115, 5, Qt::CTRL | Qt::Key_P, "miFile", 2}, W::Plain, &results<&ResultsCommands::print>},
        {{"actExit", u"Exit", u"Exit", 9, 12, Qt::CTRL | Qt::Key_Q, "miFile", 3}, W::Plain, &call<&MainWindow::onExitTriggered>},
        {{"actAutostart", AutostartCaption, u"", -1, -1, None, "miOptions", 0}, W::Checkable, &call<&MainWindow::onAutostartTriggered>},
        {{"miMetronomeOn", u"Turn on metronome (ticking every second)", u"", 114, -1, None, "miOptions", 1}, W::Option, &call<&MainWindow::onMetronomeTriggered>},
        {{"miShowFloatingWindow", u"Show stopwatch in floating window", u"", 108, -1, None, "miOptions", 1}, W::Option, &call<&MainWindow::onShowFloatingTriggered>},
        {{"miStayOnTop", u"Stay on top", u"", 59, -1, None, "miOptions", 1}, W::Option, &call<&MainWindow::onStayOnTopTriggered>},
        {{"actFullscreen", u"Full Screen", u"Full Screen", 123, 18, Qt::Key_F11, "miOptions", 1}, W::Plain, &call<&MainWindow::onFullScreenTriggered>},
        {{"actHelp", u"Help", u"Help", -1, 9, Qt::Key_F1, "miHelps", 0}, W::Plain, &openPage<HelpPage>},
        {{"actWWW", u"Open Web-site", u"Open Web-site", 7, 11, None, "miHelps", 1}, W::Plain, &openPage<HomePage>},
        {{"actChimewick", u"Chimewick", u"Chimewick", -1, 17, None, "miHelps", 1}, W::Plain, &openChimewick},
        {{"actDonate", u"Donate", u"", 116, 16, None, "miHelps", 2}, W::Plain, &openPage<DonatePage>},
        // "Ctrl+?" as the desktops have it; on most keyboards the key event is Ctrl+Shift+/, which Qt
        // matches to "Ctrl+?" by the symbol the keys produce.
        {{"actShortcuts", u"Keyboard Shortcuts", u"", -1, -1, Qt::CTRL | Qt::Key_Question, "miHelps", 3}, W::Plain, &call<&MainWindow::showShortcuts>},
        {{"actAbout", u"About Lapsmith", u"", -1, -1, None, "miHelps", 3}, W::Plain, &call<&MainWindow::showAbout>},
    };
    return commands;
}

using W = WindowCommandSpec;

// Finds a window command by its object name, compared exactly, case included. The stopwatch's own
// actions are not searched. An unknown name gives nullptr, and the callers here use the result
// unchecked, so a name changed in the table must be changed at each call too.
QAction *MainWindow::command(const char *name) const
{
    for (QAction *a : m_commands) {
        if (a->objectName() == QLatin1StringView(name))
            return a;
    }
    return nullptr;
}

QList<QAction *> MainWindow::commands() const
{
    return m_commands + m_view->actions()->all();
}

// Must run before createMenus and applyLanguage, which both read m_commands.
void MainWindow::createCommands()
{
    for (const WindowCommandSpec &c : WindowCommandSpec::table()) {
        QAction *a = makeCommandAction(c.spec, this);
        a->setCheckable(c.kind != W::Plain);
        // QAction answers with its caption when its tooltip is empty, so an option's hint follows
        // the language by itself. The other kinds are added to the window, which lets their
        // shortcuts work without the menu being open; the Option rows have no keys.
        if (c.kind == W::Option)
            a->setToolTip(QString()); // the caption
        else
            addAction(a);
        // The handler is copied into the connection. A checkable action has already flipped its
        // check mark when triggered arrives, so handlers read the new state.
        connect(a, &QAction::triggered, this, [this, handler = c.handler] { handler(this); });
        m_commands.append(a);
    }
    // On macOS this role moves the item to the application menu.
    command("actAbout")->setMenuRole(QAction::AboutRole);
    // The stopwatch's keys act anywhere in the window.
    addActions(m_view->actions()->all());
}

// Fills m_menus in a fixed order: File, Stopwatch, Options, Language, Help, then the lap menu.
// applyLanguage captions the first five by index, so a new menu put between them shifts the
// captions.
void MainWindow::createMenus()
{
    QList<CommandSpec> specs;
    for (const WindowCommandSpec &c : WindowCommandSpec::table())
        specs.append(c.spec);
    // The object name is set before placeCommands runs, as the menu itself is all that tells that
    // call which menu it fills.
    auto add = [this, &specs](QMenu *menu, const char *name) {
        menu->setObjectName(QString::fromLatin1(name));
        placeCommands(menu, m_commands, specs.constData(), specs.size());
        m_menus.append(menu);
        return menu;
    };
    add(menuBar()->addMenu(u"File"_s), "miFile");
    // This menu has no rows in the table; the stopwatch's actions place themselves in it.
    m_menus.append(menuBar()->addMenu(u"Stopwatch"_s));
    m_menus.last()->setObjectName(u"miStopwatch"_s);
    m_view->actions()->placeInMenu(m_menus.last());
    QMenu *options = add(menuBar()->addMenu(u"Options"_s), "miOptions");
    options->addSeparator();
    add(options->addMenu(u"Language"_s), "miLanguage");
    add(menuBar()->addMenu(u"Help"_s), "miHelps");
    auto *lapMenu = new QMenu(this);
    lapMenu->setObjectName(u"pmMain"_s);
    lapMenu->addAction(m_view->actions()->deleteLap());
    m_menus.append(lapMenu);
    // popup() takes a global position and returns at once, so the view is not held up while the
    // menu is open. With the menu as context, the connection ends when the menu goes.
    connect(m_view, &StopwatchView::lapMenuRequested, lapMenu, [lapMenu](const QPoint &at) { lapMenu->popup(at); });
}

void MainWindow::applyLanguage()
{
    OrvantaForm::applyLanguage();
    const QList<WindowCommandSpec> &Commands = WindowCommandSpec::table();
    setWindowTitle(productName() + u' ' + appVersion());
    // Options get a caption alone, while the other kinds are translated from their whole spec,
    // hint included.
    for (qsizetype i = 0; i < Commands.size(); ++i) {
        if (Commands[i].kind == W::Option)
            translateMenuItem(m_commands.at(i), Commands[i].spec.text);
        else
            translateCommand(m_commands.at(i), Commands[i].spec);
    }
    m_view->applyLanguage();
    // One text number for each of the first five menus: m_menus.at(1), Stopwatch, takes 57 and
    // m_menus.at(4), Help, takes 12. The lap menu at index 5 has no caption.
    const int menuTexts[] = {13, 57, 104, 105, 12};
    for (int i = 0; i < 5; ++i)
        translateMenuItem(m_menus.at(i), menuTexts[i]);
    // The captions from here on hold the product name or version, or are numbered outside the
    // table, so they are set after the loop, which would otherwise overwrite them.
    const QString help = textOf(12, u"Help"_s);
    QAction *helpCommand = command("actHelp");
    helpCommand->setText(captionText(help + u": "_s + productName() + u" Portable "_s + appVersion()));
    helpCommand->setToolTip(help);
    helpCommand->setStatusTip(help);
    QAction *autostart = command("actAutostart");
    autostart->setText(captionText(OrvantaLang::formatText(textOf(AutostartText, autostart->text()), {productName()})));
    command("actAbout")->setText(captionText(OrvantaLang::formatText(textOf(221, u"About %1"_s), {productName()})));
    command("actShortcuts")->setText(captionText(textOf(222, u"Keyboard Shortcuts"_s)));
    if (m_messageBar)
        m_messageBar->setCloseText(textOf(8, u"Close"_s));
    // The lap labels take the caption as the language file has it.
    m_view->setLapPrefix(textOf(99, u"Lap"_s) + u' ');
    prepareToolBar();
    applyAccessibleTexts(this);
}

void MainWindow::onAutostartTriggered()
{
    // The tick follows what the log-in entry really is; a failure is not reported.
    if (isAutostartRegistered())
        unregisterAutostart();
    else
        registerAutostart();
    // The click has already flipped the tick, so it is set again from the entry itself: after a
    // failed registration it goes back to off. setChecked does not emit triggered, so this handler
    // is not entered again.
    command("actAutostart")->setChecked(isAutostartRegistered());
}

void MainWindow::showAbout()
{
    // The path stays empty when the run has no settings store.
    AboutDialog::showFor(this, {appVersion(), rightsNotice(), appIni ? appIni->dataFile().displayPath() : QString(),
                                productSiteRoot()});
}

void MainWindow::showShortcuts()
{
    const StopwatchActions &s = *m_view->actions();
    // The dialog's rows follow this order: the stopwatch's four commands first, then the window's.
    // Deleting a lap is not in the list; its caption goes to keysWithoutActions instead.
    QList<QAction *> listed = {s.start(), s.stop(), s.lap(), s.reset()};
    for (const char *name : {"actCopy", "actSave", "actLoad", "actPrint", "actFullscreen", "actHelp", "actShortcuts", "actExit"})
        listed.append(command(name));
    ShortcutsDialog::showFor(this, shortcutRows(listed, keysWithoutActions(s.deleteLap()->text())));
}

void MainWindow::onExitTriggered()
{
    QCoreApplication::quit();
}

void MainWindow::onMetronomeTriggered()
{
    // The check mark has already flipped with the click; the second in progress does not tick.
    const bool on = command("miMetronomeOn")->isChecked();
    m_session->skipCurrentSecond();
    if (on && m_metronome)
        m_metronome->prepare();
    // Without a store the choice lasts for this run and nothing is reported.
    if (appIni)
        reportOptionWrite(appIni->writeBool(QStringLiteral("MetronomeOn"), on));
}

void MainWindow::runRemoteCommand(int message, quint32 param1, quint32 param2)
{
    // Both markers must match before the message number is looked at; otherwise the message is
    // dropped without a reply.
    if (param1 != kRemoteMarker1 || param2 != kRemoteMarker2)
        return;
    switch (message) {
    case kRemoteStop:
        m_session->stop();
        break;
    case kRemoteStart:
        m_session->start();
        break;
    case kRemoteReset:
        m_session->reset();
        break;
    // Ends the program the same way as the menu's Exit.
    case kRemoteExit:
        onExitTriggered();
        break;
    default:
        break;
    }
}

void MainWindow::connectSession()
{
    connect(m_session, &StopwatchSession::titleChanged, this, &QWidget::setWindowTitle);
    // The check mark is read at each second, so turning the metronome on or off needs no
    // reconnecting.
    connect(m_session, &StopwatchSession::secondChanged, this, [this] {
        if (command("miMetronomeOn")->isChecked() && m_metronome)
            m_metronome->tick();
    });
    connect(m_session, &StopwatchSession::lapsReset, this, [this] {
        // The lap limit notice stays when the laps are still at the limit after the signal, and
        // goes once there is room for another.
        if (m_session->laps().size() < kMaxLaps)
            m_messageBar->clearMessage(MessageBar::Topic::Notice);
    });
    // A failed save is shown in the bar, once per save, and the next save that succeeds removes
    // it; the stopwatch keeps every command in memory meanwhile.
    connect(m_session, &StopwatchSession::saveFailed, this, &MainWindow::showSaveFailure);
    connect(m_session, &StopwatchSession::stateSaved, this,
            [this] { m_messageBar->clearMessage(MessageBar::Topic::SaveFailure); });
    connect(m_session, &StopwatchSession::lapLimitReached, this, &MainWindow::onLapLimitReached);
}

void MainWindow::showSaveFailure(const QString &error)
{
    m_messageBar->showMessage(error, MessageBar::Topic::SaveFailure);
}

// Option writes and stopwatch saves share one topic, so a success of either kind removes a failure
// shown by the other.
void MainWindow::reportOptionWrite(bool written)
{
    if (!appIni)
        return;
    // The store writes the whole file: an option written means every earlier value is on disk too.
    if (written)
        m_messageBar->clearMessage(MessageBar::Topic::SaveFailure);
    else
        showSaveFailure(appIni->errorString());
}

void MainWindow::onLapLimitReached()
{
    const QString text = QStringLiteral("The stopwatch holds %1 laps, the most it keeps: no further lap is "
                                        "taken. The laps taken are kept.");
    // The count is written in the default locale's manner, so 10000 would read 10,000 in English,
    // and takes the place of %1 in the translated or built-in text.
    m_messageBar->showMessage(OrvantaLang::formatText(Lang ? Lang->text(200, text) : text,
                                                      {QLocale().toString(qlonglong(kMaxLaps))}),
                              MessageBar::Topic::Notice);
}

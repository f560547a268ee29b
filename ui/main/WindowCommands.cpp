// The window's commands, each defined once in the table below.

#include "ui/main/WindowCommands.h"

#include "common/OrvantaLib.h"
#include "common/OrvantaLibGui.h"
#include "common/ProductInfo.h"
#include "i18n/OrvantaForms.h"
#include "i18n/OrvantaLanguages.h"
#include "settings/AppIniClass.h"
#include "settings/Autostart.h"
#include "ui/help/HelpDialogs.h"
#include "ui/main/EditCommands.h"
#include "ui/widgets/CommandTable.h"
#include "ui/main/GlobalShortcutsDialog.h"
#include "ui/main/LapMenu.h"
#include "ui/main/Main.h"
#include "ui/main/ResultsCommands.h"
#include "ui/widgets/StopwatchActions.h"
#include "ui/main/StopwatchDeck.h"
#include "stopwatch/StopwatchSet.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

using namespace Qt::StringLiterals;

// One row of the command table: what the action looks like and where it stands, how it is checked,
// and what runs when it is triggered. WindowCommands names this struct a friend so that table()
// can take the addresses of its private handlers.
struct WindowCommandSpec
{
    // Option: a checkable menu item, its caption its hint; Choice: the same, one of the choices of
    // its menu, which are checked one at a time.
    enum Kind { Plain, Checkable, Option, Choice };
    CommandSpec spec;
    Kind kind;
    // A plain function pointer; the templates below turn member functions into functions of this
    // type.
    void (*handler)(WindowCommands &);
    // The window's commands in the order of their menus.
    static const QList<WindowCommandSpec> &table();
};

namespace {

#ifdef Q_OS_WIN
constexpr const char16_t *AutostartCaption = u"Run at Windows startup";
#else
constexpr const char16_t *AutostartCaption = u"Run at log-in";
#endif

// The member is a template argument, not a captured value, so each use yields a separate ordinary
// function whose address fits the handler field. The three templates after it do the same for the
// other objects that carry out commands.
template <void (MainWindow::*member)()>
void call(WindowCommands &c) { (c.window()->*member)(); }
template <void (WindowCommands::*member)()>
void own(WindowCommands &c) { (c.*member)(); }
template <void (ResultsCommands::*member)()>
void results(WindowCommands &c) { (c.results()->*member)(); }
template <void (StopwatchDeck::*member)()>
void deck(WindowCommands &c) { (c.deck()->*member)(); }
// A template argument cannot be a string literal, so the pages are named arrays with static
// storage below.
template <const char16_t *page>
void openPage(WindowCommands &) { openDocument(productSiteRoot() + QString::fromUtf16(page)); }

constexpr char16_t HomePage[] = u"";
constexpr char16_t HelpPage[] = u"online.html";
constexpr char16_t DonatePage[] = u"donate.html";
void openChimewick(WindowCommands &) { openDocument(otherProductSiteRoot() + u"advanced-stopwatch/"_s); }


// Windows calls the moment the entry starts the program its start-up; elsewhere it is the log-in.
#ifdef Q_OS_WIN
constexpr int AutostartText = 42;
#else
// The catalog number applyLanguage() uses for the autostart caption; the row itself carries -1.
constexpr int AutostartText = 220;
#endif

} // namespace

// The order of the rows is a rule, not only a matter of looks: the constructor makes one action
// per row in this order, and applyLanguage() pairs row i with m_actions.at(i). The names must stay
// unique, as command() returns the first match.
const QList<WindowCommandSpec> &WindowCommandSpec::table()
{
    using W = WindowCommandSpec;
    const Qt::Key None = Qt::Key_unknown;
    // Built at the first call and kept for the life of the program, so the references handed out
    // stay valid.
    static const QList<WindowCommandSpec> commands = {
        {{"actCopy", u"Copy to Clipboard", u"Copy Results to Clipboard", 102, 10, Qt::CTRL | Qt::Key_C, "miFile", 0}, W::Plain, &results<&ResultsCommands::copy>},
        {{"actSave", u"Save to File", u"Save Results to File", 101, 4, Qt::CTRL | Qt::Key_S, "miFile", 1}, W::Plain, &results<&ResultsCommands::save>},
        {{"actLoad", u"Load from File", u"", 103, 19, Qt::CTRL | Qt::Key_O, "miFile", 1}, W::Plain, &results<&ResultsCommands::load>},
        // Own access keys: the first letters are Exit's and Copy's.
        {{"actExportCsv", u"E&xport as CSV...", u"", 280, -1, None, "miFile", 1}, W::Plain, &results<&ResultsCommands::exportCsv>},
        {{"actExportJson", u"Export as &JSON...", u"", 281, -1, None, "miFile", 1}, W::Plain, &results<&ResultsCommands::exportJson>},
        {{"actPrint", u"Print", u"Print Results", 115, 5, Qt::CTRL | Qt::Key_P, "miFile", 2}, W::Plain, &results<&ResultsCommands::print>},
        {{"actNewStopwatch", u"New Stopwatch", u"", 260, -1, Qt::CTRL | Qt::Key_N, "miFile", 4}, W::Plain, &deck<&StopwatchDeck::addStopwatch>},
        {{"actRenameStopwatch", u"Rename Stopwatch...", u"", 261, -1, None, "miFile", 4}, W::Plain, &deck<&StopwatchDeck::renameSelected>},
        {{"actDeleteStopwatch", u"Delete Stopwatch...", u"", 262, -1, None, "miFile", 4}, W::Plain, &deck<&StopwatchDeck::removeSelected>},
        {{"actExit", u"Exit", u"Exit", 9, 12, Qt::CTRL | Qt::Key_Q, "miFile", 3}, W::Plain, &call<&MainWindow::onExitTriggered>},
        {{"actAutostart", AutostartCaption, u"", -1, -1, None, "miOptions", 0}, W::Checkable, &own<&WindowCommands::toggleAutostart>},
        {{"miMetronomeOn", u"Turn on metronome (ticking every second)", u"", 114, -1, None, "miOptions", 1}, W::Option, &call<&MainWindow::onMetronomeTriggered>},
        {{"miShowFloatingWindow", u"Show stopwatch in floating window", u"", 108, -1, None, "miOptions", 1}, W::Option, &call<&MainWindow::onShowFloatingTriggered>},
        {{"miStayOnTop", u"Stay on top", u"", 59, -1, None, "miOptions", 1}, W::Option, &call<&MainWindow::onStayOnTopTriggered>},
        {{"actFullscreen", u"Full Screen", u"Full Screen", 123, 18, Qt::Key_F11, "miOptions", 1}, W::Plain, &call<&MainWindow::onFullScreenTriggered>},
        {{"actGlobalShortcuts", u"Global Shortcuts...", u"", -1, -1, None, "miOptions", 2}, W::Plain, &own<&WindowCommands::editGlobalShortcuts>},
        // In the order of TimeFormat.
        {{"miTimeFormatHundredths", u"Hundredths (00:00:00.00)", u"", 306, -1, None, "miTimeFormat", 0}, W::Choice, &call<&MainWindow::onTimeFormatTriggered>},
        {{"miTimeFormatTenths", u"Tenths (00:00:00.0)", u"", 307, -1, None, "miTimeFormat", 0}, W::Choice, &call<&MainWindow::onTimeFormatTriggered>},
        {{"miTimeFormatSeconds", u"Whole seconds (00:00:00)", u"", 308, -1, None, "miTimeFormat", 0}, W::Choice, &call<&MainWindow::onTimeFormatTriggered>},
        {{"miTimeFormatMilliseconds", u"Milliseconds (00:00:00.000)", u"", 309, -1, None, "miTimeFormat", 0}, W::Choice, &call<&MainWindow::onTimeFormatTriggered>},
        {{"actHelp", u"Help", u"Help", -1, 9, Qt::Key_F1, "miHelps", 0}, W::Plain, &openPage<HelpPage>},
        {{"actWWW", u"Open Web-site", u"Open Web-site", 7, 11, None, "miHelps", 1}, W::Plain, &openPage<HomePage>},
        {{"actChimewick", u"Chimewick", u"Chimewick", -1, 17, None, "miHelps", 1}, W::Plain, &openChimewick},
        {{"actDonate", u"Donate", u"", 116, 16, None, "miHelps", 2}, W::Plain, &openPage<DonatePage>},
        // "Ctrl+?" as the desktops have it; on most keyboards the key event is Ctrl+Shift+/, which Qt
        // matches to "Ctrl+?" by the symbol the keys produce.
        {{"actShortcuts", u"Keyboard Shortcuts", u"", -1, -1, Qt::CTRL | Qt::Key_Question, "miHelps", 3}, W::Plain, &own<&WindowCommands::showShortcuts>},
        {{"actAbout", u"About Lapsmith", u"", -1, -1, None, "miHelps", 3}, W::Plain, &own<&WindowCommands::showAbout>},
    };
    return commands;
}

using W = WindowCommandSpec;

// Makes the actions from the table, adds Undo and Redo after them, and puts the keys of the first
// stopwatch into effect. No menu exists yet; createMenus() places the actions later.
WindowCommands::WindowCommands(MainWindow *window, StopwatchActions *stopwatch, ResultsCommands *results, StopwatchDeck *deck)
    : QObject(window)
    , m_window(window)
    , m_stopwatch(stopwatch)
    , m_results(results)
    , m_deck(deck)
    , m_edit(new EditCommands(window))
{
    setObjectName(u"windowCommands"_s);
    for (const WindowCommandSpec &c : WindowCommandSpec::table()) {
        QAction *a = makeCommandAction(c.spec, window);
        a->setCheckable(c.kind != W::Plain);
        // Options and choices live in their menus only. The other commands are also added to the
        // window, which lets their keys work without the menu being open.
        if (c.kind == W::Option || c.kind == W::Choice)
            a->setToolTip(QString()); // the caption
        else
            window->addAction(a);
        if (c.kind == W::Choice) {
            // The choices of one menu are checked one at a time.
            const QString menu = QString::fromLatin1(c.spec.menu);
            // The reference points into the hash, so the group made below is stored under the
            // menu's name. The first miTimeFormat row creates the group and the next three join
            // it; a QActionGroup is exclusive by default.
            QActionGroup *&group = m_choiceGroups[menu];
            if (!group)
                group = new QActionGroup(this);
            group->addAction(a);
        }
        // triggered comes from a click, a key or trigger(), not from setChecked(), so code that
        // sets a tick does not run the command. The handler pointer is copied into the lambda.
        connect(a, &QAction::triggered, this, [this, handler = c.handler] { handler(*this); });
        m_actions.append(a);
    }
    // Appended after the table's actions so that their indexes still match the rows, while
    // command() can find these too.
    m_actions.append(m_edit->all());
    m_edit->setStopwatch(stopwatch);
    command("actAbout")->setMenuRole(QAction::AboutRole);
    // The shown stopwatch's keys act anywhere in the window.
    window->addActions(stopwatch->all());
    command("actDeleteStopwatch")->setEnabled(false); // the first stopwatch stays
}

// Hands the window over from one stopwatch's actions to another's. The old ones leave the window
// before the new ones enter: two enabled actions with the same key in one window would be
// ambiguous to Qt, and neither would be triggered.
void WindowCommands::setStopwatch(StopwatchActions *stopwatch)
{
    if (stopwatch == m_stopwatch)
        return;
    // The QPointer is null if the previous actions object has been destroyed; there is then no
    // list to take out.
    if (m_stopwatch) {
        for (QAction *a : m_stopwatch->all())
            m_window->removeAction(a);
    }
    m_stopwatch = stopwatch;
    m_edit->setStopwatch(stopwatch);
    m_window->addActions(stopwatch->all());
    placeStopwatch();
    // Position 0 is the first stopwatch, which cannot be deleted; with the second one shown, the
    // index is 1 and the command is enabled.
    command("actDeleteStopwatch")->setEnabled(m_deck->set()->indexOf(stopwatch->session()) > 0);
}

// Refills the two menus that depend on the shown stopwatch. It is called again whenever the
// stopwatch or the lap options change, so the Stopwatch menu is emptied first to avoid double
// entries.
void WindowCommands::placeStopwatch()
{
    // createMenus() appends File, Stopwatch, Options, Language, Help and the lap menu as 0 to 5.
    // Before that there is nothing to fill, and lap options set early are picked up when
    // createMenus() calls this at its end.
    if (m_menus.size() < 6)
        return;
    m_menus.at(1)->clear();
    m_stopwatch->placeInMenu(m_menus.at(1));
    fillLapMenu(m_menus.at(5), *m_stopwatch, m_lapOptions);
}

void WindowCommands::setLapOptions(const QList<QAction *> &items)
{
    m_lapOptions = items;
    placeStopwatch();
}

// Finds an action by its exact object name, Undo and Redo included. A name that matches none gives
// null, and the callers here use the result unchecked, so renaming a row means changing its
// lookups too.
QAction *WindowCommands::command(const char *name) const
{
    for (QAction *a : m_actions) {
        if (a->objectName() == QLatin1StringView(name))
            return a;
    }
    return nullptr;
}

QList<QMenu *> WindowCommands::createMenus(QMenuBar *bar)
{
    // placeCommands() takes bare specs, so they are copied out in table order, parallel to the
    // start of m_actions.
    QList<CommandSpec> specs;
    for (const WindowCommandSpec &c : WindowCommandSpec::table())
        specs.append(c.spec);
    // The object name is set before placeCommands() is called, since the menu is the only argument
    // that tells which commands are wanted.
    auto add = [this, &specs](QMenu *menu, const char *name) {
        menu->setObjectName(QString::fromLatin1(name));
        placeCommands(menu, m_actions, specs.constData(), specs.size());
        m_menus.append(menu);
        return menu;
    };
    add(bar->addMenu(u"File"_s), "miFile");
    // The argument is evaluated first, so the Stopwatch menu is already in the bar and filled when
    // the Edit menu is made.
    m_edit->createMenu(bar, add(bar->addMenu(u"Stopwatch"_s), "miStopwatch"));
    QMenu *options = add(bar->addMenu(u"Options"_s), "miOptions");
    options->addSeparator();
    // The time format's items stand in a menu of their own, beside the language's.
    m_timeFormatMenu = options->addMenu(u"Time Format"_s);
    m_timeFormatMenu->setObjectName(u"miTimeFormat"_s);
    // This menu is not appended to m_menus: an extra entry would shift the positions that
    // placeStopwatch() and applyLanguage() rely on.
    placeCommands(m_timeFormatMenu, m_actions, specs.constData(), specs.size());
    add(options->addMenu(u"Language"_s), "miLanguage");
    add(bar->addMenu(u"Help"_s), "miHelps");
    // The lap menu belongs to the window and not to the bar. It must be the sixth entry, at index
    // 5.
    auto *lapMenu = new QMenu(m_window);
    lapMenu->setObjectName(u"pmMain"_s);
    m_menus.append(lapMenu);
    placeStopwatch();
    return m_menus;
}

// Sets the captions in two passes: first every table row, then the commands whose caption is put
// together from several parts. The second pass has to come last because it replaces what the loop
// has set.
void WindowCommands::applyLanguage()
{
    const LanguageCatalog *languages = m_window->languages();
    const QList<WindowCommandSpec> &Commands = WindowCommandSpec::table();
    for (qsizetype i = 0; i < Commands.size(); ++i) {
        if (Commands[i].kind == W::Option || Commands[i].kind == W::Choice)
            translateMenuItem(languages, m_actions.at(i), Commands[i].spec.text);
        else
            translateCommand(languages, m_actions.at(i), Commands[i].spec);
    }
    // Text numbers for the menus 0 to 4 of m_menus, in that order; the last, 12, is the Help text
    // used again below. The lap menu at index 5 has no title, and the size check allows a call
    // before the menus exist.
    const int menuTexts[] = {13, 57, 104, 105, 12};
    for (int i = 0; i < 5 && i < m_menus.size(); ++i)
        translateMenuItem(languages, m_menus.at(i), menuTexts[i]);
    m_edit->applyLanguage();
    if (m_timeFormatMenu)
        m_timeFormatMenu->setTitle(captionText(languages, catalogText(languages, 305, u"Time Format"_s)));
    const QString help = catalogText(languages, 12, u"Help"_s);
    QAction *helpCommand = command("actHelp");
    // The menu caption also names the program and its version, while the tool tip and the status
    // tip keep the bare word.
    helpCommand->setText(captionText(languages, help + u": "_s + productName() + u" Portable "_s + appVersion()));
    helpCommand->setToolTip(help);
    helpCommand->setStatusTip(help);
    QAction *autostart = command("actAutostart");
    // The action's present caption is passed along as the fallback text, and the product name is
    // filled in afterwards.
    autostart->setText(captionText(languages, OrvantaLang::formatText(catalogText(languages, AutostartText, autostart->text()), {productName()})));
    command("actAbout")->setText(captionText(languages, OrvantaLang::formatText(catalogText(languages, 221, u"About %1"_s), {productName()})));
    command("actShortcuts")->setText(captionText(languages, catalogText(languages, 222, u"Keyboard Shortcuts"_s)));
    command("actGlobalShortcuts")->setText(captionText(languages, catalogText(languages, 327, u"Global Shortcuts"_s) + u"..."_s));
}

void WindowCommands::toggleAutostart()
{
    // The tick follows what the log-in entry really is; a failure is not reported.
    if (isAutostartRegistered())
        unregisterAutostart();
    else
        registerAutostart();
    // Qt has already flipped the tick by the time the handler runs. If registering fails, the
    // click has ticked the item, and asking again here unticks it.
    command("actAutostart")->setChecked(isAutostartRegistered());
}

void WindowCommands::showAbout()
{
    AboutDialog::showFor(m_window, {appVersion(), rightsNotice(),
                                    m_window->store() ? m_window->store()->dataFile().displayPath() : QString(), productSiteRoot()});
}

// Lists the shown stopwatch's four main actions, then the window's, in the order given here. Keys
// that have no action of their own come from keysWithoutActions() and are passed separately.
void WindowCommands::showShortcuts()
{
    const StopwatchActions &s = *m_stopwatch;
    QList<QAction *> listed = {s.start(), s.stop(), s.lap(), s.reset()};
    for (const char *name : {"actCopy", "actSave", "actLoad", "actPrint", "actUndo", "actRedo", "actFullscreen", "actHelp",
                             "actShortcuts", "actExit"})
        listed.append(command(name));
    ShortcutsDialog::showFor(m_window, shortcutRows(listed, keysWithoutActions(m_window->languages(), s.deleteLap()->text())));
}

// The leading :: calls the free function; without it, this member of the same name would hide it.
void WindowCommands::editGlobalShortcuts()
{
    ::editGlobalShortcuts(m_window, m_window->store(), m_globalKeys);
}

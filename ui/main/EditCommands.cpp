/*
 * Keeps one pair of Undo and Redo actions working on whichever stopwatch is selected. A QUndoGroup
 * holds the stopwatches' undo stacks and sends the actions' triggers to the active one, while the
 * matching StopwatchHistory tells which step comes next. setStopwatch() switches both together.
 * Every change of the group, the selection or the language ends in showSteps(), the one place
 * where captions and enabled states are set.
 */
#include "ui/main/EditCommands.h"

#include "i18n/OrvantaForms.h"
#include "i18n/OrvantaLanguages.h"
#include "ui/widgets/StopwatchActions.h"
#include "ui/widgets/StopwatchHistory.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QUndoGroup>
#include <QUndoStack>
#include <QWidget>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The name of a step in an item's caption: "Undo Delete Lap".
QString stepName(const LanguageCatalog *languages, StopwatchHistory::Step step)
{
    // There is no default branch, so a compiler that warns about unhandled enumerators can point
    // out a new Step here.
    switch (step) {
    case StopwatchHistory::Step::DeleteLap:
        return catalogText(languages, 318, u"Delete Lap"_s);
    case StopwatchHistory::Step::Reset:
        return catalogText(languages, 67, u"Reset"_s);
    case StopwatchHistory::Step::Load:
        return catalogText(languages, 103, u"Load from File"_s);
    }
    return QString();
}

// "Undo %1" with the step's name, or the plain "Undo" while there is nothing to take back.
QString stepCaption(const LanguageCatalog *languages, std::optional<StopwatchHistory::Step> step, int withStep,
                    const QString &englishWithStep, int plain, const QString &englishPlain)
{
    if (!step)
        return captionText(languages, catalogText(languages, plain, englishPlain));
    QString name = stepName(languages, *step);
    // A step's name may carry the & that marks a menu's access key; inside the longer caption it
    // would mark a second one.
    name.remove(u'&');
    // "Undo %1" with the name "Delete Lap" gives "Undo Delete Lap".
    return captionText(languages, OrvantaLang::formatText(catalogText(languages, withStep, englishWithStep), {name}));
}

} // namespace

EditCommands::EditCommands(QWidget *window)
    : QObject(window)
    , m_window(window)
    , m_group(new QUndoGroup(this))
    , m_undo(new QAction(window))
    , m_redo(new QAction(window))
{
    setObjectName(u"editCommands"_s);
    m_undo->setObjectName(u"actUndo"_s);
    m_undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    m_redo->setObjectName(u"actRedo"_s);
    // Ctrl+Shift+Z as GNOME and KDE have it; Ctrl+Y too, which office programs and browsers on
    // Linux take for Redo as well and which nothing else here uses.
    m_redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    // As actions of the window, the two answer their shortcuts even if no menu is ever created.
    window->addActions({m_undo, m_redo});
    connect(m_undo, &QAction::triggered, m_group, &QUndoGroup::undo);
    connect(m_redo, &QAction::triggered, m_group, &QUndoGroup::redo);
    // The caption depends on the step and not only on whether there is one, so a moved index must
    // refresh it even when canUndo and canRedo stay the same.
    connect(m_group, &QUndoGroup::indexChanged, this, &EditCommands::showSteps);
    connect(m_group, &QUndoGroup::activeStackChanged, this, &EditCommands::showSteps);
    connect(m_group, &QUndoGroup::canUndoChanged, this, &EditCommands::showSteps);
    connect(m_group, &QUndoGroup::canRedoChanged, this, &EditCommands::showSteps);
    showSteps();
}

QMenu *EditCommands::createMenu(QMenuBar *bar, QMenu *before)
{
    m_menu = new QMenu(u"Edit"_s, bar);
    m_menu->setObjectName(u"miEdit"_s);
    m_menu->addActions({m_undo, m_redo});
    // With nullptr in place of an action, insertMenu() appends the menu at the end of the bar.
    bar->insertMenu(before ? before->menuAction() : nullptr, m_menu);
    return m_menu;
}

// Makes the given stopwatch the one that Undo and Redo act on; nullptr leaves no active stack, and
// both items are then plain and disabled.
void EditCommands::setStopwatch(StopwatchActions *stopwatch)
{
    StopwatchHistory *history = stopwatch ? stopwatch->history() : nullptr;
    // Stacks stay in the group when another stopwatch is selected, so one that is selected again
    // is already there.
    if (history && !m_group->stacks().contains(history->stack()))
        m_group->addStack(history->stack());
    // Set before the active stack, because setActiveStack() can emit activeStackChanged, and
    // showSteps() would then still read the previous history.
    m_history = history;
    m_group->setActiveStack(history ? history->stack() : nullptr);
    // Setting the stack that is already active emits nothing, so the items are refreshed here in
    // any case.
    showSteps();
}

QList<QAction *> EditCommands::all() const
{
    return {m_undo, m_redo};
}

void EditCommands::applyLanguage()
{
    translateMenuItem(languagesOf(m_window), m_menu, 313);
    // The step names in the captions are translated too, so the captions are put together again.
    showSteps();
}

void EditCommands::showSteps()
{
    const LanguageCatalog *languages = languagesOf(m_window);
    // m_history is a QPointer and turns null when its history is destroyed, which counts as having
    // no step.
    const auto undo = m_history ? m_history->undoStep() : std::nullopt;
    const auto redo = m_history ? m_history->redoStep() : std::nullopt;
    m_undo->setText(stepCaption(languages, undo, 314, u"Undo %1"_s, 316, u"Undo"_s));
    m_redo->setText(stepCaption(languages, redo, 315, u"Redo %1"_s, 317, u"Redo"_s));
    m_undo->setEnabled(undo.has_value());
    m_redo->setEnabled(redo.has_value());
}

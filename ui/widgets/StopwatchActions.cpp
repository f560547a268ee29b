/*
 * Builds one action per row of a command table and keeps the actions in step with a stopwatch
 * session. A triggered action goes one of three ways: Reset through the history, a row with a
 * handler straight to the session, and the rest out as a signal for the view of the laps. Table
 * rows, enum values and the action array share one index, so their order must match. In the other
 * direction, the session's state changes set which actions are enabled.
 */
#include "ui/widgets/StopwatchActions.h"

#include "i18n/OrvantaForms.h"
#include "stopwatch/StopwatchSession.h"
#include "ui/widgets/CommandTable.h"
#include "ui/widgets/StopwatchHistory.h"

#include <QAction>
#include <QMenu>

namespace {

struct StopwatchCommandSpec
{
    CommandSpec spec;
    void (StopwatchSession::*handler)(); // nullptr: a lap command, run by the view of the laps
};

// The commands of a stopwatch, in the order of StopwatchCommand.
const StopwatchCommandSpec Commands[] = {
    {{"actStart", u"Start", u"Start Stopwatch", 64, 14, Qt::Key_F2, "miStopwatch", 0}, &StopwatchSession::start},
    {{"actStop", u"Stop", u"Stop Stopwatch", 65, 15, Qt::Key_F3, "miStopwatch", 0}, &StopwatchSession::stop},
    {{"actLap", u"Lap", u"Add Lap", 99, 0, Qt::Key_F4, "miStopwatch", 1}, &StopwatchSession::lap},
    {{"actReset", u"Reset", u"Reset Results", 67, 6, Qt::Key_F5, "miStopwatch", 1}, &StopwatchSession::reset},
    {{"actEdit", u"Edit", u"Edit Result", 2, 1, Qt::Key_unknown, nullptr, 0}, nullptr},
    {{"actDelete", u"Delete", u"Delete Result", 3, 2, Qt::Key_unknown, "miStopwatch", 2}, nullptr},
    {{"actEditNote", u"Edit Note...", u"", 296, -1, Qt::Key_unknown, nullptr, 0}, nullptr},
};
constexpr qsizetype CommandCount = sizeof(Commands) / sizeof(Commands[0]);

} // namespace

StopwatchActions::StopwatchActions(StopwatchSession *session, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_history(new StopwatchHistory(session, this))
{
    // Checks only the number of rows at compile time; a row out of enum order would still compile
    // and bind the wrong command.
    static_assert(CommandCount == std::tuple_size_v<decltype(m_actions)>);
    for (qsizetype i = 0; i < CommandCount; ++i) {
        QAction *a = makeCommandAction(Commands[i].spec, this);
        m_actions[size_t(i)] = a;
        const auto command = StopwatchCommand(i);
        connect(a, &QAction::triggered, this, [this, command] {
            // Tested before the handler, since the Reset row has one too and calling it would
            // leave no step to undo.
            if (command == StopwatchCommand::Reset)
                m_history->reset(); // a Reset can be taken back
            else if (const auto handler = Commands[qsizetype(command)].handler)
                (m_session->*handler)();
            else
                emit lapCommandRequested(command);
        });
    }
    connect(session, &StopwatchSession::stateChanged, this, &StopwatchActions::followSession);
    // The signal reports only later changes, so the session's present state is taken over here.
    followSession();
}

QAction *StopwatchActions::action(StopwatchCommand command) const
{
    return m_actions[size_t(command)];
}

QList<QAction *> StopwatchActions::all() const
{
    return {m_actions.begin(), m_actions.end()};
}

bool StopwatchActions::run(StopwatchCommand command)
{
    QAction *a = action(command);
    // Triggering a disabled action does nothing; the test is there so that the caller learns of
    // it.
    if (!a->isEnabled())
        return false;
    a->trigger();
    return true;
}

bool StopwatchActions::run(const QString &name)
{
    const std::optional<StopwatchCommand> command = commandNamed(name);
    return command && run(*command);
}

std::optional<StopwatchCommand> StopwatchActions::commandNamed(const QString &name)
{
    for (qsizetype i = 0; i < CommandCount; ++i) {
        if (name == QLatin1StringView(Commands[i].spec.name))
            return StopwatchCommand(i);
    }
    return std::nullopt;
}

QAction *StopwatchActions::startOrStop() const
{
    return m_session->isRunning() ? stop() : start();
}

QAction *StopwatchActions::lapOrReset() const
{
    return m_session->isRunning() ? lap() : reset();
}

void StopwatchActions::setLapSelected(bool selected)
{
    // Kept so that followSession can apply it again.
    m_lapSelected = selected;
    edit()->setEnabled(selected);
    deleteLap()->setEnabled(selected);
    editNote()->setEnabled(selected);
}

void StopwatchActions::applyLanguage()
{
    const LanguageCatalog *languages = languagesOf(this);
    for (qsizetype i = 0; i < CommandCount; ++i)
        translateCommand(languages, m_actions[size_t(i)], Commands[i].spec);
}

void StopwatchActions::placeInMenu(QMenu *menu) const
{
    QList<QAction *> actions = all();
    QList<CommandSpec> specs;
    for (const StopwatchCommandSpec &c : Commands)
        specs.append(c.spec);
    // Actions and specs are matched by index, both in table order.
    placeCommands(menu, actions, specs.constData(), specs.size());
}

void StopwatchActions::followSession()
{
    const bool running = m_session->isRunning();
    // Must be read before the next line: Start's enabled state still reflects the previous running
    // state. Stopped to running gives true == true, a change; a further call while running gives
    // false == true, none.
    const bool bindingChanged = start()->isEnabled() == running;
    start()->setEnabled(!running);
    stop()->setEnabled(running);
    lap()->setEnabled(running);
    reset()->setEnabled(!running && !m_session->isClear());
    setLapSelected(m_lapSelected);
    // Emitted last, so receivers find every action already updated.
    if (bindingChanged)
        emit bindingsChanged();
}

#include "ui/widgets/StopwatchHistory.h"

#include "stopwatch/StateSteps.h"
#include "stopwatch/StopwatchSession.h"

#include <QUndoStack>

namespace {

// One step: the state before it and the state it left. The command has run when the step is
// pushed, so its first redo does nothing.
class StateStep : public QUndoCommand
{
public:
    StateStep(StopwatchHistory *history, StopwatchHistory::Step step, StoredStopwatch before, StoredStopwatch after)
        : m_history(history)
        , m_step(step)
        , m_before(std::move(before))
        , m_after(std::move(after))
    {
        static const char *const Names[] = {"Delete Lap", "Reset", "Load from File"};
        setText(QString::fromLatin1(Names[int(step)]));
    }

    StopwatchHistory::Step step() const { return m_step; }
    const StoredStopwatch &before() const { return m_before; }
    const StoredStopwatch &after() const { return m_after; }
    // The laps this step alone holds: those before it (the laps after it are, until the next
    // change, the stopwatch's own or the next step's).
    qsizetype heldLaps() const { return m_before.laps.size(); }

    void undo() override { m_history->bringBack(m_step, m_before); }
    void redo() override
    {
        if (m_done) {
            m_done = false;
            return;
        }
        m_history->bringBack(m_step, m_after);
    }

private:
    StopwatchHistory *m_history;
    StopwatchHistory::Step m_step;
    StoredStopwatch m_before;
    StoredStopwatch m_after;
    bool m_done = true;
};

const StateStep *stepAt(const QUndoStack *stack, int index)
{
    return index >= 0 && index < stack->count() ? static_cast<const StateStep *>(stack->command(index)) : nullptr;
}

} // namespace

StopwatchHistory::StopwatchHistory(StopwatchSession *session, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_stack(new QUndoStack(this))
{
    setObjectName(QStringLiteral("stopwatchHistory"));
    m_stack->setUndoLimit(Limit);
    connect(session, &StopwatchSession::lapAdded, this, [this] {
        if (!m_replaying)
            m_stack->clear();
    });
    // A note written after a step would be lost by taking that step back (the steps hold whole
    // states): a note ends the history as a new lap does.
    connect(session, &StopwatchSession::lapNoteChanged, this, [this] {
        if (!m_replaying)
            m_stack->clear();
    });
    connect(session, &StopwatchSession::runningChanged, this, [this](bool running) {
        if (running && !m_replaying && holdsWholeStates())
            m_stack->clear();
    });
}

std::optional<StopwatchHistory::Step> StopwatchHistory::undoStep() const
{
    const StateStep *step = stepAt(m_stack, m_stack->index() - 1);
    return step ? std::optional(step->step()) : std::nullopt;
}

std::optional<StopwatchHistory::Step> StopwatchHistory::redoStep() const
{
    const StateStep *step = stepAt(m_stack, m_stack->index());
    return step ? std::optional(step->step()) : std::nullopt;
}

bool StopwatchHistory::holdsWholeStates() const
{
    for (int i = 0; i < m_stack->count(); ++i) {
        if (stepAt(m_stack, i)->step() != Step::DeleteLap)
            return true;
    }
    return false;
}

void StopwatchHistory::push(Step step, StoredStopwatch before, StoredStopwatch after)
{
    m_stack->push(new StateStep(this, step, std::move(before), std::move(after)));
    keepWithinHeldLaps();
}

void StopwatchHistory::keepWithinHeldLaps()
{
    // The newest steps that keep within the laps held; a new step has just cleared the redo part.
    int kept = 0;
    qsizetype held = 0;
    for (int i = m_stack->count() - 1; i >= 0; --i) {
        held += stepAt(m_stack, i)->heldLaps();
        if (held > MaxHeldLaps && kept > 0)
            break;
        ++kept;
    }
    if (kept == m_stack->count())
        return;
    // The stack drops only whole prefixes by clearing: the steps kept are taken in anew.
    struct Kept
    {
        Step step;
        StoredStopwatch before;
        StoredStopwatch after;
    };
    QList<Kept> steps;
    for (int i = m_stack->count() - kept; i < m_stack->count(); ++i) {
        const StateStep *s = stepAt(m_stack, i);
        steps.append({s->step(), s->before(), s->after()});
    }
    m_stack->clear();
    for (Kept &s : steps)
        m_stack->push(new StateStep(this, s.step, std::move(s.before), std::move(s.after)));
}

bool StopwatchHistory::deleteLap(qsizetype index)
{
    StoredStopwatch before = m_session->snapshot();
    if (!m_session->deleteLap(index))
        return false;
    push(Step::DeleteLap, std::move(before), m_session->snapshot());
    return true;
}

void StopwatchHistory::reset()
{
    StoredStopwatch before = m_session->snapshot();
    m_session->reset();
    if (before.isClear)
        return; // nothing was taken away
    const qsizetype laps = before.laps.size();
    push(Step::Reset, std::move(before), m_session->snapshot());
    if (laps > 0)
        emit resetTookLaps(laps);
}

void StopwatchHistory::applyLoadedResults(const LoadedResults &results, const QStringList &notes)
{
    StoredStopwatch before = m_session->snapshot();
    m_session->applyLoadedResults(results, notes);
    StoredStopwatch after = m_session->snapshot();
    if (before.isClear && after.isClear)
        return; // a clear stopwatch stayed clear
    push(Step::Load, std::move(before), std::move(after));
}

void StopwatchHistory::undo()
{
    m_stack->undo();
}

void StopwatchHistory::redo()
{
    m_stack->redo();
}

void StopwatchHistory::bringBack(Step step, const StoredStopwatch &state)
{
    if (step == Step::DeleteLap) {
        // Only the laps go back; the clock goes on as it is now.
        restore(lapsOnClockOf(state, m_session->snapshot()));
        return;
    }
    restore(state);
}

void StopwatchHistory::restore(const StoredStopwatch &state)
{
    m_replaying = true;
    if (state.isClear) {
        // Clear holds no times worth keeping: the stopwatch is reset as Reset does it.
        m_session->reset();
    } else {
        if (state.isStopped)
            m_session->stop();
        m_session->restoreFrom(state, restoreMomentOf(state, Clock::reading()));
        m_session->scheduleSave();
    }
    m_replaying = false;
}

#pragma once

#include "stopwatch/StatePersistence.h"

#include <QObject>

#include <optional>

class QUndoStack;
class StopwatchSession;
struct LoadedResults;

// The steps of one stopwatch that can be taken back and done again: deleting a lap, a Reset and a
// load of results. Each step keeps whole stored states of the stopwatch, so a lap comes back with
// everything it carries. Each stopwatch has its own history of at most Limit steps, and of no more
// steps than keep MaxHeldLaps laps together (the newest step is always kept): twenty deletions
// among 400,000 laps would otherwise hold 61 MB.
//
// What the history cannot replay ends it: a new Lap clears it (taking back an older deletion would
// drop the new lap), and so does a Start while it holds a Reset or a load (taking one back would
// throw the new run away). Stop keeps it: a deletion taken back after Stop or Start keeps the
// clock as it is. Every step taken back or done again schedules the save.
class StopwatchHistory : public QObject
{
    Q_OBJECT

public:
    enum class Step { DeleteLap, Reset, Load };
    static constexpr int Limit = 20;
    static constexpr qsizetype MaxHeldLaps = 2'000'000; // 16 MB of laps

    StopwatchHistory(StopwatchSession *session, QObject *parent);

    StopwatchSession *session() const { return m_session; }
    QUndoStack *stack() const { return m_stack; }
    // The step undo() would take back, and the one redo() would do again; none: nothing.
    std::optional<Step> undoStep() const;
    std::optional<Step> redoStep() const;

    // The commands, as the session runs them, kept as steps.
    bool deleteLap(qsizetype index);
    void reset();
    void applyLoadedResults(const LoadedResults &results, const QStringList &notes = {});

    void undo();
    void redo();

    // Brings the step's state back (used by the steps on the stack).
    void bringBack(Step step, const StoredStopwatch &state);

signals:
    // A Reset took laps away (count of them): the window offers to take it back.
    void resetTookLaps(qsizetype count);

private:
    void push(Step step, StoredStopwatch before, StoredStopwatch after);
    void keepWithinHeldLaps();
    bool holdsWholeStates() const;
    void restore(const StoredStopwatch &state);

    StopwatchSession *m_session;
    QUndoStack *m_stack;
    bool m_replaying = false;
};

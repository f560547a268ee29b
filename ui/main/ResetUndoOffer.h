#pragma once

#include <QObject>
#include <QPointer>

class MessageBar;
class QAction;
class QTimer;
class StopwatchHistory;

// After a Reset that took laps away, the message bar offers to take it back for a while
// (ShownMs): its Undo button (actUndoReset) undoes that Reset. The offer goes when its time is up,
// when the bar shows something else, or when the stopwatch's history moves on (the Reset is then
// no longer the step Undo would take back).
class ResetUndoOffer : public QObject
{
    Q_OBJECT

public:
    static constexpr int ShownMs = 10000;

    ResetUndoOffer(StopwatchHistory *history, MessageBar *bar, QObject *parent);

private:
    void offer(qsizetype laps);
    void withdraw();
    void takeUp();

    StopwatchHistory *m_history;
    QPointer<MessageBar> m_bar; // the window's; it may go first when the window closes
    QAction *m_undo;
    QTimer *m_timer;
    int m_index = -1; // the history's place right after the Reset offered; -1: no offer
};

#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class QMenuBar;
class QUndoGroup;
class QWidget;
class StopwatchActions;
class StopwatchHistory;

// The Edit menu (miEdit): Undo (actUndo, Ctrl+Z) and Redo (actRedo, Ctrl+Shift+Z and Ctrl+Y) of
// the selected stopwatch's history. Each item says what it would take back or do again ("Undo
// Delete Lap") and is disabled while there is nothing to.
class EditCommands : public QObject
{
    Q_OBJECT

public:
    explicit EditCommands(QWidget *window);

    // The Edit menu, in the bar before the menu before.
    QMenu *createMenu(QMenuBar *bar, QMenu *before);
    // The stopwatch whose history the items act on.
    void setStopwatch(StopwatchActions *stopwatch);
    QList<QAction *> all() const;
    void applyLanguage();

private:
    void showSteps();

    QWidget *m_window;
    QUndoGroup *m_group;
    QPointer<StopwatchHistory> m_history;
    QAction *m_undo;
    QAction *m_redo;
    QMenu *m_menu = nullptr;
};

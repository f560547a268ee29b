#pragma once

#include <QList>
#include <QObject>

#include <array>
#include <optional>

class QAction;
class QMenu;
class StopwatchHistory;
class StopwatchSession;

// The commands of one stopwatch.
enum class StopwatchCommand { Start, Stop, Lap, Reset, Edit, DeleteLap, EditNote };

// The commands of one stopwatch as actions bound to its session: they run the session's commands
// and follow its state. Each stopwatch shown has its own. Edit and Delete apply to the lap
// selected in the view showing the laps, which runs them when asked (lapCommandRequested). Each
// action carries its command's name as its object name ("actStart", ...).
class StopwatchActions : public QObject
{
    Q_OBJECT

public:
    StopwatchActions(StopwatchSession *session, QObject *parent);

    StopwatchSession *session() const { return m_session; }
    // The steps of this stopwatch that can be taken back: Reset runs through it.
    StopwatchHistory *history() const { return m_history; }
    QAction *action(StopwatchCommand command) const;
    QAction *start() const { return action(StopwatchCommand::Start); }
    QAction *stop() const { return action(StopwatchCommand::Stop); }
    QAction *lap() const { return action(StopwatchCommand::Lap); }
    QAction *reset() const { return action(StopwatchCommand::Reset); }
    QAction *edit() const { return action(StopwatchCommand::Edit); }
    QAction *deleteLap() const { return action(StopwatchCommand::DeleteLap); }
    QAction *editNote() const { return action(StopwatchCommand::EditNote); }
    QList<QAction *> all() const;

    // Runs a command as its key would: nothing when it does not apply now (false then).
    bool run(StopwatchCommand command);
    // The command by its object name ("actLap"); false when no command has that name.
    bool run(const QString &name);
    static std::optional<StopwatchCommand> commandNamed(const QString &name);

    // The actions the two large buttons stand for now: Start or Stop, and Lap or Reset.
    QAction *startOrStop() const;
    QAction *lapOrReset() const;

    // Whether a lap row is selected: Edit, Delete and Edit Note apply then.
    void setLapSelected(bool selected);

    // The captions from the language file; the menu's items in their places.
    void applyLanguage();
    void placeInMenu(QMenu *menu) const;

signals:
    // startOrStop() and lapOrReset() changed with the stopwatch's running state.
    void bindingsChanged();
    // Edit, Delete or Edit Note was chosen: the view showing the laps runs it on its selected lap.
    void lapCommandRequested(StopwatchCommand command);

private:
    void followSession();

    StopwatchSession *m_session;
    StopwatchHistory *m_history;
    bool m_lapSelected = false;
    std::array<QAction *, 7> m_actions{};
};

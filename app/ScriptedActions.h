#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QTimer;

// Runs the program's own commands from a script given in LAPSMITH_SCRIPT, so that tests and
// benchmarks can drive the real program where no keyboard reaches it (the offscreen platform).
// The script is a list of steps separated by ";", each "name[*count][/pause]": the action with
// that object name ("actStart", "actLap", ...) is triggered count times (1 by default), with
// pause milliseconds between two triggers (0 by default: one trigger per pass of the event loop,
// so painting and saving go on meanwhile). "wait/pause" only waits. Disabled actions are skipped
// and counted as run, as a key press would be. Only the commands that open no dialog can be named.
// When the last step has run, "script: done" and the number of triggers go to standard error.
class ScriptedActions : public QObject
{
    Q_OBJECT

public:
    struct Step
    {
        QString name;
        qint64 count = 1;
        int pauseMs = 0;
    };

    // The steps of a script, or an empty list with *error set when it does not parse.
    static QList<Step> parse(const QString &script, QString *error);

    // Starts running the script over actions; does nothing for an empty script.
    ScriptedActions(const QString &script, const QList<QAction *> &actions, QObject *parent);
    // The same over the actions that actions() gives at each step (they change as the window
    // shows another stopwatch).
    ScriptedActions(const QString &script, std::function<QList<QAction *>()> actions, QObject *parent);

private:
    void runNext();

    QList<Step> m_steps;
    std::function<QList<QAction *>()> m_actions;
    QTimer *m_timer = nullptr;
    qsizetype m_step = 0;
    qint64 m_doneInStep = 0;
    qint64 m_triggers = 0;
};

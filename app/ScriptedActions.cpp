/*
 * Checks a whole script before any of it runs, then plays it from a single-shot timer. Each
 * timeout performs at most one trigger and arms the timer again with that step's pause, so control
 * returns to the event loop in between. The position is held in m_step and m_doneInStep. A script
 * with an error leaves no timer behind, so none of its steps run.
 */
#include "app/ScriptedActions.h"

#include <QAction>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>

namespace {

// The commands a script may run: none of them opens a dialog or a web page.
bool isScriptable(const QString &name)
{
    static const QStringList names = {
        QStringLiteral("actStart"), QStringLiteral("actStop"),  QStringLiteral("actLap"),
        QStringLiteral("actReset"), QStringLiteral("actCopy"),
        QStringLiteral("actFullscreen"), QStringLiteral("actExit"), QStringLiteral("wait"),
        QStringLiteral("actAutostart"), // writes or removes the run-at-log-in entry, no dialog
        QStringLiteral("actNewStopwatch"),
    };
    // actSelectStopwatch1 .. actSelectStopwatch9: Ctrl+1 .. Ctrl+9
    static const QRegularExpression select(QStringLiteral("^actSelectStopwatch[1-9]$"));
    // Options > Time Format, no dialog
    static const QRegularExpression timeFormat(QStringLiteral("^miTimeFormat(Hundredths|Tenths|Seconds|Milliseconds)$"));
    return names.contains(name) || select.match(name).hasMatch() || timeFormat.match(name).hasMatch();
}

} // namespace

// The pause is cut off first, then the count. "actLap*3/50" gives pause 50, leaves "actLap*3", and
// ends as count 3 and name "actLap". In the reverse order, "actLap/50*3", the text "50*3" is no
// number and the script is refused.
QList<ScriptedActions::Step> ScriptedActions::parse(const QString &script, QString *error)
{
    QList<Step> steps;
    const QStringList parts = script.split(u';', Qt::SkipEmptyParts);
    for (const QString &rawPart : parts) {
        const QString part = rawPart.trimmed();
        // Parts of spaces alone are passed over, so a script such as " ; " gives an empty list
        // with no error text.
        if (part.isEmpty())
            continue;
        Step step;
        QString rest = part;
        const qsizetype slash = rest.indexOf(u'/');
        bool ok = true;
        if (slash >= 0) {
            // An empty number fails the conversion as well, so "wait/" is an error and not a pause
            // of 0.
            step.pauseMs = rest.mid(slash + 1).toInt(&ok);
            if (!ok || step.pauseMs < 0) {
                *error = QStringLiteral("bad pause in step \"%1\"").arg(part);
                return {};
            }
            rest.truncate(slash);
        }
        const qsizetype star = rest.indexOf(u'*');
        if (star >= 0) {
            step.count = rest.mid(star + 1).toLongLong(&ok);
            // A count of 0 is accepted; such a step is passed over when the script runs.
            if (!ok || step.count < 0) {
                *error = QStringLiteral("bad count in step \"%1\"").arg(part);
                return {};
            }
            rest.truncate(star);
        }
        step.name = rest.trimmed();
        if (!isScriptable(step.name)) {
            *error = QStringLiteral("no command \"%1\" can be run from a script").arg(step.name);
            return {};
        }
        steps.append(step);
    }
    return steps;
}

// The list is copied into the callback, so this form sees the same actions at each step, and they
// must live as long as the script runs.
ScriptedActions::ScriptedActions(const QString &script, const QList<QAction *> &actions, QObject *parent)
    : ScriptedActions(script, std::function<QList<QAction *>()>([actions] { return actions; }), parent)
{
}

ScriptedActions::ScriptedActions(const QString &script, std::function<QList<QAction *>()> actions, QObject *parent)
    : QObject(parent), m_actions(std::move(actions))
{
    if (script.trimmed().isEmpty())
        return;
    QString error;
    m_steps = parse(script, &error);
    if (m_steps.isEmpty()) {
        std::fprintf(stderr, "script: %s\n", qPrintable(error.isEmpty() ? QStringLiteral("no steps") : error));
        return;
    }
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &ScriptedActions::runNext);
    // Even with no delay, the first step waits for the event loop, so nothing is triggered inside
    // the constructor.
    m_timer->start(0);
}

void ScriptedActions::runNext()
{
    // A loop and not a single test, because several steps with count 0 may follow one another.
    while (m_step < m_steps.size() && m_doneInStep >= m_steps.at(m_step).count) {
        ++m_step;
        m_doneInStep = 0;
    }
    if (m_step >= m_steps.size()) {
        std::fprintf(stderr, "script: done, %lld triggers\n", static_cast<long long>(m_triggers));
        std::fflush(stderr);
        return;
    }
    const Step &step = m_steps.at(m_step);
    // Counted before the search, so a name that matches no current action still uses up its turns
    // and cannot hold up the script.
    ++m_doneInStep;
    if (step.name != u"wait") {
        for (QAction *action : m_actions()) {
            if (action->objectName() == step.name) {
                // Disabled actions count here, but a name with no matching action does not.
                ++m_triggers;
                if (action->isEnabled())
                    action->trigger();
                break;
            }
        }
    }
    // The pause begins after the trigger has returned and also follows a step's last one, so
    // "wait/500" holds back the next step by 500 ms.
    m_timer->start(step.pauseMs);
}

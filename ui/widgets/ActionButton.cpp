/*
 * Ties a push button to an action in both directions: a click triggers the action if it is
 * enabled, and the action's change signal copies caption, hint and availability back.
 */
#include "ui/widgets/ActionButton.h"

#include <QAction>

ActionButton::ActionButton(QWidget *parent)
    : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_action && m_action->isEnabled())
            m_action->trigger();
    });
}

void ActionButton::setAction(QAction *action)
{
    if (m_action == action)
        return;
    // Otherwise the previous action's changes would go on calling syncFromAction().
    disconnect(m_changed);
    m_action = action;
    if (m_action)
        m_changed = connect(m_action, &QAction::changed, this, &ActionButton::syncFromAction);
    syncFromAction();
}

void ActionButton::syncFromAction()
{
    if (!m_action)
        return;
    setText(m_action->text());
    // The button's hint is its action's ("Add Lap", "Reset Results"), rebound with it.
    setToolTip(m_action->toolTip());
    setEnabled(m_action->isEnabled());
}

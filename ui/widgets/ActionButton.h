#pragma once

#include <QPointer>
#include <QPushButton>

class QAction;

// A push button bound to an action: it shows the action's caption, hint and availability and runs
// the action when pressed. It can be rebound to another action at any time.
class ActionButton : public QPushButton
{
    Q_OBJECT

public:
    explicit ActionButton(QWidget *parent = nullptr);

    QAction *action() const { return m_action; }
    void setAction(QAction *action);

private:
    void syncFromAction();

    QPointer<QAction> m_action;
    QMetaObject::Connection m_changed;
};

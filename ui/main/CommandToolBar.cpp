/*
 * Builds a fixed tool bar from a list of commands and drops button captions as the space shrinks.
 * The constructor makes one button for each action and sets the last captioned one apart, so that
 * its caption can go before the others. measure() lays the bar out at a great width to find two
 * thresholds, and fitWidth() compares a width with them. Call measure() again after anything that
 * changes the buttons' sizes, since fitWidth() uses the stored thresholds.
 */
#include "ui/main/CommandToolBar.h"

#include <QAction>
#include <QLayout>
#include <QToolButton>

using namespace Qt::StringLiterals;

CommandToolBar::CommandToolBar(const QList<std::pair<QAction *, bool>> &buttons, QWidget *parent)
    : QToolBar(u"tbrMain"_s, parent)
{
    setObjectName(u"tbrMain"_s);
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(16, 16));
    // This action would let a context menu hide the bar; disabled, it cannot.
    toggleViewAction()->setEnabled(false);
    // The buttons are named after their commands: actCopy's is tbCopy.
    for (const auto &[action, captioned] : buttons) {
        if (!action) {
            addSeparator();
            continue;
        }
        auto *button = new QToolButton(this);
        button->setDefaultAction(action);
        button->setAutoRaise(true);
        button->setToolButtonStyle(captioned ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
        addWidget(button);
        // mid(3) drops the three letters "act", so an action must have its object name before it
        // comes here.
        button->setObjectName(u"tb"_s + action->objectName().mid(3));
        if (captioned)
            m_captioned.append(button);
    }
    // takeLast() also removes the button from m_captioned, so the two thresholds never act on the
    // same button.
    m_last = m_captioned.isEmpty() ? nullptr : m_captioned.takeLast();
}

void CommandToolBar::measure()
{
    if (!m_last)
        return;
    for (QToolButton *button : std::as_const(m_captioned))
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_last->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QLayout *bar = layout();
    const QRect saved = bar->geometry();
    // The captions must be on and the bar wide enough here, or the last button's position would be
    // that of a squeezed layout.
    bar->setGeometry(QRect(0, 0, 10000, qMax(height(), sizeHint().height())));
    const QRect last = m_last->geometry();
    // With the last button at x 353 and 107 wide, the thresholds are 462 and 382: at 461 it loses
    // its caption, at 381 the others do too.
    m_wideThreshold = last.x() + last.width() + 2;
    m_narrowThreshold = last.x() + 29;
    bar->setGeometry(saved);
}

void CommandToolBar::fitWidth(int width)
{
    if (!m_last)
        return;
    m_last->setToolButtonStyle(width < m_wideThreshold ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    const Qt::ToolButtonStyle style = width < m_narrowThreshold ? Qt::ToolButtonIconOnly
                                                                : Qt::ToolButtonTextBesideIcon;
    for (QToolButton *button : std::as_const(m_captioned))
        button->setToolButtonStyle(style);
}

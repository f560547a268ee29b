/*
 * Shows an Undo button in the message bar after a Reset that removed laps. offer() notes the
 * position of the undo stack and starts a timer; the timeout, a move of the stack or the button
 * ends the offer through withdraw(), and the button then undoes the Reset if it is still the
 * latest step.
 */
#include "ui/main/ResetUndoOffer.h"

#include "i18n/OrvantaForms.h"
#include "i18n/OrvantaLanguages.h"
#include "ui/main/MessageBar.h"
#include "ui/widgets/StopwatchHistory.h"

#include <QAction>
#include <QLocale>
#include <QTimer>
#include <QUndoStack>

using namespace Qt::StringLiterals;

ResetUndoOffer::ResetUndoOffer(StopwatchHistory *history, MessageBar *bar, QObject *parent)
    : QObject(parent)
    , m_history(history)
    , m_bar(bar)
    , m_undo(new QAction(this))
    , m_timer(new QTimer(this))
{
    m_undo->setObjectName(u"actUndoReset"_s);
    m_timer->setObjectName(u"tmrUndoOffer"_s);
    m_timer->setSingleShot(true);
    m_timer->setInterval(ShownMs);
    connect(m_timer, &QTimer::timeout, this, &ResetUndoOffer::withdraw);
    connect(m_undo, &QAction::triggered, this, &ResetUndoOffer::takeUp);
    connect(history, &StopwatchHistory::resetTookLaps, this, &ResetUndoOffer::offer);
    // Any step after the Reset (a load, a Start that clears the history, an undo) ends the offer.
    connect(history->stack(), &QUndoStack::indexChanged, this, [this] {
        if (m_index >= 0)
            withdraw();
    });
}

void ResetUndoOffer::offer(qsizetype laps)
{
    if (!m_bar)
        return;
    const LanguageCatalog *languages = languagesOf(m_bar);
    // Marks the offer as open and is compared again in takeUp().
    m_index = m_history->stack()->index();
    m_undo->setText(catalogText(languages, 316, u"Undo"_s));
    const QString text = OrvantaLang::formatText(catalogText(languages, 319, u"Laps removed by Reset: %1"_s),
                                                 {QLocale().toString(qlonglong(laps))});
    m_bar->showMessage(text, MessageBar::Topic::Offer, m_undo);
    // Restarts a running timer, so a second Reset gets the full time.
    m_timer->start();
}

void ResetUndoOffer::withdraw()
{
    m_timer->stop();
    m_index = -1;
    // The bar may show another message by now; it is cleared only while it still carries this
    // button.
    if (m_bar && m_bar->action() == m_undo)
        m_bar->clearMessage(MessageBar::Topic::Offer);
}

void ResetUndoOffer::takeUp()
{
    // Only the Reset offered is taken back, never a step that came after it.
    const bool current = m_index >= 0 && m_history->stack()->index() == m_index
                         && m_history->undoStep() == StopwatchHistory::Step::Reset;
    // Comes after the check, which needs m_index, and before the undo, whose index change would
    // otherwise withdraw the offer a second time.
    withdraw();
    if (current)
        m_history->undo();
}

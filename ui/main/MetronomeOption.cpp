/*
 * Ties a checkable menu item to the metronome and to a stored option. Each new second of the
 * selected stopwatch ticks while the item is checked; toggled() stores a change, and restore()
 * sets the check mark from the store.
 */
#include "ui/main/MetronomeOption.h"

#include "settings/AppIniClass.h"
#include "stopwatch/StopwatchSession.h"
#include "ui/main/Metronome.h"
#include "ui/main/StopwatchDeck.h"

#include <QAction>

using namespace Qt::StringLiterals;

MetronomeOption::MetronomeOption(QAction *item, StopwatchDeck *deck, AppIni *store,
                                 std::function<void(bool)> reportWrite, QObject *parent)
    : QObject(parent)
    , m_item(item)
    , m_deck(deck)
    , m_store(store)
    , m_reportWrite(std::move(reportWrite))
    , m_metronome(new Metronome(parent))
{
    // The check mark is read at each second, so switching off needs no disconnecting.
    connect(deck, &StopwatchDeck::secondChanged, this, [this] {
        if (m_item->isChecked())
            m_metronome->tick();
    });
}

void MetronomeOption::toggled()
{
    // The second in progress does not tick.
    const bool on = m_item->isChecked();
    if (StopwatchSession *session = m_deck->selectedSession())
        session->skipCurrentSecond();
    if (on)
        m_metronome->prepare();
    // Without a store or a callback the switch still works but is not stored.
    if (m_store && m_reportWrite)
        m_reportWrite(m_store->writeBool(u"MetronomeOn"_s, on));
}

void MetronomeOption::restore()
{
    if (!m_store)
        return;
    m_item->setChecked(m_store->readBool(u"MetronomeOn"_s, false));
    // Opens the sound here, ahead of the first tick, as toggled() does.
    if (m_item->isChecked())
        m_metronome->prepare();
}

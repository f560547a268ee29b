/*
 * Turns signals of one stopwatch session and write outcomes of the settings store into messages in
 * the bar. Save failures and the lap limit use separate topics, so clearing one leaves the other
 * alone. Outcomes from the store's writer arrive on its thread and pass through a relay before the
 * bar is touched.
 */
#include "ui/main/SessionNotices.h"

#include "common/LapLimit.h"
#include "common/ThreadRelay.h"
#include "i18n/OrvantaForms.h"
#include "i18n/OrvantaLanguages.h"
#include "settings/AppIniClass.h"
#include "stopwatch/StopwatchSession.h"
#include "ui/main/MessageBar.h"

#include <QLocale>

SessionNotices::SessionNotices(StopwatchSession *session, MessageBar *bar, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_bar(bar)
{
    // A reset that still leaves the stopwatch at the limit keeps the notice, because it still
    // applies.
    connect(session, &StopwatchSession::lapsReset, this, [this] {
        if (m_session->laps().size() < kMaxLaps)
            m_bar->clearMessage(MessageBar::Topic::Notice);
    });
    // A failed save is shown in the bar, once per save, and the next save that succeeds removes
    // it; the stopwatch keeps every command in memory meanwhile.
    connect(session, &StopwatchSession::saveFailed, this, &SessionNotices::showSaveFailure);
    connect(session, &StopwatchSession::stateSaved, this,
            [this] { m_bar->clearMessage(MessageBar::Topic::SaveFailure); });
    connect(session, &StopwatchSession::lapLimitReached, this, &SessionNotices::showLapLimit);
}

// Defined here, where ThreadRelay is complete for the unique_ptr.
SessionNotices::~SessionNotices() = default;

void SessionNotices::reportOptionWrite(AppIni *store, bool written)
{
    if (!store)
        return;
    // The store writes the whole file: an option written means every earlier value is on disk too.
    if (!written)
        showSaveFailure(store->errorString());
    else if (!store->writesInBackground())
        m_bar->clearMessage(MessageBar::Topic::SaveFailure);
}

// The relay is created first because the handler holds its sender. Calling this again replaces the
// relay and the handler.
void SessionNotices::watchStore(AppIni *store)
{
    if (!store)
        return;
    m_storeOutcomes = std::make_unique<ThreadRelay>(this);
    store->setOutcomeHandler([post = m_storeOutcomes->sender(), this](bool written, const QString &error, bool report) {
        // A failure not meant for reporting is dropped, while a success always goes on, since it
        // may have to clear an earlier message.
        if (!written && !report)
            return;
        // The values are captured by copy: the posted function runs later, when the handler's
        // reference to the error may be gone.
        post([this, written, error] {
            if (written)
                m_bar->clearMessage(MessageBar::Topic::SaveFailure);
            else
                showSaveFailure(error);
        });
    });
}

void SessionNotices::showSaveFailure(const QString &error)
{
    m_bar->showMessage(error, MessageBar::Topic::SaveFailure);
}

// The notice stays until a reset brings the laps below kMaxLaps.
void SessionNotices::showLapLimit()
{
    const QString text = QStringLiteral("The stopwatch holds %1 laps, the most it keeps: no further lap is "
                                        "taken. The laps taken are kept.");
    m_bar->showMessage(OrvantaLang::formatText(catalogText(languagesOf(parent()), 200, text),
                                               {QLocale().toString(qlonglong(kMaxLaps))}),
                       MessageBar::Topic::Notice);
}

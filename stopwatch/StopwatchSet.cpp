/*
 * Keeps an ordered list of stopwatch sessions that share one refresh thread and one delayed save.
 * Edits to the list end in changed(), which restarts a one-second timer; its timeout, like the
 * save handler given to a session, leads to saveState(), which hands one snapshot of the whole set
 * to the saver. Outcomes come back through the first session, which stays at index 0 until the set
 * is destroyed. restoreState() and saveState() touch storage only once a store is set and the set
 * owns the state. shutdown() stops the sessions and the refresh before the last save.
 */
#include "stopwatch/StopwatchSet.h"

#include "settings/AppIniClass.h"
#include "stopwatch/StateSaver.h"
#include "stopwatch/StopwatchSession.h"
#include "stopwatch/TimerThread.h"

#include <QTimer>

#include <algorithm>

StopwatchSet::StopwatchSet(QObject *parent)
    : QObject(parent)
    , m_refresh(std::make_unique<TimerThread>())
    , m_namePattern(QStringLiteral("Stopwatch %1"))
{
    m_saveTimer = new QTimer(this);
    m_saveTimer->setObjectName(QStringLiteral("tmrSetSave"));
    m_saveTimer->setInterval(1000);
    // Single shot and restarted by changed(): a burst of edits gives one save, a second after the
    // last of them.
    m_saveTimer->setSingleShot(true);
    connect(m_saveTimer, &QTimer::timeout, this, [this] { saveState(true); });

    // Number 1 with no name gives "Stopwatch 1". The session has to exist before the saver, whose
    // outcome callback captures its pointer.
    StopwatchSession *first = addEntry(1, QString());
    // The outcome of every save is told by the first session, whose relay brings it from the
    // writer's thread; the set tells it on.
    connect(first, &StopwatchSession::stateSaved, this, &StopwatchSet::stateSaved);
    connect(first, &StopwatchSession::saveFailed, this, &StopwatchSet::saveFailed);
    m_saver = std::make_unique<StateSetSaver>(
        [this](const StoredStopwatchSet &state, QString *error) {
            // A store set to null between submit and write counts as a successful write of
            // nothing.
            if (!m_store)
                return true;
            return writeStoredStopwatchSet(*m_store, state, error);
        },
        [first](bool written, const QString &error, bool reportFailure) {
            first->postSaveOutcome(written, error, reportFailure);
        });
}

StopwatchSet::~StopwatchSet()
{
    // Does nothing when shutdown() was already called, so the state is not saved a second time.
    shutdown();
    m_saver.reset(); // before the first session, which tells its outcomes
    m_entries.clear();
}

void StopwatchSet::setOwnsState(bool owns)
{
    // While false, restoreState() and saveState() leave the store alone, even when one is set.
    m_ownsState = owns;
}

StopwatchSession *StopwatchSet::session(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return m_entries[std::size_t(index)].session.get();
}

int StopwatchSet::indexOf(const StopwatchSession *session) const
{
    for (int i = 0; i < count(); ++i) {
        if (m_entries[std::size_t(i)].session.get() == session)
            return i;
    }
    return -1;
}

QString StopwatchSet::name(int index) const
{
    if (index < 0 || index >= count())
        return QString();
    return m_entries[std::size_t(index)].name;
}

int StopwatchSet::number(int index) const
{
    if (index < 0 || index >= count())
        return 0;
    return m_entries[std::size_t(index)].number;
}

bool StopwatchSet::nameTaken(const QString &name, int except) const
{
    for (int i = 0; i < count(); ++i) {
        // An except of -1 matches no index, so every entry is compared. rename() passes the
        // entry's own index, which allows a change of letter case only.
        if (i != except && m_entries[std::size_t(i)].name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString StopwatchSet::freeDefaultName() const
{
    // Names are reused although section numbers are not: with 1, 2 and 3 made and 2 removed, the
    // next stopwatch is named "Stopwatch 2" but gets number 4.
    for (int n = 2;; ++n) {
        const QString name = defaultName(n);
        if (!nameTaken(name, -1))
            return name;
    }
}

int StopwatchSet::freeNumber() const
{
    // Numbers are not given again in a run, so a section dropped at the next save is never one
    // that a new stopwatch writes; past the highest, the lowest free one.
    if (m_highestNumber < kMaxStopwatchNumber)
        return m_highestNumber + 1;
    // Numbers removed in this run are passed over like those in use: with 2 in use and 3 removed,
    // the search goes on at 4.
    for (int n = 2;; ++n) {
        const bool used = m_removed.contains(n)
                          || std::any_of(m_entries.cbegin(), m_entries.cend(),
                                         [n](const Entry &e) { return e.number == n; });
        if (!used)
            return n;
    }
}

StopwatchSession *StopwatchSet::addEntry(int number, const QString &name)
{
    Entry entry;
    entry.session = std::make_unique<StopwatchSession>(m_refresh.get());
    entry.number = number;
    const QString cleaned = cleanStopwatchName(name);
    // The first entry is made while the list is empty, so its name cannot clash. For the others a
    // clash is settled by a default name instead of a refusal, so a stored stopwatch is still
    // restored.
    if (number == 1)
        entry.name = cleaned.isEmpty() ? defaultName(1) : cleaned;
    else
        entry.name = cleaned.isEmpty() || nameTaken(cleaned, -1) ? freeDefaultName() : cleaned;
    entry.session->setTimeFormat(m_timeFormat);
    entry.session->setFramePause(m_framePause);
    // A save asked for by one session writes the whole set, and its wait covers the one shared
    // saver.
    entry.session->setSaveHandler([this](bool reportFailure) { saveState(reportFailure); },
                                  [this] { waitForSaves(); });
    // Restored numbers may come in any order: 5 followed by 3 keeps 5 as the highest.
    m_highestNumber = std::max(m_highestNumber, number);
    StopwatchSession *session = entry.session.get();
    m_entries.push_back(std::move(entry));
    return session;
}

void StopwatchSet::setTimeFormat(TimeFormat format)
{
    m_timeFormat = format;
    for (const Entry &entry : m_entries)
        entry.session->setTimeFormat(format);
}

void StopwatchSet::setFramePause(int msecs)
{
    m_framePause = msecs;
    for (const Entry &entry : m_entries)
        entry.session->setFramePause(msecs);
}

bool StopwatchSet::select(int index)
{
    if (index < 0 || index >= count())
        return false;
    if (index != m_selected) {
        m_selected = index;
        emit selectionChanged(index);
        changed();
    }
    return true;
}

StopwatchSession *StopwatchSet::add(const QString &name)
{
    if (count() >= kMaxStopwatches || m_shutDown)
        return nullptr;
    StopwatchSession *session = addEntry(freeNumber(), name);
    emit stopwatchAdded(count() - 1);
    changed();
    return session;
}

bool StopwatchSet::remove(int index)
{
    // Index 0 is refused as well: snapshot() reads the front entry, and the saver reports through
    // its session.
    if (index <= 0 || index >= count() || m_shutDown)
        return false;
    auto it = m_entries.begin() + index;
    // The session is moved out before the erase, so it stays alive while the slots of
    // stopwatchRemoved already see the shortened list.
    std::unique_ptr<StopwatchSession> session = std::move(it->session);
    m_removed.append(it->number);
    m_entries.erase(it);
    session->setSaveHandler({});
    session->shutdown(); // no refresh of it from now on; it keeps no state of its own
    const int selectedBefore = m_selected;
    // With index 2 selected, removing index 1 leaves the same stopwatch selected, now at 1.
    // Removing the selected entry itself selects the one before it.
    if (m_selected >= index)
        m_selected = std::max(0, m_selected - 1);
    emit stopwatchRemoved(index);
    if (m_selected != selectedBefore || selectedBefore == index)
        emit selectionChanged(m_selected);
    // Deletion waits for the event loop, since slots or a running update may still hold the
    // pointer.
    session.release()->deleteLater();
    changed();
    return true;
}

bool StopwatchSet::rename(int index, const QString &name)
{
    const QString cleaned = cleanStopwatchName(name);
    if (index < 0 || index >= count() || cleaned.isEmpty() || nameTaken(cleaned, index))
        return false;
    Entry &entry = m_entries[std::size_t(index)];
    // Giving the same name again succeeds without a signal or a save.
    if (entry.name == cleaned)
        return true;
    entry.name = cleaned;
    emit stopwatchRenamed(index, cleaned);
    changed();
    return true;
}

void StopwatchSet::changed()
{
    if (!m_shutDown)
        m_saveTimer->start();
}

StoredStopwatchSet StopwatchSet::snapshot() const
{
    StoredStopwatchSet set;
    const Entry &first = m_entries.front();
    set.first = first.session->snapshot();
    // A default first name is left out of the snapshot, so after a restore it follows the name
    // pattern then in use.
    if (first.name != defaultName(1))
        set.firstName = first.name;
    for (std::size_t i = 1; i < m_entries.size(); ++i) {
        const Entry &entry = m_entries[i];
        set.extras.append({entry.number, entry.name, entry.session->snapshot()});
    }
    // The selection is kept as a section number, not an index, because positions can differ after
    // a restore.
    set.selected = m_entries[std::size_t(m_selected)].number;
    set.removed = m_removed;
    return set;
}

void StopwatchSet::restoreState()
{
    if (!m_ownsState || !m_store)
        return;
    StopwatchSession *first = m_entries.front().session.get();
    // One clock reading serves every session, so stopwatches resumed together are measured against
    // the same moment.
    const DateTime now = first->currentTime();
    const StoredStopwatchSet stored = readStoredStopwatchSet(*m_store, now);
    first->restoreFrom(stored.first, now);
    if (!stored.firstName.isEmpty() && !nameTaken(stored.firstName, 0)) {
        m_entries.front().name = stored.firstName;
        emit stopwatchRenamed(0, stored.firstName);
    }
    for (const StoredExtraStopwatch &extra : stored.extras) {
        if (count() >= kMaxStopwatches)
            break;
        StopwatchSession *session = addEntry(extra.number, extra.name);
        // Told before the state is restored, so a listener can attach to the session and follow
        // the restore.
        emit stopwatchAdded(count() - 1);
        session->restoreFrom(extra.state, now);
        // When no stored number matches, the first stopwatch stays selected.
        if (extra.number == stored.selected)
            select(count() - 1);
    }
}

void StopwatchSet::saveState(bool reportFailure)
{
    // A save asked for directly also covers the delayed one, so its timer is stopped.
    m_saveTimer->stop();
    for (const Entry &entry : m_entries) {
        // One write holds every change: the session timers have nothing left to do.
        if (entry.session) {
            entry.session->saveTimer()->stop();
            entry.session->saveDeadlineTimer()->stop();
        }
    }
    if (!m_ownsState || !m_store)
        return;
    // The numbers of removed stopwatches stay in every snapshot: a snapshot dropped for a newer
    // one before it was written must not take a removal with it (dropping no section is free).
    m_saver->submit(snapshot(), reportFailure);
}

void StopwatchSet::waitForSaves()
{
    // The saver is absent while the constructor makes the first session and after the destructor
    // has reset it.
    if (m_saver)
        m_saver->waitUntilIdle();
}

int StopwatchSet::writtenSaves() const
{
    return m_saver ? m_saver->writtenCount() : 0;
}

void StopwatchSet::shutdown()
{
    if (m_shutDown)
        return;
    // Set first, so changed() starts no timer from here on. The last save calls saveState()
    // directly and is not held back.
    m_shutDown = true;
    m_saveTimer->stop();
    for (Entry &entry : m_entries) {
        entry.session->setTimeFormat(m_timeFormat);
    entry.session->setFramePause(m_framePause);
    entry.session->setSaveHandler({});
        entry.session->shutdown(); // the refresh ends before anything it updates goes away
    }
    m_refresh->requestStop();
    saveState(false);
    // The write has to end here, as the store need not outlive the set's saves.
    waitForSaves();
}

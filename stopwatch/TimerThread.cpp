#include "stopwatch/TimerThread.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

TimerThread::TimerThread()
    : m_timer(std::make_unique<QTimer>())
{
    m_timer->setObjectName(QStringLiteral("tmrRefresh"));
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] { refresh(); });
}

TimerThread::TimerThread(std::atomic<DateTime> &currentTime, std::atomic<int> &refreshInterval,
                           std::function<void()> update)
    : TimerThread()
{
    addClient(currentTime, refreshInterval, std::move(update));
}

TimerThread::~TimerThread()
{
    requestStop();
}

const TimerThread::Client *TimerThread::findClient(int client) const
{
    const auto it = m_clients.find(client);
    return it == m_clients.end() ? nullptr : it->second.get();
}

void TimerThread::refresh()
{
    if (m_refreshing || m_stopRequested)
        return;
    m_refreshing = true;
    // One clock reading for every client due now. Each value is read before the clock, so a
    // newer value stored meanwhile (the clock reading of a lap) is never taken back by an older
    // sample.
    const Steady::time_point now = Steady::now();
    std::vector<std::shared_ptr<Client>> due;
    std::vector<DateTime> seen;
    bool anyDue = false;
    for (const auto &entry : m_clients) {
        const Client &client = *entry.second;
        if (client.running && client.nextSample <= now)
            anyDue = true;
    }
    // With a sample to take anyway, a client due within a tenth of its pause joins it.
    for (const auto &entry : m_clients) {
        const std::shared_ptr<Client> &client = entry.second;
        if (!anyDue || !client->running
            || client->nextSample > now + std::chrono::milliseconds(client->refreshInterval->load()) / 10)
            continue;
        due.push_back(client);
        seen.push_back(client->currentTime->load());
    }
    if (!due.empty()) {
        const DateTime sample = Clock::reading();
        ++m_sampleCount;
        for (std::size_t i = 0; i < due.size(); ++i) {
            Client &client = *due[i];
            client.currentTime->compare_exchange_strong(seen[i], sample);
            client.lastPause = client.pause ? client.pause() : client.refreshInterval->load();
            client.nextSample = now + std::chrono::milliseconds(client.lastPause);
        }
        // The timer is set before the updates run, so that the pause counts from the sample.
        m_changed = false;
        schedule();
        for (std::size_t i = 0; i < due.size(); ++i) {
            // A client paused or removed by an earlier update of this round gets none.
            Client &client = *due[i];
            if (!client.running || m_stopRequested)
                continue;
            if (client.update)
                client.update();
            ++client.updates;
        }
        ++m_updateCount;
        if (m_roundEnd && !m_stopRequested)
            m_roundEnd();
        // An update that ran past the next sample gives the thread a whole pause to itself.
        const Steady::time_point after = Steady::now();
        for (const auto &client : due) {
            if (after > client->nextSample) {
                const int pause = client->pause ? client->lastPause : client->refreshInterval->load();
                client->nextSample = after + std::chrono::milliseconds(pause);
                m_changed = true;
            }
        }
    } else {
        m_changed = true;
    }
    m_refreshing = false;
    if (m_changed)
        schedule();
}

void TimerThread::schedule()
{
    if (m_stopRequested) {
        m_timer->stop();
        return;
    }
    // A client falling due less than a shorter pause before a client of that shorter pause waits
    // for it: both are sampled in one wake-up, and the slower one never waits a whole pause more.
    Steady::time_point next = Steady::time_point::max();
    for (const auto &entry : m_clients) {
        const Client &client = *entry.second;
        if (!client.running)
            continue;
        Steady::time_point wake = client.nextSample;
        const auto pause = std::chrono::milliseconds(client.refreshInterval->load());
        for (const auto &other : m_clients) {
            const Client &faster = *other.second;
            const auto fasterPause = std::chrono::milliseconds(faster.refreshInterval->load());
            if (faster.running && fasterPause < pause && faster.nextSample >= client.nextSample
                && faster.nextSample - client.nextSample < fasterPause)
                wake = std::max(wake, faster.nextSample);
        }
        next = std::min(next, wake);
    }
    if (next == Steady::time_point::max()) {
        m_timer->stop();
        return;
    }
    // Whole milliseconds, rounded up: the timer never fires before the client is due.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - Steady::now());
    m_timer->start(int(std::clamp<std::chrono::milliseconds::rep>(wait.count(), 0, 24 * 3600 * 1000)));
}

int TimerThread::addClient(std::atomic<DateTime> &currentTime, std::atomic<int> &refreshInterval,
                           std::function<void()> update)
{
    auto client = std::make_shared<Client>();
    client->currentTime = &currentTime;
    client->refreshInterval = &refreshInterval;
    client->update = std::move(update);
    const int id = m_nextClient++;
    m_clients.emplace(id, std::move(client));
    if (m_soleClient < 0)
        m_soleClient = id;
    return id;
}

void TimerThread::setClientPause(int client, std::function<int()> pause)
{
    const auto it = m_clients.find(client);
    if (it != m_clients.end())
        it->second->pause = std::move(pause);
}

int TimerThread::clientPauseMSecs(int client) const
{
    const Client *found = findClient(client);
    return found ? found->lastPause : 0;
}

void TimerThread::removeClient(int client)
{
    pauseClient(client);
    m_clients.erase(client);
    if (m_soleClient == client)
        m_soleClient = -1;
}

void TimerThread::resumeClient(int client)
{
    const auto it = m_clients.find(client);
    if (it == m_clients.end() || it->second->running || m_stopRequested)
        return;
    it->second->running = true;
    it->second->hasRun = true;
    it->second->nextSample = Steady::time_point(); // long past: due at once
    if (m_refreshing)
        m_changed = true;
    else
        schedule();
}

void TimerThread::pauseClient(int client)
{
    const auto it = m_clients.find(client);
    if (it == m_clients.end())
        return;
    // Every sample was shown by the update that ran with it: the display keeps the last one.
    it->second->running = false;
    if (m_refreshing)
        m_changed = true;
    else
        schedule();
}

bool TimerThread::isClientPaused(int client) const
{
    const Client *found = findClient(client);
    return !found || !found->running;
}

bool TimerThread::clientHasRun(int client) const
{
    const Client *found = findClient(client);
    return found && found->hasRun;
}

quint64 TimerThread::clientUpdateCount(int client) const
{
    const Client *found = findClient(client);
    return found ? found->updates : 0;
}

void TimerThread::resume()
{
    resumeClient(m_soleClient);
}

void TimerThread::pause()
{
    pauseClient(m_soleClient);
}

bool TimerThread::hasRun() const
{
    return std::any_of(m_clients.begin(), m_clients.end(),
                       [](const auto &entry) { return entry.second->hasRun; });
}

bool TimerThread::isPaused() const
{
    return std::none_of(m_clients.begin(), m_clients.end(),
                        [](const auto &entry) { return entry.second->running; });
}

void TimerThread::requestStop()
{
    m_stopRequested = true;
    m_timer->stop();
}

void TimerThread::servePendingUpdate()
{
    refresh();
}

void delayWithMessages(int msecs, TimerThread *thread)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < msecs) {
        if (thread)
            thread->servePendingUpdate();
        const qint64 left = msecs - timer.elapsed();
        std::this_thread::sleep_for(std::chrono::milliseconds(qBound(qint64(1), left, qint64(10))));
    }
}

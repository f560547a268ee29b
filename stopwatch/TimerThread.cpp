#include "stopwatch/TimerThread.h"

#include "common/ThreadRelay.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <algorithm>
#include <chrono>
#include <utility>

TimerThread::TimerThread()
    : m_relay(std::make_unique<ThreadRelay>())
{
    m_thread = std::thread([this] { run(); });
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
    if (m_thread.joinable())
        m_thread.join();
}

bool TimerThread::anyRunning() const
{
    for (const auto &entry : m_clients) {
        if (entry.second->running)
            return true;
    }
    return false;
}

const TimerThread::Client *TimerThread::findClient(int client) const
{
    const auto it = m_clients.find(client);
    return it == m_clients.end() ? nullptr : it->second.get();
}

void TimerThread::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        while (!anyRunning() && !m_stopRequested) {
            m_parked = true;
            m_wake.notify_all();
            m_wake.wait(lock);
        }
        m_parked = false;
        if (m_stopRequested)
            break;
        m_changed = false;

        if (!m_updatePending) {
            // One clock reading for every client due now. A value stored meanwhile by the
            // user-interface thread (the clock reading of a lap) is at least as new as this
            // sample: the sample must not take it back, so each value is read before the clock.
            const Steady::time_point now = Steady::now();
            m_sampled.clear();
            m_seen.clear();
            for (const auto &[id, client] : m_clients) {
                if (!client->running || client->nextSample > now)
                    continue;
                m_sampled.push_back(id);
                m_seen.push_back(client->currentTime->load());
            }
            if (!m_sampled.empty()) {
                const DateTime sample = Clock::reading();
                for (std::size_t i = 0; i < m_sampled.size(); ++i) {
                    Client &client = *m_clients.at(m_sampled[i]);
                    client.currentTime->compare_exchange_strong(m_seen[i], sample);
                    client.nextSample = now + std::chrono::milliseconds(client.refreshInterval->load());
                }
            }
            if (!m_sampled.empty()) {
                ++m_sampleCount;
                m_updatePending = true;
                lock.unlock();
                m_relay->post([this] { servePendingUpdate(); });
                lock.lock();
            }
        }

        // The pause, up to the next client due. The user-interface thread runs the update within
        // it nearly always, so the loop wakes once per refresh. When that thread is busy for
        // longer, the loop waits for the update and then pauses again, so the busy thread always
        // gets a whole pause to itself.
        Steady::time_point next = Steady::time_point::max();
        for (const auto &entry : m_clients) {
            if (entry.second->running)
                next = std::min(next, entry.second->nextSample);
        }
        if (next == Steady::time_point::max())
            continue; // no client runs: park
        m_wake.wait_until(lock, next, [this] { return m_stopRequested || m_changed; });
        if (m_stopRequested)
            break;
        if (m_changed)
            continue;
        if (m_updatePending) {
            m_waitingForUpdate = true;
            m_wake.wait(lock, [this] { return !m_updatePending || m_stopRequested; });
            m_waitingForUpdate = false;
            if (m_stopRequested)
                break;
            const Steady::time_point now = Steady::now();
            for (const int id : m_sampled) {
                const auto it = m_clients.find(id);
                if (it == m_clients.end())
                    continue;
                Client &client = *it->second;
                client.nextSample = std::max(
                    client.nextSample, now + std::chrono::milliseconds(client.refreshInterval->load()));
            }
        }
    }
    m_parked = true;
    m_updatePending = false;
    m_wake.notify_all();
}

int TimerThread::addClient(std::atomic<DateTime> &currentTime, std::atomic<int> &refreshInterval,
                           std::function<void()> update)
{
    std::lock_guard lock(m_mutex);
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

void TimerThread::removeClient(int client)
{
    pauseClient(client);
    std::lock_guard lock(m_mutex);
    m_clients.erase(client);
    if (m_soleClient == client)
        m_soleClient = -1;
}

void TimerThread::resumeClient(int client)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_clients.find(client);
    if (it == m_clients.end() || it->second->running || m_stopRequested)
        return;
    it->second->running = true;
    it->second->hasRun = true;
    it->second->nextSample = Steady::time_point(); // long past: due at once
    m_changed = true;
    m_wake.notify_all();
}

void TimerThread::pauseClient(int client)
{
    std::unique_lock lock(m_mutex);
    const auto it = m_clients.find(client);
    if (it == m_clients.end())
        return;
    it->second->running = false;
    m_changed = true;
    m_wake.notify_all();
    // Sampling happens under the lock: no sample of this client comes after this point. The
    // update of the last one still runs, so the display shows it.
    const auto sampledHere = [this, client] {
        return std::find(m_sampled.begin(), m_sampled.end(), client) != m_sampled.end();
    };
    while (m_updatePending && !m_serving && sampledHere()) {
        lock.unlock();
        servePendingUpdate();
        lock.lock();
    }
}

bool TimerThread::isClientPaused(int client) const
{
    std::lock_guard lock(m_mutex);
    const Client *found = findClient(client);
    return !found || !found->running;
}

bool TimerThread::clientHasRun(int client) const
{
    std::lock_guard lock(m_mutex);
    const Client *found = findClient(client);
    return found && found->hasRun;
}

quint64 TimerThread::clientUpdateCount(int client) const
{
    std::lock_guard lock(m_mutex);
    const Client *found = findClient(client);
    return found ? found->updates.load() : 0;
}

void TimerThread::resume()
{
    int client = -1;
    {
        std::lock_guard lock(m_mutex);
        client = m_soleClient;
    }
    resumeClient(client);
}

void TimerThread::pause()
{
    int client = -1;
    {
        std::lock_guard lock(m_mutex);
        client = m_soleClient;
    }
    pauseClient(client);
    std::unique_lock lock(m_mutex);
    while (!m_parked && !anyRunning()) {
        if (m_updatePending && !m_serving) {
            lock.unlock();
            servePendingUpdate();
            lock.lock();
            continue;
        }
        m_wake.wait(lock);
    }
}

bool TimerThread::hasRun() const
{
    std::lock_guard lock(m_mutex);
    for (const auto &entry : m_clients) {
        if (entry.second->hasRun)
            return true;
    }
    return false;
}

bool TimerThread::isPaused() const
{
    std::lock_guard lock(m_mutex);
    return !anyRunning();
}

void TimerThread::requestStop()
{
    std::lock_guard lock(m_mutex);
    m_stopRequested = true;
    m_wake.notify_all();
}

void TimerThread::servePendingUpdate()
{
    std::vector<int> sampled;
    {
        std::lock_guard lock(m_mutex);
        if (!m_updatePending || m_serving)
            return;
        m_serving = true;
        sampled = m_sampled;
    }
    for (const int id : sampled) {
        std::shared_ptr<Client> client;
        {
            // A client removed by an earlier update of this round gets none.
            std::lock_guard lock(m_mutex);
            const auto it = m_clients.find(id);
            if (it != m_clients.end())
                client = it->second;
        }
        if (!client)
            continue;
        if (client->update)
            client->update();
        ++client->updates;
    }
    ++m_updateCount;
    bool loopWaits = false;
    {
        std::lock_guard lock(m_mutex);
        m_serving = false;
        m_updatePending = false;
        loopWaits = m_waitingForUpdate;
    }
    // Only a loop that waits for this update is woken, and after the lock is released, so that it
    // does not wake only to wait for the lock.
    if (loopWaits)
        m_wake.notify_all();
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

#pragma once

#include "common/DateTime.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QEvent;
class ThreadRelay;

// The display refresh thread. One thread serves any number of stopwatches, its clients: while a
// client runs, the thread samples the clock (once per pause for all the clients due), stores the
// sample into the client's currentTime, has the user-interface thread run the clients' display
// updates and sleeps; each client is sampled again RefreshInterval (its own) milliseconds later.
// It never samples again before the last update has run, and when an update ran late every
// running client waits another RefreshInterval after it. The thread parks while no client runs.
// A thread made with a single client's values keeps that one client; resume() and pause() act on
// it.
class TimerThread
{
public:
    // A shared refresh thread without clients; addClient brings them.
    TimerThread();
    // A refresh thread of one client; update runs on the thread that creates this object (the
    // user-interface thread).
    TimerThread(std::atomic<DateTime> &currentTime, std::atomic<int> &refreshInterval,
                 std::function<void()> update);
    // Asks the loop to end and waits for it, so no update ever reaches a window being destroyed.
    ~TimerThread();
    TimerThread(const TimerThread &) = delete;
    TimerThread &operator=(const TimerThread &) = delete;

    // A new client, paused. currentTime and refreshInterval must outlive its removal; update runs
    // on the user-interface thread (the one that made this object).
    int addClient(std::atomic<DateTime> &currentTime, std::atomic<int> &refreshInterval,
                  std::function<void()> update);
    // Pauses the client and forgets it; no update of it runs afterwards.
    void removeClient(int client);
    // Lets the client be sampled again; the first sample comes at once.
    void resumeClient(int client);
    // Stops sampling the client and runs any display update the loop asked for meanwhile, so the
    // client's display shows its last sample when this returns. Nothing else runs during the wait.
    void pauseClient(int client);
    bool isClientPaused(int client) const;
    // Whether the client has ever been resumed: until then no update of it was asked for.
    bool clientHasRun(int client) const;
    // How many display updates of the client have run; for tests and benchmarks.
    quint64 clientUpdateCount(int client) const;

    // The single client's commands (the first client of a shared thread).
    void resume();
    // Asks the loop to pause and waits until it no longer samples, running any display update
    // it asks for meanwhile. Nothing else runs during the wait.
    void pause();
    // Whether no client runs.
    bool isPaused() const;
    // Whether any client has ever been resumed: until then the loop never asked for an update.
    bool hasRun() const;
    // Ends the loop; the object can then only be destroyed.
    void requestStop();

    // Runs the display updates the loop is waiting for, if any. Called from the posted event and
    // from waits that must keep the display going.
    void servePendingUpdate();

    // How many display updates (one per sample, for all clients sampled) have run; for tests and
    // benchmarks.
    quint64 updateCount() const { return m_updateCount.load(); }
    // How many clock samples the loop has taken; for tests and benchmarks.
    quint64 sampleCount() const { return m_sampleCount.load(); }

private:
    using Steady = std::chrono::steady_clock;
    struct Client
    {
        std::atomic<DateTime> *currentTime = nullptr;
        std::atomic<int> *refreshInterval = nullptr;
        std::function<void()> update;
        bool running = false;
        bool hasRun = false;
        Steady::time_point nextSample{};
        std::atomic<quint64> updates{0};
    };
    void run();
    bool anyRunning() const; // with m_mutex held
    const Client *findClient(int client) const; // with m_mutex held

    std::unique_ptr<ThreadRelay> m_relay; // runs the updates on the user-interface thread

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::map<int, std::shared_ptr<Client>> m_clients; // guarded by m_mutex
    int m_nextClient = 0;
    int m_soleClient = -1; // the client resume() and pause() act on
    std::vector<int> m_sampled; // the clients of the update asked for; guarded by m_mutex
    std::vector<DateTime> m_seen; // their values before the sample; used by the loop alone
    bool m_changed = false; // a client was paused or resumed since the loop last looked
    bool m_parked = false;
    bool m_stopRequested = false;
    bool m_updatePending = false;
    bool m_serving = false;
    bool m_waitingForUpdate = false; // the loop waits for the update to finish
    std::atomic<quint64> m_updateCount{0};
    std::atomic<quint64> m_sampleCount{0};
    std::thread m_thread;
};

// Waits msecs milliseconds on the user-interface thread while the refresh thread's pending
// display update still runs. No other command starts during the wait.
void delayWithMessages(int msecs, TimerThread *thread);

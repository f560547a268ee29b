#pragma once

#include "common/DateTime.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QTimer;

// The display refresh. One refresh serves any number of stopwatches, its clients: while a client
// runs, a precise timer on the user-interface thread samples the clock (once per pause for all the
// clients due), stores the sample into the client's currentTime and runs the clients' display
// updates at once, so a frame costs one wake-up of that thread and nothing else. Each client is
// sampled again RefreshInterval (its own) milliseconds after its last sample; when an update ran
// past the next sample, every client it made late waits another RefreshInterval after it. Clients
// share wake-ups: a client that falls due within a tenth of its pause after a sample being taken
// is sampled with it, and one that falls due less than a shorter pause before a client of that
// shorter pause waits for that one's sample (never a whole shorter pause more). Once the
// updates of a round have run, the round's end runs (a display paints what they changed there).
// Nothing is sampled while no client runs.
// A refresh made with a single client's values keeps that one client; resume() and pause() act
// on it. Everything here is used from the thread that made the object (the user-interface thread).
class TimerThread
{
public:
    // A shared refresh without clients; addClient brings them.
    TimerThread();
    // A refresh of one client; update runs on the thread that creates this object (the
    // user-interface thread).
    TimerThread(std::atomic<DateTime> &currentTime, std::atomic<int> &refreshInterval,
                 std::function<void()> update);
    // No update runs afterwards.
    ~TimerThread();
    TimerThread(const TimerThread &) = delete;
    TimerThread &operator=(const TimerThread &) = delete;

    // A new client, paused. currentTime and refreshInterval must outlive its removal; update runs
    // on the user-interface thread (the one that made this object).
    int addClient(std::atomic<DateTime> &currentTime, std::atomic<int> &refreshInterval,
                  std::function<void()> update);
    // Lets the client choose its pause after each sample: pause runs once the sample is stored
    // into its currentTime (before its update) and gives the milliseconds until its next sample,
    // in place of refreshInterval. An empty function goes back to refreshInterval.
    void setClientPause(int client, std::function<int()> pause);
    // The pause the client took after its last sample, in milliseconds; for tests.
    int clientPauseMSecs(int client) const;
    // Pauses the client and forgets it; no update of it runs afterwards.
    void removeClient(int client);
    // Lets the client be sampled again; the first sample comes at once (when the event loop next
    // runs, or at the next servePendingUpdate).
    void resumeClient(int client);
    // Stops sampling the client. Every sample is shown by the update that runs with it, so the
    // client's display already shows its last sample.
    void pauseClient(int client);
    bool isClientPaused(int client) const;
    // Whether the client has ever been resumed: until then no update of it ran.
    bool clientHasRun(int client) const;
    // How many display updates of the client have run; for tests and benchmarks.
    quint64 clientUpdateCount(int client) const;

    // The single client's commands (the first client of a shared refresh).
    void resume();
    void pause();
    // Whether no client runs.
    bool isPaused() const;
    // Whether any client has ever been resumed: until then no update ran.
    bool hasRun() const;
    // Ends the refresh; the object can then only be destroyed.
    void requestStop();

    // Runs after the display updates of every round that updated any client (nothing: none).
    void setRoundEnd(std::function<void()> roundEnd) { m_roundEnd = std::move(roundEnd); }

    // Samples and updates the clients that are due now, if any. Called from waits that must keep
    // the display going without the event loop.
    void servePendingUpdate();

    // How many display updates (one per sample, for all clients sampled) have run; for tests and
    // benchmarks.
    quint64 updateCount() const { return m_updateCount; }
    // How many clock samples have been taken; for tests and benchmarks.
    quint64 sampleCount() const { return m_sampleCount; }

private:
    using Steady = std::chrono::steady_clock;
    struct Client
    {
        std::atomic<DateTime> *currentTime = nullptr;
        std::atomic<int> *refreshInterval = nullptr;
        std::function<void()> update;
        std::function<int()> pause; // empty: refreshInterval
        int lastPause = 0;
        bool running = false;
        bool hasRun = false;
        Steady::time_point nextSample{};
        quint64 updates = 0;
    };
    void refresh();    // samples and updates the clients due
    void schedule();   // sets the timer to the next client due
    const Client *findClient(int client) const;

    std::unique_ptr<QTimer> m_timer;
    std::function<void()> m_roundEnd;
    std::map<int, std::shared_ptr<Client>> m_clients;
    int m_nextClient = 0;
    int m_soleClient = -1; // the client resume() and pause() act on
    bool m_stopRequested = false;
    bool m_refreshing = false;
    bool m_changed = false; // the timer must be set again once the updates have run
    quint64 m_updateCount = 0;
    quint64 m_sampleCount = 0;
};

// Waits msecs milliseconds on the user-interface thread while the display updates still run.
// No other command starts during the wait.
void delayWithMessages(int msecs, TimerThread *thread);

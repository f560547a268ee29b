#pragma once

#include <QPointer>

#include <functional>
#include <memory>

class QObject;

// Hands calls from any thread to one thread (the one that makes the relay), which runs them from
// its event loop in the order they were posted. The posting thread only queues the call under a
// mutex and posts the one wake-up event that the relay's thread made beforehand, so at most one
// event is on its way at any time, and no event is made on one thread and read on another (the
// thread sanitizer cannot see the lock of Qt's event queue, which is not built with it).
//
// Calls not yet run when the relay is destroyed, or when its receiver is, are dropped; so are calls
// posted after that, through the relay's Sender, which may outlive both.
class ThreadRelay
{
public:
    // Runs the calls on the thread that makes the relay; with a receiver, only while it lives.
    explicit ThreadRelay(QObject *receiver = nullptr);
    // On the thread that made the relay.
    ~ThreadRelay();

    ThreadRelay(const ThreadRelay &) = delete;
    ThreadRelay &operator=(const ThreadRelay &) = delete;

    // Any thread.
    void post(std::function<void()> call) const;

    // Runs what is queued now, at once; on the relay's thread.
    void deliverPending() const;

    // What another thread keeps to post with; safe to use after the relay is gone.
    class Sender
    {
    public:
        void operator()(std::function<void()> call) const;

    private:
        friend class ThreadRelay;
        struct Core;
        explicit Sender(std::shared_ptr<Core> core) : m_core(std::move(core)) {}
        std::shared_ptr<Core> m_core;
    };
    Sender sender() const { return Sender(m_core); }

private:
    class Agent;
    std::shared_ptr<Sender::Core> m_core;
    std::unique_ptr<Agent> m_agent;
};

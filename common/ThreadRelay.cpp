#include "common/ThreadRelay.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <mutex>
#include <utility>
#include <vector>

namespace {

QEvent::Type wakeUpType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

} // namespace

struct ThreadRelay::Sender::Core
{
    std::mutex mutex;
    std::vector<std::function<void()>> calls; // guarded by mutex
    QEvent *wakeUp = nullptr;                 // guarded by mutex; null while one is posted
    QObject *agent = nullptr;                 // guarded by mutex; null once the relay is gone
    QPointer<QObject> receiver;               // read on the relay's thread only
    bool hasReceiver = false;

    void post(std::function<void()> call)
    {
        // Posted under the mutex, so that the agent cannot be deleted meanwhile (~ThreadRelay
        // takes the mutex first); a posted event goes with the object it was posted to.
        const std::lock_guard lock(mutex);
        if (!agent)
            return;
        calls.push_back(std::move(call));
        if (QEvent *event = std::exchange(wakeUp, nullptr))
            QCoreApplication::postEvent(agent, event);
    }

    // On the relay's thread; woken is true when the wake-up event came, whose successor is then
    // made here.
    void deliver(bool woken)
    {
        std::vector<std::function<void()>> due;
        {
            const std::lock_guard lock(mutex);
            due.swap(calls);
            if (woken && !wakeUp && agent)
                wakeUp = new QEvent(wakeUpType());
        }
        for (const auto &call : due) {
            if (hasReceiver && !receiver)
                return;
            call();
        }
        // The list goes back for the next calls, so that a steady stream of them allocates
        // nothing.
        due.clear();
        const std::lock_guard lock(mutex);
        if (calls.empty())
            calls.swap(due);
    }
};

class ThreadRelay::Agent : public QObject
{
public:
    explicit Agent(std::shared_ptr<Sender::Core> core) : m_core(std::move(core)) {}

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != wakeUpType())
            return QObject::event(e);
        m_core->deliver(true);
        return true;
    }

private:
    std::shared_ptr<Sender::Core> m_core;
};

ThreadRelay::ThreadRelay(QObject *receiver)
    : m_core(std::make_shared<Sender::Core>())
    , m_agent(std::make_unique<Agent>(m_core))
{
    m_core->receiver = receiver;
    m_core->hasReceiver = receiver != nullptr;
    m_core->agent = m_agent.get();
    m_core->wakeUp = new QEvent(wakeUpType());
}

ThreadRelay::~ThreadRelay()
{
    QEvent *unused = nullptr;
    std::vector<std::function<void()>> dropped;
    {
        // From here on, posts are dropped; an event posted before goes with the agent below.
        const std::lock_guard lock(m_core->mutex);
        m_core->agent = nullptr;
        unused = std::exchange(m_core->wakeUp, nullptr);
        dropped.swap(m_core->calls);
    }
    delete unused;
}

void ThreadRelay::post(std::function<void()> call) const
{
    m_core->post(std::move(call));
}

void ThreadRelay::deliverPending() const
{
    m_core->deliver(false);
}

void ThreadRelay::Sender::operator()(std::function<void()> call) const
{
    if (m_core)
        m_core->post(std::move(call));
}

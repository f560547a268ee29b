#include "stopwatch/StopwatchSession.h"

#include "common/ProductInfo.h"
#include "export/ResultsText.h"
#include "settings/AppIniClass.h"
#include "common/LapLimit.h"
#include "stopwatch/StatePersistence.h"
#include "stopwatch/StateSaver.h"
#include "stopwatch/TimeText.h"
#include "stopwatch/TimerThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QTimer>

#include <functional>
#include <mutex>
#include <vector>

// Brings the outcome of saves from the writer thread to the user-interface thread. The writer only
// posts an event that this thread made beforehand, so nothing is made on one thread and freed on
// the other behind the back of Qt's event queue.
class SaveOutcomeRelay : public QObject
{
public:
    struct Outcome
    {
        bool written;
        QString error;
        bool reportFailure;
    };

    SaveOutcomeRelay(QObject *parent, std::function<void(const Outcome &)> deliver)
        : QObject(parent)
        , m_deliver(std::move(deliver))
        , m_wakeUp(new QEvent(eventType()))
    {
    }

    ~SaveOutcomeRelay() override
    {
        std::lock_guard lock(m_mutex);
        delete m_wakeUp; // a posted one goes with this object's pending events
    }

    // On the writer thread.
    void push(Outcome outcome)
    {
        QEvent *wakeUp = nullptr;
        {
            std::lock_guard lock(m_mutex);
            m_outcomes.push_back(std::move(outcome));
            std::swap(wakeUp, m_wakeUp);
        }
        if (wakeUp)
            QCoreApplication::postEvent(this, wakeUp);
    }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != eventType())
            return QObject::event(e);
        std::vector<Outcome> outcomes;
        {
            std::lock_guard lock(m_mutex);
            outcomes.swap(m_outcomes);
            m_wakeUp = new QEvent(eventType());
        }
        for (const Outcome &outcome : outcomes)
            m_deliver(outcome);
        return true;
    }

private:
    static QEvent::Type eventType()
    {
        static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
        return type;
    }

    std::function<void(const Outcome &)> m_deliver;
    std::mutex m_mutex;
    std::vector<Outcome> m_outcomes; // guarded by m_mutex
    QEvent *m_wakeUp;                // guarded by m_mutex; null while one is posted
};

StopwatchSession::StopwatchSession(QObject *parent)
    : QObject(parent)
    , m_totalText(formatTimeText(0))
    , m_lapText(formatTimeText(0))
{
    m_refreshThread = std::make_unique<TimerThread>();
    m_refresh = m_refreshThread.get();
    initialize();
}

StopwatchSession::StopwatchSession(TimerThread *sharedRefresh, QObject *parent)
    : QObject(parent)
    , m_refresh(sharedRefresh)
    , m_totalText(formatTimeText(0))
    , m_lapText(formatTimeText(0))
{
    initialize();
}

void StopwatchSession::initialize()
{
    m_saveTimer = new QTimer(this);
    m_saveTimer->setObjectName(QStringLiteral("tmrSave"));
    m_saveTimer->setInterval(1000);
    m_saveTimer->setSingleShot(true);
    connect(m_saveTimer, &QTimer::timeout, this, [this] { saveState(true); });
    // Commands that come faster than one a second would put the save off for as long as they
    // come; the deadline writes the state regardless, 2 s after the first change it lacks.
    m_saveDeadline = new QTimer(this);
    m_saveDeadline->setObjectName(QStringLiteral("tmrSaveDeadline"));
    m_saveDeadline->setInterval(2000);
    m_saveDeadline->setSingleShot(true);
    m_saveDeadline->setTimerType(Qt::PreciseTimer);
    connect(m_saveDeadline, &QTimer::timeout, this, [this] { saveState(true); });

    auto *relay = new SaveOutcomeRelay(this, [this](const SaveOutcomeRelay::Outcome &outcome) {
        saveFinished(outcome.written, outcome.error, outcome.reportFailure);
    });
    m_deliverSave = [relay](const QString &error, bool written, bool reportFailure) {
        relay->push({written, error, reportFailure});
    };

    m_stopwatch.lastSecond = 0;
    m_stopwatch.currentTime = Clock::reading();
    m_refreshClient = m_refresh->addClient(m_stopwatch.currentTime, m_refreshInterval, [this] {
        m_inRefresh = true;
        refreshDisplay();
        m_inRefresh = false;
    });
}

StateSaver &StopwatchSession::saver()
{
    if (!m_saver) {
        m_saver = std::make_unique<StateSaver>(
            [this](const StoredStopwatch &state, QString *error) {
                if (!m_store)
                    return true;
                return writeStoredStopwatch(*m_store, state, error);
            },
            [deliver = m_deliverSave](bool written, const QString &error, bool reportFailure) {
                deliver(error, written, reportFailure);
            });
    }
    return *m_saver;
}

StopwatchSession::~StopwatchSession()
{
    shutdown();
}

void StopwatchSession::shutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    // The refresh loop ends before anything it updates goes away.
    if (m_refresh) {
        m_refresh->removeClient(m_refreshClient);
        if (m_refreshThread)
            m_refreshThread->requestStop();
        m_refreshThread.reset();
        m_refresh = nullptr;
    }
    m_saveTimer->stop();
    saveState(false);
    waitForSaves();
}

QString StopwatchSession::titleText() const
{
    if (m_stopwatch.isClear)
        return productName();
    const QString text = formatTimeText(m_stopwatch.elapsed());
    return text.left(text.indexOf(u'.')) + QStringLiteral(" - ") + productName();
}

void StopwatchSession::restartSaveTimer()
{
    m_saveTimer->stop();
    m_saveTimer->start();
    if (!m_saveDeadline->isActive())
        m_saveDeadline->start();
}

void StopwatchSession::setTexts(const QString &total, const QString &lap)
{
    m_totalText = total;
    m_lapText = lap;
    emit displayChanged(m_totalText, m_lapText);
}

void StopwatchSession::start()
{
    if (isRunning() || !m_refresh || QCoreApplication::closingDown())
        return;
    restartSaveTimer();
    m_stopwatch.start(Clock::reading());
    emit runningChanged(true);
    emit stateChanged();
    m_refresh->resumeClient(m_refreshClient);
}

void StopwatchSession::stop()
{
    if (!isRunning() || !m_refresh || QCoreApplication::closingDown())
        return;
    // The last update the thread asked for still runs, so the frozen display equals the stop time.
    if (m_refreshThread)
        m_refreshThread->pause();
    else
        m_refresh->pauseClient(m_refreshClient);
    m_stopwatch.stop();
    emit runningChanged(false);
    emit stateChanged();
    restartSaveTimer();
}

void StopwatchSession::startOrStop()
{
    if (isRunning())
        stop();
    else
        start();
}

void StopwatchSession::lap()
{
    if (!isRunning())
        return;
    if (m_stopwatch.laps.size() >= kMaxLaps) {
        // The laps taken are kept; the new one is refused, and the user is told.
        emit lapLimitReached();
        return;
    }
    m_stopwatch.lap(Clock::reading());
    emit lapAdded();
    setTexts(m_totalText, formatTimeText(0));
    emit stateChanged();
    restartSaveTimer();
}

void StopwatchSession::reset()
{
    stop();
    // The refresh loop settles before the laps go. One that never ran has nothing to settle:
    // the reset that prepares the display at start-up does not wait.
    if (m_refresh && m_refresh->clientHasRun(m_refreshClient))
        delayWithMessages(10, m_refresh);
    m_stopwatch.clear();
    emit lapsReset();
    setTexts(formatTimeText(0), formatTimeText(0));
    emit titleChanged(titleText());
    emit stateChanged();
    restartSaveTimer();
}

bool StopwatchSession::deleteLap(qsizetype index)
{
    if (!m_stopwatch.deleteLap(index))
        return false;
    emit lapDeleted(index);
    emit stateChanged();
    return true;
}

void StopwatchSession::applyLoadedResults(const LoadedResults &results)
{
    stop();
    // A plain pause of the user-interface thread, so the loaded run starts from a settled clock.
    QThread::msleep(100);
    reset();
    if (!results.valid)
        return;
    const DateTime now = m_stopwatch.currentTime.load();
    m_stopwatch.startTime = now - results.total;
    m_stopwatch.startTimeLap = now - results.lapTime;
    m_stopwatch.stopTime = now;
    m_stopwatch.isClear = false;
    m_stopwatch.laps = results.laps;
    emit lapsReset();
    refreshDisplay();
    emit titleChanged(titleText());
    emit stateChanged();
    restartSaveTimer();
}

void StopwatchSession::restoreState()
{
    if (!m_ownsState || !m_store)
        return;
    const DateTime now = m_stopwatch.currentTime.load();
    restoreFrom(readStoredStopwatch(*m_store, now), now);
}

StoredStopwatch StopwatchSession::snapshot() const
{
    return snapshotOf(m_stopwatch);
}

void StopwatchSession::restoreFrom(const StoredStopwatch &stored, DateTime now)
{
    m_stopwatch.startTime = stored.startTime;
    m_stopwatch.startTimeLap = stored.startTimeLap;
    m_stopwatch.stopTime = stored.stopTime;
    m_stopwatch.isClear = stored.isClear;
    if (m_stopwatch.isClear)
        m_stopwatch.startTime = m_stopwatch.startTimeLap = m_stopwatch.stopTime = now;
    if (stored.isStopped) {
        // The frozen times are kept exactly, however long the program was closed.
        const DateTime d = now - m_stopwatch.stopTime;
        m_stopwatch.startTime += d;
        m_stopwatch.startTimeLap += d;
        m_stopwatch.stopTime = now;
        refreshDisplay();
        // A frozen time whose seconds field happens to be 0 changes no second above; the title
        // still has to show it.
        emit titleChanged(titleText());
    } else {
        m_stopwatch.stopTime = now;
        start();
    }
    m_stopwatch.laps = stored.laps;
    emit lapsReset();
    emit stateChanged();
}

void StopwatchSession::saveState(bool reportFailure)
{
    m_saveTimer->stop();
    m_saveDeadline->stop();
    if (m_saveHandler) {
        m_saveHandler(reportFailure);
        return;
    }
    if (!m_ownsState || !m_store)
        return;
    saver().submit(snapshotOf(m_stopwatch), reportFailure);
}

void StopwatchSession::waitForSaves()
{
    if (m_saver)
        m_saver->waitUntilIdle();
}

void StopwatchSession::saveFinished(bool written, const QString &error, bool reportFailure)
{
    if (written)
        emit stateSaved();
    else if (reportFailure)
        emit saveFailed(error);
}

void StopwatchSession::skipCurrentSecond()
{
    m_stopwatch.lastSecond = quint16(secondsField(m_stopwatch.elapsed()));
}

void StopwatchSession::refreshDisplay()
{
    const DateTime now = m_stopwatch.currentTime.load();
    const DateTime total = now - m_stopwatch.startTime;
    setTexts(formatTimeText(total), formatTimeText(now - m_stopwatch.startTimeLap));
    const int second = secondsField(total);
    if (second != m_stopwatch.lastSecond) {
        m_stopwatch.lastSecond = quint16(second);
        emit secondChanged();
        emit titleChanged(titleText());
    }
}

#include "stopwatch/StopwatchSession.h"

#include "common/ProductInfo.h"
#include "common/ThreadRelay.h"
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

StopwatchSession::StopwatchSession(QObject *parent)
    : QObject(parent)
    , m_totalText(formatTimeText(0))
    , m_lapText(formatTimeText(0))
    , m_shownTotalText(m_totalText)
    , m_shownLapText(m_lapText)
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
    , m_shownTotalText(m_totalText)
    , m_shownLapText(m_lapText)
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

    // The outcomes of saves come from the writer thread to this one, in order.
    auto relay = std::make_shared<ThreadRelay>(this);
    m_deliverSave = [relay, this](const QString &error, bool written, bool reportFailure) {
        relay->post([this, written, error, reportFailure] { saveFinished(written, error, reportFailure); });
    };

    m_stopwatch.setLastSecond(0);
    m_stopwatch.setCurrentTime(Clock::reading());
    m_refreshClient = m_refresh->addClient(m_stopwatch.clockSample(), m_refreshInterval, [this] {
        m_inRefresh = true;
        refreshDisplay();
        m_inRefresh = false;
    });
    m_refresh->setClientPause(m_refreshClient, [this] { return refreshPauseAfterSample(); });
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
    if (m_stopwatch.isClear())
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

void StopwatchSession::showTimes(qint64 totalMSecs, qint64 lapMSecs)
{
    m_totalMSecs = totalMSecs;
    m_lapMSecs = lapMSecs;
    const QChar separator = timeSeparator();
    m_totalText = formatTimeTextMSecs(totalMSecs, TimeFormat::Hundredths, separator);
    m_lapText = formatTimeTextMSecs(lapMSecs, TimeFormat::Hundredths, separator);
    if (m_timeFormat == TimeFormat::Hundredths) {
        m_shownTotalText = m_totalText;
        m_shownLapText = m_lapText;
    } else {
        m_shownTotalText = formatTimeTextMSecs(totalMSecs, m_timeFormat, separator);
        m_shownLapText = formatTimeTextMSecs(lapMSecs, m_timeFormat, separator);
    }
    emit displayChanged(m_shownTotalText, m_shownLapText, m_inRefresh);
}

void StopwatchSession::setTimeFormat(TimeFormat format)
{
    if (format == m_timeFormat)
        return;
    m_timeFormat = format;
    showTimes(m_totalMSecs, m_lapMSecs);
    emit timeFormatChanged(format);
    // A pause chosen for the old format (up to a second) does not hold the new one back.
    if (isRunning() && m_refresh && !QCoreApplication::closingDown()) {
        m_refresh->pauseClient(m_refreshClient);
        m_refresh->resumeClient(m_refreshClient);
    }
}

int StopwatchSession::refreshPauseAfterSample() const
{
    const DateTime now = m_stopwatch.currentTime();
    const int plain = m_refreshInterval.load();
    const int total = refreshPauseMSecs(m_timeFormat, timeOfDayMSecs(now - m_stopwatch.startTime()), plain, m_framePause);
    if (m_timeFormat == TimeFormat::Hundredths || m_timeFormat == TimeFormat::Milliseconds)
        return total;
    // The lap's digit changes at its own moments, which a lap taken between two changes of the
    // total sets apart from the total's.
    return qMin(total, refreshPauseMSecs(m_timeFormat, timeOfDayMSecs(now - m_stopwatch.startTimeLap()), plain, m_framePause));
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
    // Each sample was shown with its update, so the frozen display equals the stop time.
    if (m_refreshThread)
        m_refreshThread->pause();
    else
        m_refresh->pauseClient(m_refreshClient);
    // The stop keeps the time up to the stop also where the last sample is up to a second old.
    takeFreshSample();
    m_stopwatch.stop();
    emit runningChanged(false);
    emit stateChanged();
    restartSaveTimer();
}

void StopwatchSession::sampleNow()
{
    if (isRunning())
        takeFreshSample();
}

void StopwatchSession::takeFreshSample()
{
    // Hundredths keep the last sample, at most one short pause old, as they always did.
    if (m_timeFormat == TimeFormat::Hundredths)
        return;
    // The refresh waits for the shown digit to change, up to a second: one more reading, shown
    // as a sample is. The refresh runs on this thread: nothing stores a reading meanwhile, and a
    // lap's reading is older than this one.
    m_stopwatch.setCurrentTime(Clock::reading());
    refreshDisplay();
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
    if (m_stopwatch.laps().size() >= kMaxLaps) {
        // The laps taken are kept; the new one is refused, and the user is told.
        emit lapLimitReached();
        return;
    }
    m_stopwatch.lap(Clock::reading());
    emit lapAdded();
    showTimes(m_totalMSecs, 0);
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
    showTimes(0, 0);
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

bool StopwatchSession::setLapNote(qsizetype lapIndex, const QString &note)
{
    if (lapIndex < 0 || lapIndex >= m_stopwatch.laps().size())
        return false;
    if (m_stopwatch.note(lapIndex) == keptLapNote(note))
        return true;
    m_stopwatch.setNote(lapIndex, note);
    emit lapNoteChanged(lapIndex);
    restartSaveTimer();
    return true;
}

void StopwatchSession::applyLoadedResults(const LoadedResults &results, const QStringList &notes)
{
    stop();
    // A plain pause of the user-interface thread, so the loaded run starts from a settled clock.
    QThread::msleep(100);
    reset();
    if (!results.valid)
        return;
    const DateTime now = m_stopwatch.currentTime();
    m_stopwatch.restore(now - results.total, now - results.lapTime, now, false);
    m_stopwatch.setLaps(results.laps, notes);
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
    const DateTime now = m_stopwatch.currentTime();
    restoreFrom(readStoredStopwatch(*m_store, now), now);
}

StoredStopwatch StopwatchSession::snapshot() const
{
    return snapshotOf(m_stopwatch);
}

void StopwatchSession::restoreFrom(const StoredStopwatch &stored, DateTime now)
{
    // The times are restored from the one clock reading now: a stopwatch made after it (a further
    // one, made while the window restores) must not count its own later reading into a frozen time.
    m_stopwatch.setCurrentTime(now);
    DateTime startTime = stored.startTime;
    DateTime startTimeLap = stored.startTimeLap;
    DateTime stopTime = stored.stopTime;
    if (stored.isClear)
        startTime = startTimeLap = stopTime = now;
    if (stored.isStopped) {
        // The frozen times are kept exactly, however long the program was closed.
        const DateTime d = now - stopTime;
        m_stopwatch.restore(startTime + d, startTimeLap + d, now, stored.isClear);
        refreshDisplay();
        // A frozen time whose seconds field happens to be 0 changes no second above; the title
        // still has to show it.
        emit titleChanged(titleText());
    } else {
        m_stopwatch.restore(startTime, startTimeLap, now, stored.isClear);
        start();
    }
    m_stopwatch.setLaps(stored.laps, stored.notes);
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
    if (m_waitHandler)
        m_waitHandler();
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
    m_stopwatch.setLastSecond(quint16(secondsField(m_stopwatch.elapsed())));
}

void StopwatchSession::refreshDisplay()
{
    const DateTime now = m_stopwatch.currentTime();
    const DateTime total = now - m_stopwatch.startTime();
    showTimes(timeOfDayMSecs(total), timeOfDayMSecs(now - m_stopwatch.startTimeLap()));
    const int second = secondsField(total);
    if (second != m_stopwatch.lastSecond()) {
        m_stopwatch.setLastSecond(quint16(second));
        emit secondChanged();
        emit titleChanged(titleText());
    }
}

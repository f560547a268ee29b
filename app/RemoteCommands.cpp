/*
 * Delivers stopwatch commands as Qt events that carry two markers, either queued or handled at
 * once, translates command words into message numbers, and sums up a stopwatch as a status record.
 */
#include "app/RemoteCommands.h"

#include "app/CommandFrame.h"
#include "stopwatch/Stopwatch.h"

#include <QCoreApplication>

#include <cmath>

RemoteCommandEvent::RemoteCommandEvent(int message, quint32 param1, quint32 param2)
    : QEvent(eventType())
    , m_message(message)
    , m_param1(param1)
    , m_param2(param2)
{
}

QEvent::Type RemoteCommandEvent::eventType()
{
    // Registered once and kept, because each registration returns a different number.
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void postRemoteCommand(QObject *receiver, int message)
{
    // The event queue takes ownership and deletes the event, so it must be on the heap.
    QCoreApplication::postEvent(receiver, new RemoteCommandEvent(message, kRemoteMarker1, kRemoteMarker2));
}

void sendRemoteCommand(QObject *receiver, int message)
{
    // The stack is enough here, since sendEvent() returns after the receiver has handled the
    // event.
    RemoteCommandEvent event(message, kRemoteMarker1, kRemoteMarker2);
    QCoreApplication::sendEvent(receiver, &event);
}

int remoteMessageForWord(const QString &word)
{
    static const struct
    {
        const char16_t *word;
        int message;
    } words[] = {
        {u"start", kRemoteStart}, {u"stop", kRemoteStop}, {u"toggle", kRemoteStartStop},
        {u"lap", kRemoteLap}, {u"reset", kRemoteReset}, {u"exit", kRemoteExit},
    };
    for (const auto &entry : words) {
        if (word.compare(QStringView(entry.word), Qt::CaseInsensitive) == 0)
            return entry.message;
    }
    // 0 stands for an unknown word, so no command may use that number.
    return 0;
}

RemoteStatus stopwatchStatus(const Stopwatch &stopwatch, bool ownsState)
{
    // Rounds to whole milliseconds; negative, infinite or NaN durations become 0, as converting
    // the latter two to an integer is undefined.
    const auto msecs = [](DateTime duration) {
        const double ms = std::round(duration * MSecsPerDay);
        return std::isfinite(ms) && ms > 0 ? qint64(ms) : qint64(0);
    };
    RemoteStatus status;
    status.ownsState = ownsState;
    status.running = stopwatch.isRunning();
    if (!stopwatch.isClear) {
        status.elapsedMs = msecs(stopwatch.elapsed());
        status.lapElapsedMs = msecs(stopwatch.lapElapsed());
    }
    status.lapCount = stopwatch.laps.size();
    return status;
}

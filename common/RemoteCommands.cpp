/*
 * Maps command words to message numbers and delivers them to a receiver as events carrying both
 * markers, either queued or at once.
 */
#include "common/RemoteCommands.h"


#include <QCoreApplication>

RemoteCommandEvent::RemoteCommandEvent(int message, quint32 param1, quint32 param2)
    : QEvent(eventType())
    , m_message(message)
    , m_param1(param1)
    , m_param2(param2)
{
}

QEvent::Type RemoteCommandEvent::eventType()
{
    // Registered once, on first use; every later call must give the same number, or receivers
    // could not recognise the event.
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void postRemoteCommand(QObject *receiver, int message)
{
    // The event queue takes ownership and deletes the event, so it must come from the heap.
    QCoreApplication::postEvent(receiver, new RemoteCommandEvent(message, kRemoteMarker1, kRemoteMarker2));
}

void sendRemoteCommand(QObject *receiver, int message)
{
    // sendEvent returns only after the event is handled and does not delete it, so the stack will
    // do.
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
    return 0;
}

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
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void postRemoteCommand(QObject *receiver, int message)
{
    QCoreApplication::postEvent(receiver, new RemoteCommandEvent(message, kRemoteMarker1, kRemoteMarker2));
}

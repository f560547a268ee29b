#pragma once

#include <QObject>

class QSocketNotifier;

// Turns a request to terminate from the system (log-out, shutdown, Ctrl+C in a terminal) into an
// ordinary end of the message loop, so the window is destroyed and the stopwatch state saved.
// From its destruction on (the program is ending) further requests are ignored, so that none
// cuts the last save short.
class ShutdownSignals : public QObject
{
    Q_OBJECT

public:
    explicit ShutdownSignals(QObject *parent = nullptr);
    ~ShutdownSignals() override;

private:
    QSocketNotifier *m_notifier = nullptr;
};

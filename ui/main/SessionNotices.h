#pragma once

#include <QObject>

class AppIni;
class MessageBar;
class StopwatchSession;

// What the message bar tells of a stopwatch and the settings file: a save that failed (until the
// next one succeeds), an option that could not be written, and the lap limit reached (until the
// laps are reset below it). None of them takes the keyboard away.
class SessionNotices : public QObject
{
    Q_OBJECT

public:
    SessionNotices(StopwatchSession *session, MessageBar *bar, QObject *parent);

    // An option was written to the store, or failed to be.
    void reportOptionWrite(AppIni *store, bool written);

private:
    void showSaveFailure(const QString &error);
    void showLapLimit();

    StopwatchSession *m_session;
    MessageBar *m_bar;
};

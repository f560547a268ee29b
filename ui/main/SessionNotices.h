#pragma once

#include <QObject>

#include <memory>

class AppIni;
class MessageBar;
class ThreadRelay;
class StopwatchSession;

// What the message bar tells of a stopwatch and the settings file: a save that failed (until the
// next one succeeds), an option that could not be written, and the lap limit reached (until the
// laps are reset below it). None of them takes the keyboard away.
class SessionNotices : public QObject
{
    Q_OBJECT

public:
    SessionNotices(StopwatchSession *session, MessageBar *bar, QObject *parent);
    ~SessionNotices() override;

    // An option was written to the store, or failed to be. With the store's writer running, a
    // write only reached memory: its outcome comes from the writer (watchStore).
    void reportOptionWrite(AppIni *store, bool written);
    // Shows the outcomes of the store writer's writes: a failed write of the options or the
    // placements in the bar (a state save tells its own), and a written file removes the message.
    void watchStore(AppIni *store);

private:
    void showSaveFailure(const QString &error);
    void showLapLimit();

    StopwatchSession *m_session;
    MessageBar *m_bar;
    std::unique_ptr<ThreadRelay> m_storeOutcomes; // from the writer's thread to this one
};

#pragma once

#include "stopwatch/StatePersistence.h"
#include "stopwatch/TimeText.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class AppIni;
class QTimer;
class StopwatchSession;
class TimerThread;
template <typename State>
class BasicStateSaver;
using StateSetSaver = BasicStateSaver<StoredStopwatchSet>;

// The stopwatches of the program, in order: the first is always there (its state is kept in
// section "Main" of "Data.ini" exactly as with one stopwatch), the others are added and removed.
// Each has a name and runs on its own; one refresh thread keeps all of their displays moving, and
// one save writes all of them. One of them is selected.
class StopwatchSet : public QObject
{
    Q_OBJECT

public:
    explicit StopwatchSet(QObject *parent = nullptr);
    // Ends the refresh, then saves every stopwatch once more and waits for the write.
    ~StopwatchSet() override;

    // Where the state is kept; null keeps nothing. The store must outlive the set's saves.
    void setStore(AppIni *store) { m_store = store; }
    // Whether this instance reads and writes the stored state.
    void setOwnsState(bool owns);
    bool ownsState() const { return m_ownsState; }

    int count() const { return int(m_entries.size()); }
    // Null for an index out of range.
    StopwatchSession *session(int index) const;
    int indexOf(const StopwatchSession *session) const;
    QString name(int index) const;
    // The number of its section: 1 for the first, from 2 for the others.
    int number(int index) const;

    int selectedIndex() const { return m_selected; }
    StopwatchSession *selected() const { return session(m_selected); }
    // False for an index out of range.
    bool select(int index);

    // Adds a stopwatch at the end, clear and stopped, named name or, when that is empty or taken,
    // by the default pattern. Null when the set already holds kMaxStopwatches.
    StopwatchSession *add(const QString &name = QString());
    // Removes a stopwatch other than the first; its section goes at the next save.
    bool remove(int index);
    // Gives a stopwatch another name (cleaned as cleanStopwatchName does); false, and the name
    // stays, when it is empty or another stopwatch has it (letter case aside).
    bool rename(int index, const QString &name);

    // The default names: the pattern with %1 replaced by a number (the first stopwatch's is 1,
    // an added one's the lowest free from 2). "Stopwatch %1" unless set.
    void setNamePattern(const QString &pattern) { m_namePattern = pattern; }
    QString defaultName(int n) const { return m_namePattern.arg(n); }

    // How every stopwatch shows its times, those added later too (StopwatchSession::setTimeFormat).
    void setTimeFormat(TimeFormat format);
    TimeFormat timeFormat() const { return m_timeFormat; }
    // One frame of the screen, for every stopwatch (StopwatchSession::setFramePause).
    void setFramePause(int msecs);

    TimerThread *refreshThread() const { return m_refresh.get(); }
    // Delays the save of a change to the set (add, remove, rename, select).
    QTimer *saveTimer() const { return m_saveTimer; }

    // Brings back every stored stopwatch, resuming those that were running (once, at start).
    void restoreState();
    // Hands a snapshot of every stopwatch to the writer; a failure is told by saveFailed when asked.
    void saveState(bool reportFailure);
    // Returns once every save asked for so far is on disk or has failed.
    void waitForSaves();
    // Ends the refresh and writes the state a last time (the end of the program).
    void shutdown();
    // How many saves reached the file writer; for tests and benchmarks.
    int writtenSaves() const;

signals:
    void stopwatchAdded(int index);
    // The session is shut down and deleted once control returns to the event loop.
    void stopwatchRemoved(int index);
    void stopwatchRenamed(int index, const QString &name);
    void selectionChanged(int index);
    // A save of every stopwatch reached the disk, or failed (reported for the saves asked so).
    void stateSaved();
    void saveFailed(const QString &error);

private:
    struct Entry
    {
        std::unique_ptr<StopwatchSession> session;
        int number = 0;
        QString name;
    };
    StopwatchSession *addEntry(int number, const QString &name);
    bool nameTaken(const QString &name, int except) const;
    QString freeDefaultName() const;
    int freeNumber() const;
    StoredStopwatchSet snapshot() const;
    void changed();

    std::unique_ptr<TimerThread> m_refresh; // outlives every session
    std::vector<Entry> m_entries;
    std::unique_ptr<StateSetSaver> m_saver;
    QTimer *m_saveTimer = nullptr;
    AppIni *m_store = nullptr;
    QString m_namePattern;
    QList<int> m_removed; // sections every save drops (numbers are not given again)
    int m_highestNumber = 1;
    int m_selected = 0;
    TimeFormat m_timeFormat = TimeFormat::Hundredths;
    int m_framePause = 4;
    bool m_ownsState = false;
    bool m_shutDown = false;
};

#pragma once

#include "app/CommandFrame.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class InstanceBusThread;

// The running instances of one program file find each other, and take commands from other
// programs, over local sockets in a folder that only the user can open.
//
// Every instance listens on "<hash>-<pid>" in that folder, where hash is the first 16 hex digits
// of the SHA-256 of its program file's full path (UTF-8) and pid its process id. Whoever connects
// is sent an identity frame (process id and program path) and may then send command frames
// (app/CommandFrame.h). The commands become RemoteCommandEvents posted to the receiver, in the
// order they arrived, so they run only once its thread's event loop runs.
//
// The sockets are served on a thread of their own: a flood of frames or a client that never
// finishes cannot hold up the user interface, and an instance answers a search even while its
// user-interface thread is busy (another instance searching at the same moment, for one).
class InstanceBus : public QObject
{
    Q_OBJECT

public:
    // Takes part in the bus as programFilePath. receiver must live on the thread that makes the
    // bus and outlive it.
    InstanceBus(const QString &programFilePath, QObject *receiver, QObject *parent = nullptr);
    ~InstanceBus() override;

    // How long a connection to this instance may last and how many bytes it may bring, by
    // default kConnectionDeadlineMs and kConnectionByteLimit; set before listen().
    void setConnectionLimits(int deadlineMs, qint64 byteLimit);

    // What this instance answers a status request with; called on the receiver's thread, after
    // the commands that came before the request have run. Without one the answer is a clear
    // stopwatch this instance does not own. Set before listen().
    void setStatusProvider(std::function<RemoteStatus()> provider) { m_statusProvider = std::move(provider); }

    // Commands and status requests for one stopwatch named by a word (its name or number, named
    // command frames): run(word, message) runs the command on that stopwatch and answers false
    // when the word names none; status(word) tells its state (noSuchStopwatch set when it names
    // none). Both are called on the receiver's thread in the order of the frames. Without them a
    // named frame names no stopwatch. Set before listen().
    struct NamedCommands
    {
        std::function<bool(const QString &word, int message)> run;
        std::function<RemoteStatus(const QString &word)> status;
    };
    void setNamedCommands(NamedCommands named) { m_named = std::move(named); }

    // Starts listening. False, with errorString() saying why, when the folder is not safe or the
    // socket cannot be made; the program then runs on its own, unseen by other instances.
    bool listen();
    bool isListening() const { return !m_socketPath.isEmpty(); }
    QString socketPath() const { return m_socketPath; }
    QString errorString() const { return m_error; }

    // Whether another live instance of this program file answers; with tellToExit each one found
    // is sent the Exit command.
    bool findOtherInstances(bool tellToExit = false) const;

    // The bus of this process that listens, or nullptr.
    static InstanceBus *current();

    // The folder of the sockets: $LAPSMITH_INSTANCE_DIR when set, else "lapsmith" in
    // $XDG_RUNTIME_DIR, else "lapsmith-<uid>" in the temporary folder. Created with mode 0700 when
    // missing; a name that is no real folder (a link, a file, a pipe), a folder of another user,
    // or one that others may open is not used. When the usual folder cannot be used (anyone may make
    // "lapsmith-<uid>" first in a shared temporary folder), the fallback folder is used instead,
    // made and checked the same way, and note says so. Empty, with error set, when neither can be
    // used; a folder named by $LAPSMITH_INSTANCE_DIR has no fallback.
    static QString socketFolder(QString *error = nullptr, QString *note = nullptr);
    // "lapsmith" in the user's cache folder ($XDG_CACHE_HOME, else ~/.cache).
    static QString fallbackSocketFolder();
    // Where other instances may listen: the socket folder, and the fallback folder when it
    // exists and is safe.
    static QStringList searchFolders();
    static QString socketBaseName(const QString &programFilePath);

    // Counts the live instances of programFilePath other than this process that answer with
    // exactly that path (letter case included). Sockets whose process has gone are removed on the
    // way. Each instance has kAnswerTimeoutMs to answer and the whole search ends after
    // kSearchTimeoutMs; answers already there are still taken then. With tellToExit each one
    // found is sent the Exit command.
    static int findInstances(const QString &programFilePath, bool tellToExit);

    enum class Delivery {
        Delivered,    // the owner ran the command (or, for message 0, told its state)
        NoInstance,   // no other live instance of the program file answers
        NoOwner,      // instances answer, but none owns the stored state (or none tells)
        NotConfirmed, // the owner took the connection but did not confirm the command in time
    };
    // Sends message (a command number, or 0 for none) to the instance of programFilePath that owns
    // the stored stopwatch state, and waits until it has run; status gets the owner's state after
    // it. Exit is confirmed once it is sent: the owner ends on it.
    static Delivery sendToOwner(const QString &programFilePath, int message, RemoteStatus *status);
    // The same for the stopwatch stopwatchWord names (empty: as sendToOwner). *status tells that
    // stopwatch, with noSuchStopwatch when the owner has none of that name or number.
    static Delivery sendToOwner(const QString &programFilePath, int message, const QString &stopwatchWord, RemoteStatus *status);

    static constexpr int kAnswerTimeoutMs = 200;
    // How long an instance may take to tell its state or to run a command sent to it.
    static constexpr int kStatusTimeoutMs = 5000;
    static constexpr int kSearchTimeoutMs = 1000;
    // A connection to an instance is dropped after this long, or after this many bytes.
    static constexpr int kConnectionDeadlineMs = 10000;
    static constexpr qint64 kConnectionByteLimit = 1024 * 1024;
    // At most this many connections are held at once; one more drops the one idle longest.
    static constexpr int kMaxConnections = 64;
    // How often the bus checks that its socket is still there (and makes it again if not).
    static constexpr int kSocketCheckIntervalMs = 1000;

private:
    QString m_programFilePath;
    QObject *m_receiver;
    QString m_socketPath;
    QString m_error;
    int m_deadlineMs = kConnectionDeadlineMs;
    qint64 m_byteLimit = kConnectionByteLimit;
    std::function<RemoteStatus()> m_statusProvider;
    NamedCommands m_named;
    std::unique_ptr<InstanceBusThread> m_thread;
};

// The main window asks this when it is first shown: true when another instance of this program
// file is running (this one then does not own the stored stopwatch state). False when this
// process takes no part in the bus.
bool findOtherInstances();

// The main window asks this when it is first shown: whether this instance owns the stopwatch
// state stored in dataFileName (the settings file in use). It does only when no other instance of
// this program file answers on the bus and it holds the lock beside that file (InstanceLock),
// which no second copy can take as well, with or without the bus. The lock is kept by a child of
// holder, so until holder is destroyed (after its last save). When the lock cannot be taken, one
// line on standard error says why. Without a settings file (the registry) the bus alone decides.
bool takeStateOwnership(QObject *holder, const QString &dataFileName);

#pragma once

#include <QString>

#include <memory>

class QLockFile;

// An exclusive lock on one file, held from tryLock() until unlock() or the object's end. The copy
// of the program that holds the lock beside the settings file in use owns the stopwatch state
// stored there; another copy, or one that cannot take the lock, leaves that state alone.
//
// On Unix the lock is an advisory flock() on "<settings file>.lock": the kernel drops it when the
// process ends, however it ends, so a crashed copy never leaves a lock behind, and the file itself
// is kept (removing it would let two copies lock two different files). It is opened without
// following a symbolic link, with mode 0600, closed on exec, and without waiting: a link, a
// folder, a pipe or a device at that name is refused, never followed, read or written.
class InstanceLock
{
public:
    enum class Outcome {
        Locked,     // this object holds the lock
        HeldByAnother, // another process (or another object of this one) holds it
        Unusable,   // the lock file cannot be opened or locked; errorString() says why
        CannotCreate, // there is no lock file and none may be made (a folder the user cannot
                      // write, a read-only file system): nobody of this user can lock there
    };

    InstanceLock();
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // The lock file beside dataFileName: the same name with ".lock" added.
    static QString lockFileNameFor(const QString &dataFileName);

    // Takes the lock on fileName, creating the file when missing; never waits. A lock already
    // held by this object is released first.
    Outcome tryLock(const QString &fileName);
    void unlock();
    bool isLocked() const;
    QString fileName() const { return m_fileName; }
    // Why the last tryLock() did not lock.
    QString errorString() const { return m_error; }

private:
    QString m_fileName;
    QString m_error;
#ifdef Q_OS_UNIX
    int m_fd = -1;
#else
    std::unique_ptr<QLockFile> m_lockFile;
#endif
};

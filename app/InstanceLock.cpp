#include "app/InstanceLock.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QLockFile>
#endif

using namespace Qt::StringLiterals;

InstanceLock::InstanceLock() = default;

InstanceLock::~InstanceLock()
{
    unlock();
}

QString InstanceLock::lockFileNameFor(const QString &dataFileName)
{
    return dataFileName + u".lock"_s;
}

#ifdef Q_OS_UNIX

InstanceLock::Outcome InstanceLock::tryLock(const QString &fileName)
{
    unlock();
    m_fileName = fileName;
    m_error.clear();
    const QByteArray native = QFile::encodeName(fileName);
    if (native.isEmpty()) {
        m_error = u"no file name"_s;
        return Outcome::Unusable;
    }
    // O_NONBLOCK: opening a pipe or a device never waits for the other end.
    int fd = -1;
    do {
        fd = ::open(native.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        // A lock file that is there but may not be written (made by an administrator beside a
        // program the user may not change) can still be locked for reading.
        do {
            fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0 && (errno == ENOENT || errno == EACCES || errno == EROFS || errno == EPERM)) {
            m_error = qt_error_string(errno);
            return Outcome::CannotCreate;
        }
    } else if (fd < 0 && errno == ENOENT) {
        m_error = qt_error_string(ENOENT); // the folder is not there
        return Outcome::CannotCreate;
    }
    if (fd < 0) {
        const int openError = errno;
        struct stat info {};
        if (openError == ELOOP && ::lstat(native.constData(), &info) == 0 && S_ISLNK(info.st_mode))
            m_error = u"it is a symbolic link"_s;
        else if (openError == EISDIR)
            m_error = u"it is a folder"_s;
        else
            m_error = qt_error_string(openError);
        return Outcome::Unusable;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        m_error = u"it is not a regular file"_s;
        ::close(fd);
        return Outcome::Unusable;
    }
    int locked = -1;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int lockError = errno;
        ::close(fd);
        if (lockError == EWOULDBLOCK) {
            m_error = u"another copy of the program holds it"_s;
            return Outcome::HeldByAnother;
        }
        m_error = qt_error_string(lockError);
        return Outcome::Unusable;
    }
    m_fd = fd;
    return Outcome::Locked;
}

void InstanceLock::unlock()
{
    if (m_fd >= 0) {
        // Closing the only descriptor of the open file releases the lock.
        ::close(m_fd);
        m_fd = -1;
    }
}

bool InstanceLock::isLocked() const
{
    return m_fd >= 0;
}

#else

InstanceLock::Outcome InstanceLock::tryLock(const QString &fileName)
{
    unlock();
    m_fileName = fileName;
    m_error.clear();
    auto lockFile = std::make_unique<QLockFile>(fileName);
    // Only a lock whose process has ended is stale, however old it is.
    lockFile->setStaleLockTime(0);
    if (lockFile->tryLock(0)) {
        m_lockFile = std::move(lockFile);
        return Outcome::Locked;
    }
    if (lockFile->error() == QLockFile::LockFailedError) {
        m_error = u"another copy of the program holds it"_s;
        return Outcome::HeldByAnother;
    }
    m_error = u"it cannot be created"_s;
    return Outcome::Unusable;
}

void InstanceLock::unlock()
{
    m_lockFile.reset();
}

bool InstanceLock::isLocked() const
{
    return m_lockFile && m_lockFile->isLocked();
}

#endif

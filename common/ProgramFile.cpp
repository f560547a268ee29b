#include "common/ProgramFile.h"

#include <QCoreApplication>
#include <QFile>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <unistd.h>

#include <mutex>
#endif

using namespace Qt::StringLiterals;

namespace {

#ifdef Q_OS_LINUX
// The file the kernel runs for this process; it follows every link to the program.
QByteArray executableBytes()
{
    QByteArray buffer(4096, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), size_t(buffer.size()));
        if (n <= 0)
            return QByteArray();
        if (n < buffer.size()) {
            buffer.truncate(qsizetype(n));
            return buffer;
        }
        if (buffer.size() >= 1024 * 1024)
            return QByteArray();
        buffer.resize(buffer.size() * 2);
    }
}

// A path to the folder named by bytes that no QString can name, through a handle of it that stays
// open until the program ends. Opened once per run (the program's folder does not change).
QString handlePathFor(const QByteArray &folderBytes)
{
    static std::mutex lock;
    static QByteArray openedFor;
    static int handle = -1;
    const std::lock_guard guard(lock);
    if (handle < 0 || openedFor != folderBytes) {
        const int fd = ::open(folderBytes.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return QString();
        if (handle >= 0)
            ::close(handle);
        handle = fd;
        openedFor = folderBytes;
    }
    return u"/proc/self/fd/%1"_s.arg(handle);
}
#endif

} // namespace

QByteArray programFileNativePath()
{
#ifdef Q_OS_LINUX
    const QByteArray bytes = executableBytes();
    if (bytes.startsWith('/'))
        return bytes;
#endif
    return QFile::encodeName(QCoreApplication::applicationFilePath());
}

QString programFolderPath(QString *displayName)
{
#ifdef Q_OS_LINUX
    const QByteArray program = executableBytes();
    const qsizetype slash = program.lastIndexOf('/');
    if (program.startsWith('/') && slash >= 0) {
        const QByteArray folderBytes = slash == 0 ? QByteArray("/") : program.left(slash);
        const QString decoded = QFile::decodeName(folderBytes);
        if (displayName)
            *displayName = decoded;
        if (QFile::encodeName(decoded) == folderBytes)
            return decoded;
        return handlePathFor(folderBytes);
    }
#endif
    // Qt's answer, which is empty when it cannot tell.
    const QString folder = QCoreApplication::applicationDirPath();
    if (displayName)
        *displayName = folder;
    return folder;
}

#include "common/AtomicFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// The device's cause, or a plain one where the device has none to give.
QString causeOf(const QSaveFile &file)
{
    if (file.error() == QFileDevice::NoError)
        return u"the data could not be written in full"_s;
    return file.errorString();
}

// A write may take only part of the bytes without a cause (the disk filled up during it); the
// next one then writes nothing and reports why.
bool writeAll(QSaveFile &file, const QByteArray &bytes, QString *cause)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) {
            *cause = causeOf(file);
            return false;
        }
        done += n;
    }
    return true;
}

// The bytes still in the device's buffer go to the disk here and not in commit(), which does not
// check that they did: a small file that fits the buffer whole would otherwise be renamed over
// the old one empty or cut short when the disk is full. As with writes, a flush that writes only
// part of the buffer gives no cause; the next one, which writes nothing, does.
bool flushAll(QSaveFile &file, QString *cause)
{
    qint64 pending = file.bytesToWrite();
    while (!file.flush()) {
        const qint64 left = file.bytesToWrite();
        if (left == 0 || left >= pending) {
            *cause = causeOf(file);
            return false;
        }
        pending = left;
    }
    return true;
}

// commit() syncs too but ignores a failure; a file system that only finds out at this point that
// it has no room for the data (a network share, thin storage) reports it here.
bool syncToDisk(QSaveFile &file, QString *cause)
{
    const int fd = file.handle();
    if (fd < 0)
        return true;
#ifdef Q_OS_WIN
    if (::_commit(fd) == 0)
        return true;
#else
    int result = 0;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    if (result == 0 || errno == EINVAL) // EINVAL: a file that cannot be synced, nothing to wait for
        return true;
#endif
    *cause = qt_error_string(errno);
    return false;
}

// QDir name filters read "*", "?" and "[" as wildcards; here they stand for themselves.
QString literalWildcard(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'*' || c == u'?' || c == u'[') {
            result += u'[';
            result += c;
            result += u']';
        } else {
            result += c;
        }
    }
    return result;
}

// The suffix QSaveFile gives its temporary file: "." and six letters A-Z, a-z.
constexpr qsizetype SaveFileSuffixLength = 7;

bool isSaveFileSuffix(QStringView suffix)
{
    if (suffix.size() != SaveFileSuffixLength || suffix.front() != u'.')
        return false;
    int upper = 0;
    for (const QChar c : suffix.sliced(1)) {
        if (c >= u'A' && c <= u'Z')
            ++upper;
        else if (!(c >= u'a' && c <= u'z'))
            return false;
    }
    // Six random letters of mixed case. A word in one case or capitalised (".backup", ".BACKUP",
    // ".Backup") is far more likely a copy the user made than a leftover, and is never touched;
    // the few leftovers that happen to look like that stay behind, which costs only disk space.
    const bool capitalised = upper == 1 && suffix.at(1).isUpper();
    return upper != 0 && upper != SaveFileSuffixLength - 1 && !capitalised;
}

} // namespace

bool writeFileAtomically(const QString &fileName, const QByteArray &bytes, QString *error)
{
    QSaveFile file(fileName);
    QString cause;
    if (!file.open(QIODevice::WriteOnly)) {
        cause = file.errorString();
    } else if (writeAll(file, bytes, &cause) && flushAll(file, &cause) && syncToDisk(file, &cause)) {
        if (file.commit())
            return true;
        // Every byte was written, so what failed is putting the new file in place of the old one,
        // and that often comes with no cause at all.
        cause = u"the file could not be replaced (%1)"_s.arg(file.errorString());
    }
    file.cancelWriting();
    if (error) {
        // The cause alone ("No such file or directory") does not say which file was meant.
        *error = u"Cannot save \"%1\": %2"_s.arg(QDir::toNativeSeparators(fileName), cause);
    }
    return false;
}

int removeStaleSaveFiles(const QString &fileName)
{
    const QFileInfo target(fileName);
    const QString name = target.fileName();
    if (name.isEmpty())
        return 0;
    const QDir folder = target.absoluteDir();
    const QStringList filter{literalWildcard(name) + u".??????"_s};
    const QFileInfoList candidates = folder.entryInfoList(
        filter, QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::CaseSensitive);
    const QDateTime limit = QDateTime::currentDateTimeUtc().addSecs(-60);
    int removed = 0;
    for (const QFileInfo &candidate : candidates) {
        const QString candidateName = candidate.fileName();
        if (!candidateName.startsWith(name)
            || !isSaveFileSuffix(QStringView(candidateName).sliced(name.size()))
            || !candidate.isFile() || candidate.isSymLink() || candidate.lastModified() >= limit)
            continue;
        if (QFile::remove(candidate.filePath()))
            ++removed;
    }
    return removed;
}

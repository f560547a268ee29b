#include "common/AtomicFile.h"

#include <QDir>
#include <QSaveFile>

using namespace Qt::StringLiterals;

bool WriteFileAtomically(const QString &fileName, const QByteArray &bytes, QString *error)
{
    QSaveFile file(fileName);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    if (written && file.commit())
        return true;
    if (error) {
        // The cause alone ("No such file or directory") does not say which file was meant, and a
        // failed rename at commit often comes with no cause at all.
        const bool notReplaced = written && file.error() != QFileDevice::WriteError;
        const QString cause = notReplaced ? u"the file could not be replaced (%1)"_s.arg(file.errorString())
                                          : file.errorString();
        *error = u"Cannot save \"%1\": %2"_s.arg(QDir::toNativeSeparators(fileName), cause);
    }
    if (!written)
        file.cancelWriting();
    return false;
}

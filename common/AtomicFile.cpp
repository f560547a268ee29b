#include "common/AtomicFile.h"

#include <QDir>
#include <QSaveFile>

namespace {

QString fileErrorText(const QString &action, const QString &fileName, const QString &reason)
{
    return QStringLiteral("%1 \"%2\": %3").arg(action, QDir::toNativeSeparators(fileName), reason);
}

} // namespace

bool WriteFileAtomically(const QString &fileName, const QByteArray &bytes, QString *error)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = fileErrorText(QStringLiteral("Cannot create file"), fileName, file.errorString());
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        if (error)
            *error = fileErrorText(QStringLiteral("Cannot write file"), fileName, file.errorString());
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = fileErrorText(QStringLiteral("Cannot write file"), fileName, file.errorString());
        return false;
    }
    return true;
}


#include "settings/AppIniClass.h"

#include "common/AtomicFile.h"
#include "common/TextEncoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>

#include <cstring>

AppIni *appIni = nullptr;

namespace {

const QString MainSection = QStringLiteral("Main");

QString fileErrorText(const QString &action, const QString &fileName, const QString &reason)
{
    return QStringLiteral("%1 \"%2\": %3").arg(action, QDir::toNativeSeparators(fileName), reason);
}

} // namespace

AppIni::AppIni()
    : m_registry(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                             QStringLiteral("Orvanta"), QStringLiteral("Lapsmith")))
    , m_decimalSeparator(QLocale::system().decimalPoint().isEmpty()
                             ? QChar(u'.')
                             : QLocale::system().decimalPoint().at(0))
{
}

AppIni::~AppIni() = default;

bool AppIni::setIniFileName(const QString &fileName)
{
    const std::lock_guard lock(m_lock);
    if (fileName == m_fileName)
        return true;
    m_fileName = fileName;
    m_ini.reset();
    m_readFailed = false;
    m_leftoversRemoved = false;
    m_dirty = false;
    m_error.clear();
    if (fileName.isEmpty())
        return true;

    auto ini = std::make_unique<IniFile>();
    bool ok = true;
    if (QFileInfo::exists(fileName)) {
        QByteArray bytes;
        if (!readFile(&bytes)) {
            m_readFailed = true;
            m_ini = std::move(ini);
            return false;
        }
        bool utf8WithMark = false;
        const QString text = decodeIniFileBytes(bytes, &utf8WithMark);
        bytes = QByteArray(); // no need to hold both while the text is parsed
        if (!utf8WithMark) {
            // Keep one encoding on disk from here on: the same lines, as UTF-8 with a mark.
            QString converted;
            const QStringList lines = splitLines(text);
            for (const QString &line : lines) {
                converted += line;
                converted += u"\r\n";
            }
            removeLeftoversOnce();
            ok = writeFileAtomically(fileName, encodeText(converted, TextEncoding::Utf8), &m_error);
        }
        ini->setText(text);
    }
    m_ini = std::move(ini);
    return ok;
}

// The whole file, if it is a regular file of at most kMaxFileBytes; anything else (a folder, a
// pipe that would block the open until someone writes to it, a device) counts as unreadable.
bool AppIni::readFile(QByteArray *bytes)
{
    const QFileInfo info(m_fileName); // follows a symbolic link to what it points at
    const QString tooLarge = QStringLiteral("the file is too large (more than %1 bytes)").arg(kMaxFileBytes);
    QString reason;
    if (!info.isFile()) {
        reason = QStringLiteral("it is not a regular file");
    } else if (info.size() > kMaxFileBytes) {
        reason = tooLarge;
    } else {
        QFile file(m_fileName);
        if (!file.open(QIODevice::ReadOnly)) {
            reason = file.errorString();
        } else {
            // Never more than a byte past the limit, however much the file has grown meanwhile.
            bytes->reserve(qsizetype(info.size()));
            char chunk[64 * 1024];
            for (;;) {
                const qint64 wanted = qMin(qint64(sizeof chunk), kMaxFileBytes + 1 - bytes->size());
                const qint64 n = wanted > 0 ? file.read(chunk, wanted) : 0;
                if (n < 0) {
                    reason = file.errorString();
                    break;
                }
                if (n == 0)
                    break;
                bytes->append(chunk, qsizetype(n));
            }
            if (reason.isEmpty() && bytes->size() > kMaxFileBytes)
                reason = tooLarge;
        }
    }
    if (reason.isEmpty())
        return true;
    bytes->clear();
    m_error = fileErrorText(QStringLiteral("Cannot open file"), m_fileName, reason);
    return false;
}

// A save cut short by a kill may have left its complete temporary file beside the file. Looked for
// once per file name, at its first write, so that saves stay cheap.
void AppIni::removeLeftoversOnce()
{
    if (m_leftoversRemoved)
        return;
    m_leftoversRemoved = true;
    removeStaleSaveFiles(m_fileName);
}

bool AppIni::readText(const QString &name, QString *text) const
{
    return m_ini->readValue(MainSection, name, text);
}

bool AppIni::flush()
{
    if (m_readFailed) {
        m_error = fileErrorText(QStringLiteral("Cannot write file"), m_fileName,
                                QStringLiteral("the file could not be read, so it is left as it is"));
        return false;
    }
    ++m_writeCount;
    removeLeftoversOnce();
    bool written = false;
    {
        const QByteArray bytes = m_ini->toFileBytes(); // megabytes for a long lap list: dropped at once
        if (bytes.size() > kMaxFileBytes) {
            // A file the next start would refuse must not replace one it reads.
            m_error = fileErrorText(QStringLiteral("Cannot save"), m_fileName,
                                    QStringLiteral("the settings would take %1 bytes, more than the %2 bytes "
                                                   "that are read back; the file is left as it is")
                                        .arg(bytes.size())
                                        .arg(kMaxFileBytes));
            return false;
        }
        written = m_writer ? m_writer(m_fileName, bytes, &m_error) : writeFileAtomically(m_fileName, bytes, &m_error);
    }
    if (!written)
        return false;
    m_dirty = false;
    return true;
}

bool AppIni::writeText(const QString &name, const QString &text)
{
    // A value written as it is stored changes nothing: the file is not rewritten for it (the
    // window writes its options at every start), unless an earlier write is still to be made.
    QString stored;
    if (!m_dirty && !m_readFailed && m_ini->readValue(MainSection, name, &stored) && stored == text)
        return true;
    m_ini->writeValue(MainSection, name, text);
    m_dirty = true;
    if (m_batchDepth > 0)
        return true;
    return flush();
}

void AppIni::beginBatch()
{
    // Held until the matching commit, so that no other thread's write lands inside the batch.
    m_lock.lock();
    ++m_batchDepth;
}

bool AppIni::commitBatch(QString *error)
{
    const std::lock_guard lock(m_lock);
    if (m_batchDepth == 0)
        return true;
    m_lock.unlock(); // the one taken by beginBatch; the guard still holds the store
    if (--m_batchDepth > 0 || !m_ini || !m_dirty)
        return true;
    const bool written = flush();
    if (!written && error)
        *error = m_error;
    return written;
}

QString AppIni::errorString() const
{
    const std::lock_guard lock(m_lock);
    return m_error;
}

QString AppIni::iniFileName() const
{
    const std::lock_guard lock(m_lock);
    return m_fileName;
}

int AppIni::fileWriteCount() const
{
    const std::lock_guard lock(m_lock);
    return m_writeCount;
}

void AppIni::setFileWriter(FileWriter writer)
{
    const std::lock_guard lock(m_lock);
    m_writer = std::move(writer);
}

qsizetype AppIni::valueCount() const
{
    const std::lock_guard lock(m_lock);
    if (m_ini)
        return m_ini->valueCount();
    return m_registry->allKeys().size();
}

bool AppIni::readBool(const QString &name, bool defaultValue) const
{
    return readInteger(name, defaultValue ? 1 : 0) != 0;
}

int AppIni::readInteger(const QString &name, int defaultValue) const
{
    const std::lock_guard lock(m_lock);
    if (!m_ini) {
        const QVariant v = m_registry->value(name);
        bool ok = false;
        const int result = v.toInt(&ok);
        return v.isValid() && ok ? result : defaultValue;
    }
    QString text;
    int result = 0;
    if (readText(name, &text) && parseIniInteger(text, &result))
        return result;
    return defaultValue;
}

DateTime AppIni::readDateTime(const QString &name, DateTime defaultValue) const
{
    const std::lock_guard lock(m_lock);
    if (!m_ini) {
        const QByteArray bytes = m_registry->value(name).toByteArray();
        if (bytes.size() != sizeof(double))
            return defaultValue;
        double result = 0;
        memcpy(&result, bytes.constData(), sizeof(double));
        return result;
    }
    QString text;
    double result = 0;
    if (!readText(name, &text))
        return defaultValue;
    if (parseIniFloat(text, m_decimalSeparator, &result))
        return result;
    // Written under a locale with the other decimal separator (the user changed the locale, or
    // carried the program to another machine): still the same clock value, so it is not lost.
    const QChar other = m_decimalSeparator == u'.' ? QChar(u',') : QChar(u'.');
    if (parseIniFloat(text, other, &result))
        return result;
    return defaultValue;
}

bool AppIni::writeBool(const QString &name, bool value)
{
    const std::lock_guard lock(m_lock);
    if (!m_ini) {
        m_registry->setValue(name, value ? 1 : 0);
        return true;
    }
    return writeText(name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool AppIni::writeInteger(const QString &name, int value)
{
    const std::lock_guard lock(m_lock);
    if (!m_ini) {
        m_registry->setValue(name, value);
        return true;
    }
    return writeText(name, QString::number(value));
}

bool AppIni::writeDateTime(const QString &name, DateTime value)
{
    const std::lock_guard lock(m_lock);
    if (!m_ini) {
        QByteArray bytes(sizeof(double), Qt::Uninitialized);
        memcpy(bytes.data(), &value, sizeof(double));
        m_registry->setValue(name, bytes);
        return true;
    }
    return writeText(name, formatIniFloat(value, m_decimalSeparator));
}

QList<DateTime> AppIni::readDateTimes(const QString &prefix, qsizetype count, DateTime defaultValue) const
{
    const std::lock_guard lock(m_lock);
    QList<DateTime> values;
    if (count <= 0)
        return values;
    if (m_ini && m_ini->readNumbers(MainSection, prefix, count, &values))
        return values;
    values.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        values.append(readDateTime(prefix + QString::number(i), defaultValue));
    return values;
}

bool AppIni::writeDateTimes(const QString &prefix, const QList<DateTime> &values)
{
    const std::lock_guard lock(m_lock);
    if (!m_ini) {
        for (qsizetype i = 0; i < values.size(); ++i)
            writeDateTime(prefix + QString::number(i), values.at(i));
        return true;
    }
    m_ini->writeNumbers(MainSection, prefix, values, m_decimalSeparator);
    m_dirty = true;
    if (m_batchDepth > 0)
        return true;
    return flush();
}

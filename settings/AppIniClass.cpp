#include "settings/AppIniClass.h"

#include "common/AtomicFile.h"
#include "common/TextEncoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>

#include <cstring>
#include <optional>
#include <utility>

namespace {

const QString MainSection = QStringLiteral("Main");

QString fileErrorText(const QString &action, const QString &fileName, const QString &reason)
{
    return QStringLiteral("%1 \"%2\": %3").arg(action, QDir::toNativeSeparators(fileName), reason);
}

} // namespace

AppIni::AppIni()
    : m_section(MainSection)
    , m_registry(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                             QStringLiteral("Orvanta"), QStringLiteral("Lapsmith")))
    , m_decimalSeparator(QLocale::system().decimalPoint().isEmpty()
                             ? QChar(u'.')
                             : QLocale::system().decimalPoint().at(0))
{
}

AppIni::~AppIni()
{
    if (!m_background)
        return;
    // Everything asked for is written before the store goes: the end of the program waits for it.
    {
        const std::lock_guard queue(m_background->mutex);
        m_background->stopping = true;
        m_background->changed.notify_all();
    }
    m_background->thread.join();
}

bool AppIni::setIniFileName(const QString &fileName)
{
    waitForWrites(); // what was asked for the old file goes there
    if (fileName.isEmpty()) {
        const std::lock_guard lock(m_lock);
        return open(DataFileLocation());
    }
    return setDataFile(DataFileLocation::named(fileName));
}

bool AppIni::setDataFile(const DataFileLocation &location)
{
    waitForWrites();
    const std::lock_guard lock(m_lock);
    return open(location);
}

DataFileLocation AppIni::dataFile() const
{
    const std::lock_guard lock(m_lock);
    return m_location;
}

bool AppIni::open(const DataFileLocation &location)
{
    const QString fileName = location.filePath();
    if (fileName == m_fileName && location.seedFilePath() == m_location.seedFilePath()) {
        m_location = location;
        return true;
    }
    m_fileName = fileName;
    m_location = location;
    m_ini.reset();
    m_readFailed = false;
    m_leftoversRemoved = false;
    m_dirty = false;
    m_error.clear();
    if (fileName.isEmpty())
        return true;

    auto ini = std::make_unique<IniFile>();
    bool ok = true;
    const bool exists = QFileInfo::exists(fileName);
    // An administrator's defaults, read in place of a per-user file that does not exist yet.
    const QString seed = exists ? QString() : location.seedFilePath();
    if (exists || (!seed.isEmpty() && QFileInfo::exists(seed))) {
        QByteArray bytes;
        if (!readFile(exists ? fileName : seed, &bytes)) {
            m_ini = std::move(ini);
            // The user's own file stays as it is; the defaults are only a start and may be left.
            if (exists)
                m_readFailed = true;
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
            ok = writeFile(encodeText(converted, TextEncoding::Utf8));
        }
        ini->setText(text);
    }
    m_ini = std::move(ini);
    return ok;
}

namespace {

// Writes the data file whole. The per-user file's folder is made first when it does not exist yet
// (at the first save of a new user); the program's own folder is never made anew.
bool writeDataFile(const QString &fileName, const DataFileLocation &location, const AppIni::FileWriter &writer,
                   const QByteArray &bytes, QString *error)
{
    const QString folder = QFileInfo(fileName).path();
    if (location.isPerUser() && !QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        *error = QStringLiteral("Cannot save \"%1\": the folder \"%2\" could not be created")
                     .arg(QDir::toNativeSeparators(fileName), QDir::toNativeSeparators(folder));
        return false;
    }
    return writer ? writer(fileName, bytes, error) : writeFileAtomically(fileName, bytes, error);
}

} // namespace

bool AppIni::writeFile(const QByteArray &bytes)
{
    QString error;
    const bool written = writeDataFile(m_fileName, m_location, m_writer, bytes, &error);
    if (!written)
        m_error = shownError(error);
    return written;
}

// An error text that names the file as people read it.
QString AppIni::shownError(const QString &error) const
{
    const QString shown = m_location.displayPath();
    const QString native = QDir::toNativeSeparators(m_fileName);
    if (shown.isEmpty() || shown == native)
        return error;
    return QString(error).replace(native, shown);
}

// The whole file, if it is a regular file of at most kMaxFileBytes; anything else (a folder, a
// pipe that would block the open until someone writes to it, a device) counts as unreadable.
bool AppIni::readFile(const QString &fileName, QByteArray *bytes)
{
    const QFileInfo info(fileName); // follows a symbolic link to what it points at
    const QString tooLarge = QStringLiteral("the file is too large (more than %1 bytes)").arg(kMaxFileBytes);
    QString reason;
    if (!info.isFile()) {
        reason = QStringLiteral("it is not a regular file");
    } else if (info.size() > kMaxFileBytes) {
        reason = tooLarge;
    } else {
        QFile file(fileName);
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
    m_error = shownError(fileErrorText(QStringLiteral("Cannot open file"), fileName, reason));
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
    return m_ini->readValue(m_section, name, text);
}

// Called with lock held once by this thread (no batch of its own open); lets go of it while the
// file is written.
bool AppIni::flush(Lock &lock)
{
    if (m_readFailed) {
        m_error = shownError(fileErrorText(QStringLiteral("Cannot write file"), m_fileName,
                                           QStringLiteral("the file could not be read, so it is left as it is")));
        return false;
    }
    if (m_background)
        return askWriter(lock);
    return writeNow(lock);
}

// Makes the text and writes the file on this thread.
bool AppIni::writeNow(Lock &lock)
{
    ++m_writeCount;
    removeLeftoversOnce();
    QByteArray bytes = m_ini->toFileBytes(); // megabytes for a long lap list: dropped at once
    if (bytes.size() > kMaxFileBytes) {
        // A file the next start would refuse must not replace one it reads.
        m_error = shownError(fileErrorText(QStringLiteral("Cannot save"), m_fileName,
                                QStringLiteral("the settings would take %1 bytes, more than the %2 bytes "
                                               "that are read back; the file is left as it is")
                                    .arg(bytes.size())
                                    .arg(kMaxFileBytes)));
        return false;
    }
    const quint64 generation = ++m_textGeneration;
    const QString fileName = m_fileName;
    const DataFileLocation location = m_location;
    const FileWriter writer = m_writer;
    QString error;
    bool written = false;
    lock.unlock();
    {
        const std::lock_guard fileLock(m_fileLock);
        if (generation < m_writtenGeneration) {
            written = true; // a newer text, which holds this one's values, is on disk already
        } else {
            written = writeDataFile(fileName, location, writer, bytes, &error);
            if (written)
                m_writtenGeneration = generation;
        }
    }
    bytes = QByteArray();
    lock.lock();
    if (!written) {
        m_error = shownError(error);
        return false;
    }
    // Values written since this text was made are still to be saved.
    if (generation == m_textGeneration)
        m_dirty = false;
    return true;
}

// Hands the write to the writer. On the writer's home thread it returns at once; on any other it
// waits for the outcome of the write that holds it, letting go of the store meanwhile (a thread
// that holds a section scope cannot let go of it, and writes on its own instead).
bool AppIni::askWriter(Lock &lock)
{
    Background &b = *m_background;
    const bool home = std::this_thread::get_id() == b.home;
    if (!home && m_scopeDepth > 0)
        return writeNow(lock);
    quint64 ticket = 0;
    {
        const std::lock_guard queue(b.mutex);
        ticket = ++b.asked;
        if (!home)
            b.waiter = true;
        b.changed.notify_all();
    }
    if (home)
        return true;
    lock.unlock();
    bool written = false;
    {
        std::unique_lock queue(b.mutex);
        b.changed.wait(queue, [&] { return b.done >= ticket; });
        // The newest write that holds these values tells whether they are on disk.
        written = b.lastWritten;
    }
    lock.lock();
    return written;
}

// One write of the writer: the file made from a snapshot of what is in memory now. The snapshot
// shares everything with the store (a long lap list is not copied), and the text is made and the
// file written without the store's lock, so other threads go on reading and writing meanwhile.
bool AppIni::writeSnapshot(QString *error)
{
    Lock lock(m_lock);
    if (!m_ini || m_fileName.isEmpty())
        return true;
    if (m_readFailed) {
        m_error = shownError(fileErrorText(QStringLiteral("Cannot write file"), m_fileName,
                                           QStringLiteral("the file could not be read, so it is left as it is")));
        *error = m_error;
        return false;
    }
    ++m_writeCount;
    removeLeftoversOnce();
    std::optional<IniFile> snapshot(std::in_place, *m_ini);
    const quint64 generation = ++m_textGeneration;
    const QString fileName = m_fileName;
    const DataFileLocation location = m_location;
    const FileWriter writer = m_writer;
    lock.unlock();

    QByteArray bytes = snapshot->toFileBytes();
    QString failure;
    bool written = false;
    if (bytes.size() > kMaxFileBytes) {
        failure = fileErrorText(QStringLiteral("Cannot save"), fileName,
                                QStringLiteral("the settings would take %1 bytes, more than the %2 bytes "
                                               "that are read back; the file is left as it is")
                                    .arg(bytes.size())
                                    .arg(kMaxFileBytes));
    } else {
        const std::lock_guard fileLock(m_fileLock);
        if (generation < m_writtenGeneration) {
            written = true; // a newer text is on disk already
        } else {
            written = writeDataFile(fileName, location, writer, bytes, &failure);
            if (written)
                m_writtenGeneration = generation;
        }
    }
    bytes = QByteArray();
    lock.lock();
    // Let go of the shared data under the lock: a thread that changes the store next and finds
    // itself the only holder (a plain, unordered read of the count) changes it in place, after this.
    snapshot.reset();
    if (!written) {
        m_error = shownError(failure);
        *error = m_error;
        return false;
    }
    if (generation == m_textGeneration)
        m_dirty = false;
    return true;
}

void AppIni::runWriter()
{
    Background &b = *m_background;
    std::unique_lock queue(b.mutex);
    for (;;) {
        b.changed.wait(queue, [&] { return b.asked > b.done || b.stopping; });
        if (b.asked == b.done)
            break; // stopping, and nothing left to write
        // Every write asked for up to here put its values in memory first: the snapshot holds them.
        const quint64 target = b.asked;
        const bool waiter = std::exchange(b.waiter, false);
        b.busy = true;
        queue.unlock();

        QString error;
        const bool written = writeSnapshot(&error);

        queue.lock();
        const OutcomeHandler handler = b.handler;
        queue.unlock();
        if (handler)
            handler(written, error, !waiter);
        queue.lock();
        b.lastWritten = written;
        b.lastError = error;
        b.done = target;
        b.busy = false;
        b.changed.notify_all();
    }
}

void AppIni::startWriter()
{
    const std::lock_guard lock(m_lock);
    if (m_background)
        return;
    m_background = std::make_unique<Background>();
    m_background->home = std::this_thread::get_id();
    m_background->thread = std::thread([this] { runWriter(); });
}

bool AppIni::writesInBackground() const
{
    const std::lock_guard lock(m_lock);
    return m_background != nullptr;
}

void AppIni::waitForWrites()
{
    Background *b = nullptr;
    {
        const std::lock_guard lock(m_lock);
        b = m_background.get();
    }
    if (!b)
        return;
    std::unique_lock queue(b->mutex);
    b->changed.wait(queue, [&] { return b->done == b->asked && !b->busy; });
}

void AppIni::setOutcomeHandler(OutcomeHandler handler)
{
    Background *b = nullptr;
    {
        const std::lock_guard lock(m_lock);
        b = m_background.get();
    }
    if (!b)
        return;
    const std::lock_guard queue(b->mutex);
    b->handler = std::move(handler);
}

bool AppIni::writeText(Lock &lock, const QString &name, const QString &text)
{
    // A value written as it is stored changes nothing: the file is not rewritten for it (the
    // window writes its options at every start), unless an earlier write is still to be made.
    QString stored;
    if (!m_dirty && !m_readFailed && m_ini->readValue(m_section, name, &stored) && stored == text)
        return true;
    m_ini->writeValue(m_section, name, text);
    m_dirty = true;
    if (m_batchDepth > 0)
        return true;
    return flush(lock);
}

void AppIni::beginBatch()
{
    // Held until the matching commit, so that no other thread's write lands inside the batch.
    m_lock.lock();
    ++m_batchDepth;
}

bool AppIni::commitBatch(QString *error, bool write)
{
    Lock lock(m_lock);
    if (m_batchDepth == 0)
        return true;
    m_lock.unlock(); // the one taken by beginBatch; the guard still holds the store
    if (--m_batchDepth > 0 || !write || !m_ini || !m_dirty)
        return true;
    const bool written = flush(lock);
    if (!written && error)
        *error = m_error;
    return written;
}

AppIni::Batch::Batch(AppIni &store)
    : m_store(&store)
{
    store.beginBatch();
}

AppIni::Batch::~Batch()
{
    if (m_store)
        m_store->commitBatch(nullptr, false);
}

bool AppIni::Batch::commit(QString *error)
{
    if (!m_store)
        return true;
    AppIni *store = std::exchange(m_store, nullptr);
    return store->commitBatch(error, true);
}

AppIni::SectionScope::SectionScope(const AppIni &store, const QString &section)
    : m_store(store)
{
    store.m_lock.lock();
    ++store.m_scopeDepth;
    m_previous = store.m_section;
    store.m_section = section;
    if (!store.m_ini && section != MainSection)
        store.m_registry->beginGroup(section);
}

AppIni::SectionScope::~SectionScope()
{
    if (!m_store.m_ini && m_store.m_section != MainSection)
        m_store.m_registry->endGroup();
    m_store.m_section = m_previous;
    --m_store.m_scopeDepth;
    m_store.m_lock.unlock();
}

bool AppIni::hasSection(const QString &section) const
{
    const std::lock_guard lock(m_lock);
    if (!m_ini)
        return m_registry->childGroups().contains(section);
    return m_ini->hasSection(section);
}

bool AppIni::removeSection(const QString &section)
{
    Lock lock(m_lock);
    if (!m_ini) {
        m_registry->remove(section);
        return true;
    }
    if (!m_ini->removeSection(section))
        return true;
    m_dirty = true;
    if (m_batchDepth > 0)
        return true;
    return flush(lock);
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

QString AppIni::readString(const QString &name, const QString &defaultValue) const
{
    const std::lock_guard lock(m_lock);
    if (!m_ini) {
        const QVariant v = m_registry->value(name);
        return v.isValid() ? v.toString() : defaultValue;
    }
    QString text;
    return readText(name, &text) ? text : defaultValue;
}

bool AppIni::writeString(const QString &name, const QString &value)
{
    QString line = value;
    line.replace(u'\r', u' ').replace(u'\n', u' ');
    Lock lock(m_lock);
    if (!m_ini) {
        m_registry->setValue(name, line);
        return true;
    }
    return writeText(lock, name, line.trimmed());
}

bool AppIni::writeBool(const QString &name, bool value)
{
    Lock lock(m_lock);
    if (!m_ini) {
        m_registry->setValue(name, value ? 1 : 0);
        return true;
    }
    return writeText(lock, name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool AppIni::writeInteger(const QString &name, int value)
{
    Lock lock(m_lock);
    if (!m_ini) {
        m_registry->setValue(name, value);
        return true;
    }
    return writeText(lock, name, QString::number(value));
}

bool AppIni::writeDateTime(const QString &name, DateTime value)
{
    Lock lock(m_lock);
    if (!m_ini) {
        QByteArray bytes(sizeof(double), Qt::Uninitialized);
        memcpy(bytes.data(), &value, sizeof(double));
        m_registry->setValue(name, bytes);
        return true;
    }
    return writeText(lock, name, formatIniFloat(value, m_decimalSeparator));
}

QList<DateTime> AppIni::readDateTimes(const QString &prefix, qsizetype count, DateTime defaultValue) const
{
    const std::lock_guard lock(m_lock);
    QList<DateTime> values;
    if (count <= 0)
        return values;
    if (m_ini && m_ini->readNumbers(m_section, prefix, count, &values))
        return values;
    values.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        values.append(readDateTime(prefix + QString::number(i), defaultValue));
    return values;
}

bool AppIni::writeDateTimes(const QString &prefix, const QList<DateTime> &values)
{
    Lock lock(m_lock);
    if (!m_ini) {
        for (qsizetype i = 0; i < values.size(); ++i)
            writeDateTime(prefix + QString::number(i), values.at(i));
        return true;
    }
    m_ini->writeNumbers(m_section, prefix, values, m_decimalSeparator);
    m_dirty = true;
    if (m_batchDepth > 0)
        return true;
    return flush(lock);
}

QStringList AppIni::readStrings(const QString &prefix, qsizetype count) const
{
    const std::lock_guard lock(m_lock);
    if (count <= 0)
        return {};
    if (!m_ini) {
        QStringList values;
        values.reserve(count);
        const QStringList keys = m_registry->childKeys();
        for (qsizetype i = 0; i < count; ++i)
            values.append(QString());
        for (const QString &key : keys) {
            if (!key.startsWith(prefix, Qt::CaseInsensitive))
                continue;
            bool ok = false;
            const qsizetype n = QStringView(key).mid(prefix.size()).toLongLong(&ok);
            if (ok && n >= 0 && n < count && QString::number(n) == QStringView(key).mid(prefix.size()))
                values[n] = m_registry->value(key).toString();
        }
        return values;
    }
    return m_ini->readNumberedTexts(m_section, prefix, count);
}

bool AppIni::removeNumberedValues(const QString &prefix, const std::function<bool(qsizetype)> &drop)
{
    Lock lock(m_lock);
    if (!m_ini) {
        const QStringList keys = m_registry->childKeys();
        for (const QString &key : keys) {
            if (!key.startsWith(prefix, Qt::CaseInsensitive))
                continue;
            bool ok = false;
            const qsizetype n = QStringView(key).mid(prefix.size()).toLongLong(&ok);
            if (ok && n >= 0 && QString::number(n) == QStringView(key).mid(prefix.size()) && drop(n))
                m_registry->remove(key);
        }
        return true;
    }
    if (m_ini->removeNumbered(m_section, prefix, drop) == 0)
        return true;
    m_dirty = true;
    if (m_batchDepth > 0)
        return true;
    return flush(lock);
}

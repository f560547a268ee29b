/*
 * Runs the export without a window: checks the format word, loads the stored stopwatch, describes
 * it as a LapSheet at the given moment and writes the resulting bytes. Control runs straight
 * through runLapExportCommand, where each failure prints a line to err and returns its exit code.
 * The data file's bytes pass through readDataFile into a temporary copy, and AppIni is given only
 * that copy. The export is complete in memory before its first byte is written.
 */
#include "export/ExportCommand.h"

#include "export/LapExport.h"
#include "settings/AppIniClass.h"
#include "stopwatch/StatePersistence.h"
#include "stopwatch/TimeFormatSetting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// Flushed at once, so that the message is out before the caller returns its exit code.
void printLine(std::FILE *err, const QString &text)
{
    const QByteArray bytes = (text + u'\n').toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), err);
    std::fflush(err);
}

// The whole file, read as the store reads it (a regular file within the store's limit).
bool readDataFile(const QString &path, QByteArray *bytes, QString *cause)
{
    const QFileInfo info(path);
    // Tested before opening, since opening a named pipe can block until something writes to it.
    if (!info.isFile()) {
        *cause = u"it is not a regular file"_s;
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *cause = file.errorString();
        return false;
    }
    *bytes = file.read(AppIni::kMaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        *cause = file.errorString();
        return false;
    }
    // The read asked for one byte more than the limit, so a larger file shows itself here without
    // being read whole.
    if (bytes->size() > AppIni::kMaxFileBytes) {
        *cause = u"the file is too large (more than %1 bytes)"_s.arg(AppIni::kMaxFileBytes);
        return false;
    }
    return true;
}

} // namespace

int runLapExportCommand(const QString &formatWord, const QString &file, const DataFileLocation &location,
                        DateTime now, std::FILE *out, std::FILE *err)
{
    const bool csv = formatWord.compare(u"csv"_s, Qt::CaseInsensitive) == 0;
    const bool json = formatWord.compare(u"json"_s, Qt::CaseInsensitive) == 0;
    if (!csv && !json) {
        printLine(err, formatWord.isEmpty()
                           ? u"lapsmith: --export needs a format: --export csv|json [FILE]"_s
                           : u"lapsmith: --export knows the formats \"csv\" and \"json\", not \"%1\"."_s.arg(formatWord));
        return ExportBadUsage;
    }

    StoredStopwatch stored;
    TimeFormat format = TimeFormat::Hundredths; // the text columns as the window shows them
    QString source = location.filePath();
    // Without a data file the seed file is exported, if there is one. With neither, stored and
    // format keep their initial values and the export goes ahead.
    if (!QFileInfo::exists(source))
        source = location.seedFilePath();
    if (!source.isEmpty() && QFileInfo::exists(source)) {
        QByteArray bytes;
        QString cause;
        QTemporaryDir copyFolder;
        bool read = readDataFile(source, &bytes, &cause);
        if (read && !copyFolder.isValid()) {
            read = false;
            cause = u"no temporary folder for a copy of it: %1"_s.arg(copyFolder.errorString());
        }
        if (read) {
            // The store may rewrite what it reads (an old encoding is converted); it reads a copy.
            const QString copy = copyFolder.filePath(u"Data.ini"_s);
            QFile copyFile(copy);
            // write() may only fill a buffer, so a full disk can show first at flush(). The file
            // is also closed before AppIni opens it by name, so the store sees all the bytes.
            if (!copyFile.open(QIODevice::WriteOnly) || copyFile.write(bytes) != bytes.size() || !copyFile.flush()) {
                read = false;
                cause = u"no copy of it could be made: %1"_s.arg(copyFile.errorString());
            }
            copyFile.close();
            if (read) {
                AppIni ini;
                ini.setIniFileName(copy);
                stored = readStoredStopwatch(ini, now);
                format = readTimeFormatSetting(ini);
            }
        }
        if (!read) {
            // Both values go into a single arg() call, which replaces them in one pass; with
            // chained calls a "%2" inside the path would be replaced too.
            printLine(err, u"lapsmith: Cannot read \"%1\": %2"_s.arg(QDir::toNativeSeparators(source), cause));
            return ExportUnreadableData;
        }
    }

    const LapSheet sheet = lapSheetOf(stored, now);
    const QByteArray bytes = csv ? lapSheetCsv(sheet, format) : lapSheetJson(sheet, format);
    if (file.isEmpty() || file == u"-"_s) {
#ifdef Q_OS_WIN
        // In text mode every LF would gain a CR: CR CR LF after each CSV record.
        _setmode(_fileno(out), _O_BINARY);
#endif
        const size_t written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
        // fwrite may succeed by buffering alone; the flush brings out a full disk or a closed pipe
        // while the exit code can still tell of it.
        if (written != size_t(bytes.size()) || std::fflush(out) != 0 || std::ferror(out)) {
            printLine(err, u"lapsmith: Cannot write the export to standard output."_s);
            return ExportUnwritable;
        }
        return ExportWritten;
    }
    QString error;
    if (!saveLapExport(file, bytes, &error)) {
        printLine(err, u"lapsmith: "_s + error);
        return ExportUnwritable;
    }
    return ExportWritten;
}

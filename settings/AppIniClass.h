#pragma once

#include "settings/DataFileLocation.h"
#include "settings/IniFile.h"
#include "common/DateTime.h"
#include "common/LapLimit.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QSettings;

// Every option and the whole stopwatch state pass through this store. While an INI file name is
// set it keeps section "Main" of that file in memory and rewrites the file after each write;
// otherwise the values live in the per-user native settings (the registry on Windows). It may be
// used from several threads; the decimal separator and the file name are set before that.
class AppIni
{
public:
    AppIni();
    ~AppIni();
    AppIni(const AppIni &) = delete;
    AppIni &operator=(const AppIni &) = delete;

    // Points the store at an INI file, read whole now; an empty name returns to the native
    // settings. A file that is not UTF-8 with a byte-order mark is converted on the spot (see
    // decodeIniFileBytes). False when the file could not be read or converted (errorString() says
    // why); when it could not be read (no regular file, larger than kMaxFileBytes, an open or read
    // error) reads give their defaults and the file is never overwritten. The limit holds the
    // longest lap list a stopwatch keeps with room to spare (see LapLimit.h), and no write makes
    // the file larger than it: what the store writes, it reads back.
    bool setIniFileName(const QString &fileName);
    static constexpr qint64 kMaxFileBytes = kMaxSettingsFileBytes;
    QString iniFileName() const;

    // Points the store at the data file chosen for this run, as setIniFileName does with its
    // filePath(). While that file does not exist, its seedFilePath() (when it names one) is read
    // in its place and never written; the file and its folder are made at the first write.
    // Messages name the file by its displayPath().
    bool setDataFile(const DataFileLocation &location);
    // The data file in use: where it is (filePath(), folderPath()) and how to show it
    // (displayPath()). A plain setIniFileName gives a portable location of that name.
    DataFileLocation dataFile() const;
    bool usesRegistry() const { return !m_ini; }

    bool readBool(const QString &name, bool defaultValue) const;
    int readInteger(const QString &name, int defaultValue) const;
    DateTime readDateTime(const QString &name, DateTime defaultValue) const;
    QString readString(const QString &name, const QString &defaultValue) const;

    // Each write reaches the file at once, unless a batch is open. False when the file could not
    // be written: the value is kept in memory and the file on disk stays as it was. Once the
    // writer runs (startWriter), a write on the thread that started it returns as soon as the value
    // is in memory (false only when the file is known at once not to be writable).
    bool writeBool(const QString &name, bool value);
    bool writeInteger(const QString &name, int value);
    bool writeDateTime(const QString &name, DateTime value);
    // A text of one line (line breaks would end the value in the file: they are written as blanks).
    bool writeString(const QString &name, const QString &value);

    // A numbered run of date-time values: the same as readDateTime(prefix + i, defaultValue) for
    // i from 0 to count - 1, and writeDateTime(prefix + i, values[i]) for every value in order.
    // The INI file keeps such a run as the numbers themselves, shared with the list written.
    QList<DateTime> readDateTimes(const QString &prefix, qsizetype count, DateTime defaultValue) const;
    bool writeDateTimes(const QString &prefix, const QList<DateTime> &values);

    // A numbered run of texts: the same as readString(prefix + i, QString()) for i from 0 to
    // count - 1, in one pass over the section's lines (a sparse run, such as the laps' notes).
    QStringList readStrings(const QString &prefix, qsizetype count) const;
    // Drops every value prefix + N (N written without leading zeros) for which drop(N) is true;
    // written at once unless a batch is open.
    bool removeNumberedValues(const QString &prefix, const std::function<bool(qsizetype)> &drop);

    // Many writes, one rewrite of the file: while a batch is open, writes stay in memory and no
    // other thread's write lands among them; commit() writes the file once (batches nest; the
    // outermost commit writes). A batch that ends without commit() leaves its writes in memory,
    // not yet saved: the next write or commit takes them to the file.
    class [[nodiscard]] Batch
    {
    public:
        explicit Batch(AppIni &store);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

        // False when the file could not be written; error, when given, gets what went wrong.
        bool commit(QString *error = nullptr);

    private:
        AppIni *m_store; // null once committed
    };
    [[nodiscard]] Batch batch() { return Batch(*this); }

    // While one lives, the reads and writes of its thread go to another section of the INI file
    // (a group of the native settings) instead of "Main"; it holds the store meanwhile, so no
    // other thread's read or write lands in that section.
    class SectionScope
    {
    public:
        SectionScope(const AppIni &store, const QString &section);
        ~SectionScope();
        SectionScope(const SectionScope &) = delete;
        SectionScope &operator=(const SectionScope &) = delete;

    private:
        const AppIni &m_store;
        QString m_previous;
    };
    // Whether the file holds a section of that name; drops one with everything in it (written at
    // once unless a batch is open).
    bool hasSection(const QString &section) const;
    bool removeSection(const QString &section);

    // What went wrong in the last failed operation.
    QString errorString() const;

    // How many value lines the INI file holds; a stored count larger than this cannot be real.
    qsizetype valueCount() const;

    // How often the INI file has been written; lets tests and benchmarks count rewrites.
    int fileWriteCount() const;

    // The decimal separator of date-time values; the user's locale's by default.
    QChar decimalSeparator() const { return m_decimalSeparator; }
    void setDecimalSeparator(QChar separator) { m_decimalSeparator = separator; }

    // Replaces the file writer; tests use it to make a write fail as a full disk would. It runs
    // on the thread that writes the file.
    using FileWriter = std::function<bool(const QString &, const QByteArray &, QString *)>;
    void setFileWriter(FileWriter writer);

    // From now on the file is written by a thread of the store's own, the writer, so that the
    // calling thread (the user-interface thread) never waits for a file to be made or written:
    // its writes and commits only put their values in memory and ask for a write. The writer
    // takes a snapshot of everything in memory at that moment and writes the file from it, so
    // writes asked for while one is under way are written together by the next one, and the file
    // always ends with the newest values, the state's and the options' alike. A write or commit
    // on any other thread (a worker that saves the state) still waits for the write that holds
    // it and returns its outcome, as before. Once only; an INI file name is set before it.
    void startWriter();
    bool writesInBackground() const;
    // Returns once every write asked for so far has been written or has failed, and its outcome
    // told. Not while this thread holds a batch or a section scope.
    void waitForWrites();
    // Told, on the writer's thread, the outcome of each file write the writer makes: written, or
    // the error. report is false when the write held a waiting worker's write (a state save),
    // which tells its own outcome, so that one failed write is told once.
    using OutcomeHandler = std::function<void(bool written, const QString &error, bool report)>;
    void setOutcomeHandler(OutcomeHandler handler);

private:
    using Lock = std::unique_lock<std::recursive_mutex>;
    void beginBatch();
    bool commitBatch(QString *error, bool write);
    bool readText(const QString &name, QString *text) const;
    bool writeText(Lock &lock, const QString &name, const QString &text);
    bool flush(Lock &lock);
    bool writeNow(Lock &lock);
    bool askWriter(Lock &lock);
    bool writeSnapshot(QString *error);
    void runWriter();
    bool open(const DataFileLocation &location);
    bool readFile(const QString &fileName, QByteArray *bytes);
    bool writeFile(const QByteArray &bytes);
    QString shownError(const QString &error) const;
    void removeLeftoversOnce();

    // Every public call holds it: the state is saved on a worker thread while the user-interface
    // thread writes options. A batch holds it from its start to its commit. The file itself is
    // written without it (its text is made under it), so that a thread that writes an option
    // never waits for another one's disk write while holding it.
    mutable std::recursive_mutex m_lock;
    // Held while the file is written, so that writes reach the disk one at a time; a text older
    // than the one last written (its generation is lower) is not written after it.
    std::mutex m_fileLock;
    quint64 m_textGeneration = 0;    // of the last text made; guarded by m_lock
    quint64 m_writtenGeneration = 0; // of the last text written; guarded by m_fileLock
    mutable QString m_section; // where reads and writes go; guarded by m_lock
    std::unique_ptr<QSettings> m_registry;
    std::unique_ptr<IniFile> m_ini;
    QString m_fileName;
    DataFileLocation m_location;
    QString m_error;
    QChar m_decimalSeparator;
    int m_batchDepth = 0;
    bool m_dirty = false;
    bool m_readFailed = false;
    bool m_leftoversRemoved = false;
    int m_writeCount = 0;
    mutable int m_scopeDepth = 0; // section scopes open; guarded by m_lock
    FileWriter m_writer;

    // The writer's thread and what is asked of it.
    struct Background
    {
        std::thread::id home;   // the thread whose writes do not wait
        std::mutex mutex;       // guards the rest; may be taken under m_lock, never the other way
        std::condition_variable changed;
        quint64 asked = 0;      // writes asked for so far
        quint64 done = 0;       // of those, the ones a finished write held
        bool waiter = false;    // a write still to be made holds a worker's that waits for its outcome
        bool busy = false;
        bool stopping = false;
        bool lastWritten = true;
        QString lastError;
        OutcomeHandler handler;
        std::thread thread;
    };
    std::unique_ptr<Background> m_background;
};

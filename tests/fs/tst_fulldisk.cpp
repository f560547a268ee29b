// Saves on a file system that is full: the test mounts a small tmpfs of its own, fills it and
// checks that the old file stays byte for byte, the error says which file and why, and the save
// succeeds once there is room again. Sizes below and above the 16 KiB write buffer of QFileDevice:
// a small file is written to the disk only when the buffer is flushed.

#include "common/AtomicFile.h"
#include "export/LapExport.h"
#include "export/Report.h"
#include "export/ResultsText.h"
#include "settings/AppIniClass.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <sys/mount.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int FileSystemBytes = 256 * 1024;

// One of the program's savers, writing a file of about the given size whose content depends on
// generation. expected() is the bytes its last save should have left.
class Saver
{
public:
    virtual ~Saver() = default;
    virtual bool save(int size, int generation, QString *error) = 0;
    virtual QByteArray expected() const = 0;
};

class SettingsSaver : public Saver
{
public:
    explicit SettingsSaver(const QString &path) { m_ok = m_ini.setIniFileName(path); }
    bool opened() const { return m_ok; }
    bool save(int size, int generation, QString *error) override
    {
        // The store's lines in a copy of its own, for the bytes to expect.
        AppIni::Batch batch(m_ini);
        qsizetype bytes = 0;
        for (int i = 0; bytes < size; ++i) {
            const QString name = u"Lap"_s + QString::number(i);
            const QString value = QString::number(generation * 1000000 + i);
            m_ini.writeInteger(name, generation * 1000000 + i);
            m_mirror.writeValue(u"Main"_s, name, value);
            bytes = m_mirror.toFileBytes().size();
        }
        const bool ok = batch.commit();
        *error = m_ini.errorString();
        return ok;
    }
    QByteArray expected() const override { return m_mirror.toFileBytes(); }

private:
    AppIni m_ini;
    IniFile m_mirror;
    bool m_ok = false;
};

class ResultsSaver : public Saver
{
public:
    explicit ResultsSaver(const QString &path) : m_path(path) {}
    bool save(int size, int generation, QString *error) override
    {
        QStringList lines;
        qsizetype bytes = 0;
        for (int i = 0; bytes < size; ++i) {
            lines.append(u"Lap %1\t00:00:0%2.00\t00:%3:00.00"_s.arg(i).arg(generation).arg(i % 60, 2, 10, QChar(u'0')));
            bytes += lines.last().size() + 2;
        }
        m_expected = resultsTextBytes(lines, TextEncoding::Utf8);
        return saveResultsFile(m_path, lines, TextEncoding::Utf8, error);
    }
    QByteArray expected() const override { return m_expected; }

private:
    QString m_path;
    QByteArray m_expected;
};

class ReportSaver : public Saver
{
public:
    explicit ReportSaver(const QString &path) : m_path(path) {}
    bool save(int size, int generation, QString *error) override
    {
        QString document = u"<html><body>\r\n"_s;
        while (document.size() < size)
            document += u"<p>Lap %1</p>\r\n"_s.arg(generation);
        document += u"</body></html>"_s;
        m_expected = reportFileBytes(document);
        return writeReportFile(m_path, document, error);
    }
    QByteArray expected() const override { return m_expected; }

private:
    QString m_path;
    QByteArray m_expected;
};

// The lap exports, CSV and JSON, through the writer they share with Save.
class LapExportSaver : public Saver
{
public:
    LapExportSaver(const QString &path, bool json) : m_path(path), m_json(json) {}
    bool save(int size, int generation, QString *error) override
    {
        LapSheet sheet;
        sheet.state = LapSheet::State::Stopped;
        do {
            sheet.splitMSecs.append(qint64(sheet.splitMSecs.size() + 1) * 1000 + generation);
            sheet.totalMSecs = sheet.splitMSecs.constLast();
            m_expected = m_json ? lapSheetJson(sheet, TimeFormat::Hundredths) : lapSheetCsv(sheet, TimeFormat::Hundredths);
        } while (m_expected.size() < size);
        return saveLapExport(m_path, m_expected, error);
    }
    QByteArray expected() const override { return m_expected; }

private:
    QString m_path;
    bool m_json = false;
    QByteArray m_expected;
};

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

} // namespace

class TestFullDisk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void saveOnAFullDisk_data();
    void saveOnAFullDisk();
    void optionWriteOnAFullDisk_data();
    void optionWriteOnAFullDisk();

private:
    QString folder() const { return m_mount->path(); }
    // Fills the file system up, then frees free bytes again.
    void fill(qint64 free);

    std::unique_ptr<QTemporaryDir> m_mount;
    bool m_mounted = false;
};

void TestFullDisk::initTestCase()
{
    if (::geteuid() != 0)
        QSKIP("Mounting the small file system these tests fill up needs root; run them as root to check saves on a full disk.");
    m_mount = std::make_unique<QTemporaryDir>();
    QVERIFY(m_mount->isValid());
    // The system call, not mount(8): a child process would trip the thread sanitizer.
    const QByteArray options = "size=" + QByteArray::number(FileSystemBytes) + ",mode=0700";
    if (::mount("tmpfs", QFile::encodeName(folder()).constData(), "tmpfs", 0, options.constData()) != 0)
        QSKIP(qPrintable(u"Cannot mount a small tmpfs to fill up (%1); saves on a full disk are not checked."_s.arg(
            qt_error_string(errno))));
    m_mounted = true;
}

void TestFullDisk::cleanupTestCase()
{
    if (!m_mounted)
        return;
    if (::umount2(QFile::encodeName(folder()).constData(), 0) != 0)
        qWarning("umount %s: %s", qPrintable(folder()), qPrintable(qt_error_string(errno)));
    m_mounted = false;
}

void TestFullDisk::init()
{
    QDir dir(folder());
    const QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names)
        QVERIFY(dir.remove(name));
}

void TestFullDisk::fill(qint64 free)
{
    QFile filler(folder() + u"/filler"_s);
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    for (const qsizetype chunk : {64 * 1024, 4096, 1}) {
        const QByteArray bytes(chunk, 'f');
        while (filler.write(bytes) == chunk) {
        }
    }
    QVERIFY(filler.size() > 0);
    // tmpfs hands out whole pages, so this frees free bytes exactly.
    if (free > 0)
        QVERIFY(filler.resize(filler.size() - free));
}

void TestFullDisk::saveOnAFullDisk_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("free");
    const int small = 300;
    const int belowBuffer = 12 * 1024;
    const int aboveBuffer = 40 * 1024;
    for (const QString &writer : {u"settings"_s, u"results"_s, u"report"_s, u"csv"_s, u"json"_s}) {
        const QByteArray name = writer.toUtf8();
        QTest::newRow(name + ", small, no room") << writer << small << 0;
        QTest::newRow(name + ", below the buffer, no room") << writer << belowBuffer << 0;
        QTest::newRow(name + ", above the buffer, no room") << writer << aboveBuffer << 0;
        // Room for part of it: the writes and flushes are cut short without a cause of their own.
        QTest::newRow(name + ", below the buffer, room for part") << writer << belowBuffer << 8192;
        QTest::newRow(name + ", above the buffer, room for part") << writer << aboveBuffer << 8192;
    }
}

void TestFullDisk::saveOnAFullDisk()
{
    QFETCH(QString, writer);
    QFETCH(int, size);
    QFETCH(int, free);
    const QString path = folder() + (writer == u"settings"_s ? u"/Data.ini"_s
                                     : writer == u"results"_s ? u"/results.txt"_s
                                     : writer == u"csv"_s     ? u"/laps.csv"_s
                                     : writer == u"json"_s    ? u"/laps.json"_s
                                                              : u"/lapsmith.htm"_s);
    std::unique_ptr<Saver> saver;
    if (writer == u"settings"_s) {
        auto settings = std::make_unique<SettingsSaver>(path);
        QVERIFY(settings->opened());
        saver = std::move(settings);
    } else if (writer == u"results"_s) {
        saver = std::make_unique<ResultsSaver>(path);
    } else if (writer == u"csv"_s || writer == u"json"_s) {
        saver = std::make_unique<LapExportSaver>(path, writer == u"json"_s);
    } else {
        saver = std::make_unique<ReportSaver>(path);
    }

    QString error;
    QVERIFY2(saver->save(200, 1, &error), qPrintable(error));
    const QByteArray old = fileBytes(path);
    QCOMPARE(old, saver->expected());

    fill(free);
    QVERIFY(!saver->save(size, 2, &error));
    QCOMPARE(fileBytes(path), old);
    QVERIFY2(error.contains(u'"' + QDir::toNativeSeparators(path) + u'"'), qPrintable(error));
    QVERIFY2(error.contains(qt_error_string(ENOSPC)), qPrintable(error));
    // Nothing left beside it.
    const QStringList names = QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QCOMPARE(names.size(), 2);

    // Once there is room again the next save goes through.
    QVERIFY(QFile::remove(folder() + u"/filler"_s));
    QVERIFY2(saver->save(size, 3, &error), qPrintable(error));
    QCOMPARE(fileBytes(path), saver->expected());
}

// An option written through the store's writer, as the window writes it: the call returns at once,
// the writer's failure is told (to be shown) with the file and the cause, the file stays as it was
// and the value in memory; the next option written once there is room takes both to the file.
void TestFullDisk::optionWriteOnAFullDisk_data()
{
    QTest::addColumn<int>("laps");
    QTest::addColumn<int>("free");
    QTest::newRow("no laps, no room") << 0 << 0;
    QTest::newRow("laps above the buffer, room for part") << 2000 << 8192;
}

void TestFullDisk::optionWriteOnAFullDisk()
{
    QFETCH(int, laps);
    QFETCH(int, free);
    const QString path = folder() + u"/Data.ini"_s;
    struct Outcome
    {
        bool written = false;
        QString error;
        bool report = false;
        std::thread::id thread;
    };
    std::mutex mutex;
    QList<Outcome> outcomes;
    {
        AppIni store;
        store.setDecimalSeparator(u'.');
        QVERIFY(store.setIniFileName(path));
        QList<DateTime> values;
        for (int i = 1; i <= laps; ++i)
            values.append(i * 0.0001);
        AppIni::Batch batch(store);
        store.writeInteger(u"LapsCount"_s, laps);
        store.writeDateTimes(u"Lap"_s, values);
        store.writeBool(u"StayOnTop"_s, false);
        QVERIFY(batch.commit());
        const QByteArray old = fileBytes(path);

        store.startWriter();
        store.setOutcomeHandler([&](bool written, const QString &error, bool report) {
            const std::lock_guard lock(mutex);
            outcomes.append(Outcome{written, error, report, std::this_thread::get_id()});
        });
        fill(free);
        QVERIFY(store.writeBool(u"StayOnTop"_s, true)); // in memory; the writer writes the file
        store.waitForWrites();
        {
            const std::lock_guard lock(mutex);
            QCOMPARE(outcomes.size(), 1);
            const Outcome &failed = outcomes.first();
            QVERIFY(!failed.written);
            QVERIFY(failed.report);
            QVERIFY(failed.thread != std::this_thread::get_id());
            QVERIFY2(failed.error.contains(u'"' + QDir::toNativeSeparators(path) + u'"'), qPrintable(failed.error));
            QVERIFY2(failed.error.contains(qt_error_string(ENOSPC)), qPrintable(failed.error));
            QCOMPARE(store.errorString(), failed.error);
        }
        QCOMPARE(fileBytes(path), old);
        QVERIFY(store.readBool(u"StayOnTop"_s, false));
        const QStringList names =
            QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        QCOMPARE(names.size(), 2); // no temporary file left beside it

        QVERIFY(QFile::remove(folder() + u"/filler"_s));
        QVERIFY(store.writeBool(u"MetronomeOn"_s, true));
        store.waitForWrites();
        const std::lock_guard lock(mutex);
        QCOMPARE(outcomes.size(), 2);
        QVERIFY(outcomes.last().written);
    }
    const QByteArray bytes = fileBytes(path);
    QVERIFY(bytes.contains("StayOnTop=1\r\nMetronomeOn=1\r\n"));
    QVERIFY(bytes.contains("LapsCount=" + QByteArray::number(laps) + "\r\n"));
}

QTEST_GUILESS_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"

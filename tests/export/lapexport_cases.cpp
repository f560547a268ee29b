// Writes the lap exports of a table of stopwatches into a folder, each case as NAME.csv and
// NAME.json, and beside them NAME.expected.json with what the exports describe (written by Qt's
// own JSON writer, not by the exports' code), for check_lapexport.py to read both back with
// Python's csv and json modules and compare field by field.

#include "export/LapExport.h"
#include "stopwatch/StatePersistence.h"
#include "stopwatch/Stopwatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

struct Case
{
    QString name;
    LapSheet sheet;
    TimeFormat format = TimeFormat::Hundredths;
};

const QString HardNote = u"comma, \"quoted\" and\r\nCR LF, LF\nalone, CR\ralone, a\ttab, "
                         u"\u05e9\u05dc\u05d5\u05dd \u0639\u0627\u0644\u0645 (right to left), "
                         u"\U0001F3C3 and a trailing space "_s;

LapSheet sheet(LapSheet::State state, qint64 total, QList<qint64> splits, QStringList notes = {})
{
    LapSheet s;
    s.state = state;
    if (state != LapSheet::State::Reset)
        s.started = QDateTime(QDate(2026, 12, 25), QTime(14, 3, 7, 120), QTimeZone(3600));
    s.totalMSecs = total;
    s.splitMSecs = std::move(splits);
    s.notes = std::move(notes);
    return s;
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: lapexport_cases FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    using S = LapSheet::State;

    QList<Case> cases;
    cases.append({u"reset"_s, sheet(S::Reset, 0, {}), TimeFormat::Hundredths});
    cases.append({u"running_no_laps"_s, sheet(S::Running, 5123, {}), TimeFormat::Hundredths});
    cases.append({u"stopped_one_lap"_s, sheet(S::Stopped, 65432, {59995}, {u"first"_s}), TimeFormat::Hundredths});
    cases.append({u"running_laps"_s, sheet(S::Running, 400000, {1000, 2999, 3001, 99999, 359999},
                                           {QString(), HardNote, u"=1+2"_s, u"\"\""_s, u","_s}),
                  TimeFormat::Hundredths});
    // Each character that needs quotes alone in a note.
    cases.append({u"one_reason_each"_s, sheet(S::Stopped, 9000, {1000, 2000, 3000, 4000, 5000, 6000},
                                              {u"a,b"_s, u"a\"b"_s, u"a\rb"_s, u"a\nb"_s, u"a\tb"_s, u" a \x01\x1f "_s}),
                  TimeFormat::Hundredths});
    cases.append({u"stopped_tenths"_s, sheet(S::Stopped, 7200000, {59999, 60000, 3599999}), TimeFormat::Tenths});
    cases.append({u"stopped_seconds"_s, sheet(S::Stopped, 7200000, {59999, 60000, 3599999}), TimeFormat::Seconds});
    cases.append({u"stopped_milliseconds"_s, sheet(S::Stopped, 7200000, {1, 59999, 60000, 3599999}),
                  TimeFormat::Milliseconds});
    // Longer than a day: the text drops the days as the display does, the milliseconds keep them.
    cases.append({u"over_a_day"_s, sheet(S::Stopped, 90061001, {86399999, 86400000, 90061000}), TimeFormat::Hundredths});

    // 100,000 laps 0.81 s apart, every tenth with a note.
    {
        LapSheet big = sheet(S::Running, 100000LL * 810 + 5, {});
        for (qint64 i = 1; i <= 100000; ++i) {
            big.splitMSecs.append(i * 810 + (i % 7));
            big.notes.append(i % 10 == 0 ? u"note %1, \"x\""_s.arg(i) : QString());
        }
        cases.append({u"laps_100000"_s, big, TimeFormat::Hundredths});
    }

    // A real stopwatch through lapSheetOf: started, three laps, stopped.
    {
        Stopwatch watch;
        const DateTime t0 = 46000.5;
        watch.setCurrentTime(t0);
        watch.start(t0);
        for (const int ms : {1234, 2500, 4999}) {
            watch.setCurrentTime(t0 + ms / MSecsPerDay);
            watch.lap(watch.currentTime());
        }
        watch.setCurrentTime(t0 + 6000 / MSecsPerDay);
        watch.stop();
        LapSheet s = lapSheetOf(watch);
        s.notes = QStringList{u"a"_s, QString(), HardNote};
        cases.append({u"from_stopwatch"_s, s, TimeFormat::Hundredths});
    }

    for (const Case &c : std::as_const(cases)) {
        const QByteArray csv = lapSheetCsv(c.sheet, c.format, u':');
        const QByteArray json = lapSheetJson(c.sheet, c.format, u':');
        QJsonObject expected;
        expected[u"state"_s] = c.sheet.state == S::Running ? u"running"_s : c.sheet.state == S::Stopped ? u"stopped"_s : u"reset"_s;
        expected[u"started"_s] = c.sheet.started.isValid() ? QJsonValue(c.sheet.started.toMSecsSinceEpoch()) : QJsonValue();
        expected[u"startedOffset"_s] = c.sheet.started.isValid() ? c.sheet.started.offsetFromUtc() : 0;
        expected[u"timeFormat"_s] = timeFormatName(c.format);
        expected[u"totalMs"_s] = c.sheet.totalMSecs;
        QJsonArray splits;
        for (const qint64 split : c.sheet.splitMSecs)
            splits.append(split);
        expected[u"splits"_s] = splits;
        QJsonArray notes;
        for (qsizetype i = 0; i < c.sheet.splitMSecs.size(); ++i)
            notes.append(i < c.sheet.notes.size() ? c.sheet.notes.at(i) : QString());
        expected[u"notes"_s] = notes;
        if (!write(folder.filePath(c.name + u".csv"_s), csv) || !write(folder.filePath(c.name + u".json"_s), json)
            || !write(folder.filePath(c.name + u".expected.json"_s), QJsonDocument(expected).toJson())) {
            std::fprintf(stderr, "cannot write into %s\n", argv[1]);
            return 1;
        }
    }
    // The atomic save: the same bytes as written above.
    QString error;
    if (!saveLapExport(folder.filePath(u"saved.csv"_s), lapSheetCsv(cases.at(3).sheet, TimeFormat::Hundredths), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}

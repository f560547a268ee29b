/*
 * Checks the time texts in four precisions, the pause between refreshes of the display, and the
 * lap files written as CSV and JSON and read back from JSON. Times in a LapSheet are whole
 * milliseconds, while stopwatch values are doubles in days, so several tests cross between the two
 * and expect the exact millisecond back. The export tests build a LapSheet, turn it into bytes and
 * hand these to the reader or look into them. The tests of refused input also check the message,
 * and badJson checks that the caller's data stays untouched.
 */
#include "common/LapLimit.h"
#include "export/LapExport.h"
#include "export/LapImport.h"
#include "stopwatch/StatePersistence.h"
#include "stopwatch/TimeText.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// QFETCH and addColumn handle their values by meta type, and TimeFormat is used as a column below.
Q_DECLARE_METATYPE(TimeFormat)

class TestLapExport : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots in this order and calls a slot ending in _data first, to fill
    // the rows for the test it is named after.
    void timeFormats_data();
    void timeFormats();
    void formatsAgreeAndNeverRunAhead();
    void hundredthsAreTodaysText();
    void differences_data();
    void differences();
    void refreshPause_data();
    void refreshPause();
    void formatNames();
    void csvFields_data();
    void csvFields();
    void storedStopwatch_data();
    void storedStopwatch();
    void startMomentHasItsOffset();
    void jsonRoundTrip_data();
    void jsonRoundTrip();
    void badJson_data();
    void badJson();
    void badFiles();
};

void TestLapExport::timeFormats_data()
{
    QTest::addColumn<qint64>("msecs");
    QTest::addColumn<TimeFormat>("format");
    QTest::addColumn<QString>("expected");
    const auto H = TimeFormat::Hundredths, T = TimeFormat::Tenths, S = TimeFormat::Seconds, M = TimeFormat::Milliseconds;
    QTest::newRow("zero hundredths") << qint64(0) << H << u"00:00:00.00"_s;
    QTest::newRow("zero tenths") << qint64(0) << T << u"00:00:00.0"_s;
    QTest::newRow("zero seconds") << qint64(0) << S << u"00:00:00"_s;
    QTest::newRow("zero milliseconds") << qint64(0) << M << u"00:00:00.000"_s;
    // The same 59995 ms goes through all four formats. Digits are cut, never rounded, or the
    // seconds would already show 00:01:00 here, 5 ms early.
    QTest::newRow("59.995 hundredths") << qint64(59995) << H << u"00:00:59.99"_s;
    QTest::newRow("59.995 tenths") << qint64(59995) << T << u"00:00:59.9"_s;
    QTest::newRow("59.995 seconds") << qint64(59995) << S << u"00:00:59"_s;
    QTest::newRow("59.995 milliseconds") << qint64(59995) << M << u"00:00:59.995"_s;
    QTest::newRow("59.999 hundredths") << qint64(59999) << H << u"00:00:59.99"_s;
    QTest::newRow("59.999 seconds") << qint64(59999) << S << u"00:00:59"_s;
    QTest::newRow("60.000 seconds") << qint64(60000) << S << u"00:01:00"_s;
    QTest::newRow("0.099 tenths") << qint64(99) << T << u"00:00:00.0"_s;
    QTest::newRow("0.100 tenths") << qint64(100) << T << u"00:00:00.1"_s;
    QTest::newRow("0.009 hundredths") << qint64(9) << H << u"00:00:00.00"_s;
    QTest::newRow("0.001 milliseconds") << qint64(1) << M << u"00:00:00.001"_s;
    QTest::newRow("hour less a ms, tenths") << qint64(3599999) << T << u"00:59:59.9"_s;
    QTest::newRow("hour") << qint64(3600000) << M << u"01:00:00.000"_s;
    QTest::newRow("day less a ms") << qint64(86399999) << M << u"23:59:59.999"_s;
    // The hours wrap at 24, so 86400000 ms reads like zero and 86401000 ms like one second.
    QTest::newRow("a whole day is dropped") << qint64(86400000) << H << u"00:00:00.00"_s;
    QTest::newRow("day and a second") << qint64(86401000) << S << u"00:00:01"_s;
    QTest::newRow("sign dropped") << qint64(-1500) << T << u"00:00:01.5"_s;
}

void TestLapExport::timeFormats()
{
    QFETCH(qint64, msecs);
    QFETCH(TimeFormat, format);
    QFETCH(QString, expected);
    QCOMPARE(formatTimeTextMSecs(msecs, format, u':'), expected);
    // The same time as a clock difference in days, with the noise doubles bring.
    const DateTime start = 46000.5 + 1234.0 / MSecsPerDay;
    // Adding to a start near 46000 and subtracting it again leaves an error far below a
    // millisecond; the text must come out the same as from the whole number.
    const DateTime end = start + double(msecs) / MSecsPerDay;
    if (msecs >= 0)
        QCOMPARE(formatTimeText(end - start, format, u':'), expected);
    // Positions 2 and 5 hold the separators between hours, minutes and seconds. The point before
    // the decimals, at position 8, does not depend on the separator.
    QCOMPARE(formatTimeTextMSecs(msecs, format, u'.'), QString(expected).replace(2, 1, u'.').replace(5, 1, u'.'));
}

// Every format is the millisecond text cut short, so none runs ahead of another or of the time,
// and as the time goes on no text ever goes back.
void TestLapExport::formatsAgreeAndNeverRunAhead()
{
    // The strings start empty, and an empty string sorts before any text, so the first ordered
    // check passes.
    QString previous[4];
    const TimeFormat formats[4] = {TimeFormat::Milliseconds, TimeFormat::Hundredths, TimeFormat::Tenths, TimeFormat::Seconds};
    // Lengths of 00:00:00.000 and its shorter forms, in the order of the formats above. Seconds
    // take 8 and not 9 characters, as the point goes with the decimals.
    const qsizetype lengths[4] = {12, 11, 10, 8};
    // The test macros leave the enclosing function with a plain return, so this lambda must not
    // return a value.
    auto checkAt = [&](qint64 ms, bool ordered) {
        const QString full = formatTimeTextMSecs(ms, TimeFormat::Milliseconds, u':');
        for (int f = 0; f < 4; ++f) {
            const QString text = formatTimeTextMSecs(ms, formats[f], u':');
            QCOMPARE(text, full.left(lengths[f]));
            // Comparing strings orders them by time only because each field has a fixed width with
            // leading zeros.
            if (ordered)
                QVERIFY2(text >= previous[f], qPrintable(u"%1 after %2"_s.arg(text, previous[f])));
            previous[f] = text;
        }
    };
    // Every millisecond of the first 130 seconds, which takes in the changes at one and two
    // minutes.
    for (qint64 ms = 0; ms < 130000; ++ms)
        checkAt(ms, true);
    // Two seconds around the full hour. The first value only sets the texts that the following
    // ones are compared with.
    for (qint64 ms = 3599000; ms < 3601000; ++ms)
        checkAt(ms, ms > 3599000);
    // Stops one millisecond before the full day, where the text would fall back to 00:00:00 and
    // break the order.
    for (qint64 ms = 86398000; ms < 86400000; ++ms)
        checkAt(ms, ms > 86398000);
}

// Hundredths are the display's text of today, for any clock difference.
void TestLapExport::hundredthsAreTodaysText()
{
    // A fixed seed gives the same 200,000 differences in every run, so a failure can be repeated.
    QRandomGenerator random(20);
    for (int i = 0; i < 200000; ++i) {
        const DateTime start = 46000.0 + random.bounded(1.0);
        // The end lies up to two days after the start, so the dropping of whole days is covered
        // too.
        const DateTime end = start + random.bounded(2.0);
        // Compares the overload that takes a format with the one that takes none; a change to the
        // rounding of one must be made in both.
        QCOMPARE(formatTimeText(end - start, TimeFormat::Hundredths, u':'), formatTimeText(end - start, u':'));
    }
}

void TestLapExport::differences_data()
{
    QTest::addColumn<qint64>("msecs");
    QTest::addColumn<TimeFormat>("format");
    QTest::addColumn<QString>("expected");
    const auto H = TimeFormat::Hundredths, T = TimeFormat::Tenths, S = TimeFormat::Seconds, M = TimeFormat::Milliseconds;
    // A difference always carries a sign, zero included, and leaves out hours and minutes that are
    // zero.
    QTest::newRow("none") << qint64(0) << H << u"+0.00"_s;
    QTest::newRow("slower") << qint64(420) << H << u"+0.42"_s;
    QTest::newRow("faster") << qint64(-150) << H << u"-0.15"_s;
    // The cut goes towards zero, so -159 ms gives -0.15 and not -0.16.
    QTest::newRow("cut, not rounded") << qint64(-159) << H << u"-0.15"_s;
    QTest::newRow("tenths") << qint64(1999) << T << u"+1.9"_s;
    QTest::newRow("seconds") << qint64(-59999) << S << u"-59"_s;
    QTest::newRow("milliseconds") << qint64(7) << M << u"+0.007"_s;
    // Only the leading field goes without padding: 62150 ms is 1 minute and 2.15 seconds, written
    // 1:02.15.
    QTest::newRow("a minute") << qint64(-62150) << H << u"-1:02.15"_s;
    QTest::newRow("an hour") << qint64(3723450) << H << u"+1:02:03.45"_s;
    // Unlike the clock text, a difference does not drop days: 90061000 ms is 25 h, 1 min and 1 s.
    QTest::newRow("days stay hours") << qint64(90061000) << S << u"+25:01:01"_s;
    // The lowest qint64 has no positive counterpart in the type, so negating it would overflow.
    // The size of the number has to be taken another way, such as in an unsigned type.
    QTest::newRow("lowest") << std::numeric_limits<qint64>::min() << S << u"-2562047788015:12:55"_s;
}

void TestLapExport::differences()
{
    QFETCH(qint64, msecs);
    QFETCH(TimeFormat, format);
    QFETCH(QString, expected);
    QCOMPARE(formatDifferenceText(msecs, format, u':'), expected);
}

void TestLapExport::refreshPause_data()
{
    QTest::addColumn<TimeFormat>("format");
    QTest::addColumn<qint64>("shown");
    QTest::addColumn<int>("plain"); // the pause the size of the digits asks for
    QTest::addColumn<int>("frame"); // one frame of the screen
    QTest::addColumn<int>("pause");
    const auto H = TimeFormat::Hundredths, T = TimeFormat::Tenths, S = TimeFormat::Seconds, M = TimeFormat::Milliseconds;
    // Hundredths keep the pause of the digits' size, whatever the time.
    QTest::newRow("hundredths at a change") << H << qint64(120) << 10 << 4 << 10;
    // One millisecond is left until the next hundredth, yet the pause stays 10: hundredths do not
    // aim at the change of the digit.
    QTest::newRow("hundredths just before one") << H << qint64(129) << 10 << 4 << 10;
    QTest::newRow("hundredths of large digits") << H << qint64(129) << 60 << 4 << 60;
    QTest::newRow("hundredths in a row") << H << qint64(5400) << 100 << 4 << 100;
    // Tenths and seconds: until the digit changes, and a millisecond more.
    QTest::newRow("tenths") << T << qint64(1234) << 10 << 4 << 67;
    // At 1200 the next tenth comes at 1300, so the pause is 100 + 1. From 1234 it is 66 + 1, the
    // 67 of the row above.
    QTest::newRow("tenths at a change") << T << qint64(1200) << 60 << 4 << 101;
    QTest::newRow("tenths just before one") << T << qint64(1299) << 10 << 4 << 2;
    QTest::newRow("seconds at a change") << S << qint64(5000) << 10 << 4 << 1001;
    // 999 ms are left until 6000, and one more makes 1000.
    QTest::newRow("seconds a ms after one") << S << qint64(5001) << 10 << 4 << 1000;
    // The plain pause of 60 plays no part here: 600 ms are left until 6000, plus one.
    QTest::newRow("seconds midway") << S << qint64(5400) << 60 << 4 << 601;
    QTest::newRow("seconds just before one") << S << qint64(5999) << 10 << 4 << 2;
    QTest::newRow("seconds in a row") << S << qint64(5400) << 100 << 4 << 601;
    // The change is the wrap to 00:00:00 at 86400000, one millisecond away.
    QTest::newRow("seconds at the end of a day") << S << qint64(86399999) << 10 << 4 << 2;
    // Milliseconds: one frame of the screen.
    QTest::newRow("milliseconds at 240 Hz") << M << qint64(5999) << 10 << 4 << 4;
    QTest::newRow("milliseconds at 60 Hz") << M << qint64(5999) << 60 << 16 << 16;
    // A frame of 0 still gives a pause of 1, so the pause is never zero.
    QTest::newRow("milliseconds with no frame") << M << qint64(5999) << 10 << 0 << 1;
    // The next whole second above -200 is zero, 200 ms away, plus one.
    QTest::newRow("negative time") << S << qint64(-200) << 10 << 4 << 201;
}

void TestLapExport::refreshPause()
{
    QFETCH(TimeFormat, format);
    QFETCH(qint64, shown);
    QFETCH(int, plain);
    QFETCH(int, frame);
    QFETCH(int, pause);
    QCOMPARE(refreshPauseMSecs(format, shown, plain, frame), pause);
    // The checks below hold only for formats that wait for their digit. Negative times are left
    // out because the text drops the sign: -200 and the moment after the pause both read 00:00:00.
    if ((format != TimeFormat::Tenths && format != TimeFormat::Seconds) || shown < 0)
        return;
    // Woken after the pause, the display shows the next text, and it showed the same text up to
    // the millisecond before the change: the digit changes on time and never waits past it.
    const QString now = formatTimeTextMSecs(shown, format, u':');
    QVERIFY(formatTimeTextMSecs(shown + pause, format, u':') != now);
    // The pause is the way to the change plus one, so two less is the last millisecond of the old
    // text. For tenths at 1234 with a pause of 67, 1299 still shows .2 and 1301 shows .3.
    QCOMPARE(formatTimeTextMSecs(shown + pause - 2, format, u':'), now);
    // The longest wait comes right at a change, when a whole unit is left: 1001 ms for seconds.
    QVERIFY(pause <= timeFormatUnitMSecs(format) + 1);
}

void TestLapExport::formatNames()
{
    for (const TimeFormat f : {TimeFormat::Hundredths, TimeFormat::Tenths, TimeFormat::Seconds, TimeFormat::Milliseconds}) {
        TimeFormat back = TimeFormat::Hundredths;
        // Upper case on purpose: a name must be recognised whatever its case.
        QVERIFY(timeFormatFromName(timeFormatName(f).toUpper(), &back));
        QCOMPARE(back, f);
    }
    // An unknown or empty name must return false and leave the caller's value as it was, so a
    // caller can set its default beforehand.
    TimeFormat untouched = TimeFormat::Tenths;
    QVERIFY(!timeFormatFromName(u"minutes"_s, &untouched));
    QVERIFY(!timeFormatFromName(QString(), &untouched));
    QCOMPARE(untouched, TimeFormat::Tenths);
}

void TestLapExport::csvFields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    QTest::newRow("plain") << u"plain text"_s << u"plain text"_s;
    // An empty text gives an empty field, not a pair of quotes.
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("tab needs no quotes") << u"a\tb"_s << u"a\tb"_s;
    QTest::newRow("comma") << u"a,b"_s << u"\"a,b\""_s;
    // A quote inside is doubled and the whole field is wrapped in quotes, so the text ends in
    // three of them: two for the inner one, one to close.
    QTest::newRow("quotes doubled") << u"say \"hi\""_s << u"\"say \"\"hi\"\"\""_s;
    QTest::newRow("CR") << u"a\rb"_s << u"\"a\rb\""_s;
    QTest::newRow("LF") << u"a\nb"_s << u"\"a\nb\""_s;
    QTest::newRow("right to left") << u"\u05e9\u05dc\u05d5\u05dd"_s << u"\u05e9\u05dc\u05d5\u05dd"_s;
}

void TestLapExport::csvFields()
{
    QFETCH(QString, text);
    QFETCH(QString, field);
    QCOMPARE(csvField(text), field);
}

void TestLapExport::storedStopwatch_data()
{
    QTest::addColumn<bool>("clear");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<int>("state");
    QTest::addColumn<qint64>("total");
    // -1 stands for a sheet that has no start moment.
    QTest::addColumn<qint64>("startedBeforeNow");
    // Started 100 s before now with a lap at 10 s; stopped at 60 s (40 s ago).
    QTest::newRow("running") << false << false << int(LapSheet::State::Running) << qint64(100000) << qint64(100000);
    // The expected start is now less the 60 s measured, not the stored start of 100 s ago.
    QTest::newRow("stopped") << false << true << int(LapSheet::State::Stopped) << qint64(60000) << qint64(60000);
    // Clear wins over stopped: the sheet is reset although both flags are set and the times are
    // filled in.
    QTest::newRow("clear") << true << true << int(LapSheet::State::Reset) << qint64(0) << qint64(-1);
}

void TestLapExport::storedStopwatch()
{
    QFETCH(bool, clear);
    QFETCH(bool, stopped);
    QFETCH(int, state);
    QFETCH(qint64, total);
    QFETCH(qint64, startedBeforeNow);
    // A fixed moment in place of the clock, so the expected values do not depend on when the test
    // runs.
    const DateTime now = dateTimeFromQDateTime(QDateTime(QDate(2026, 12, 25), QTime(15, 0)));
    StoredStopwatch stored;
    stored.isClear = clear;
    stored.isStopped = stopped;
    stored.startTime = now - 100000 / MSecsPerDay;
    // The current lap began when the first one ended: 100 s ago plus the 10 s of that lap.
    stored.startTimeLap = now - 90000 / MSecsPerDay;
    // Set in every row; the running one must ignore it and measure up to now, which gives 100000
    // and not 60000.
    stored.stopTime = now - 40000 / MSecsPerDay;
    stored.laps = {10000 / MSecsPerDay};
    const LapSheet sheet = lapSheetOf(stored, now);
    QCOMPARE(int(sheet.state), state);
    QCOMPARE(sheet.totalMSecs, total);
    if (startedBeforeNow < 0) {
        QVERIFY(!sheet.started.isValid());
        QVERIFY(sheet.splitMSecs.isEmpty());
    } else {
        // An exact comparison, so the way from days in a double back to a date must land on the
        // very millisecond.
        QCOMPARE(sheet.started, QDateTime(QDate(2026, 12, 25), QTime(15, 0)).addMSecs(-startedBeforeNow));
        QCOMPARE(sheet.splitMSecs, QList<qint64>{10000});
    }
}

// The test runs in a zone with a half-hour offset (St John's, -03:30 in December).
void TestLapExport::startMomentHasItsOffset()
{
    const QDateTime local(QDate(2026, 12, 25), QTime(14, 3, 7, 120));
    // The double holds only the local date and time, no zone; momentOf has to supply the offset
    // again.
    const QDateTime moment = momentOf(dateTimeFromQDateTime(local));
    QCOMPARE(moment, local);
    // Two QDateTime values are equal when they mean the same instant, whatever their offsets, so
    // the offset needs its own check.
    QCOMPARE(moment.offsetFromUtc(), local.offsetFromUtc());
    LapSheet sheet;
    sheet.state = LapSheet::State::Stopped;
    sheet.started = moment;
    sheet.totalMSecs = 1;
    const QByteArray json = lapSheetJson(sheet, TimeFormat::Hundredths);
    const int offset = local.offsetFromUtc() / 60;
    // The sign is written apart and the digits come from the absolute value: -210 minutes gives a
    // minus, 210 / 60 = 3 and 210 % 60 = 30, so -03:30.
    const QString expected = u"\"started\": \"2026-12-25T14:03:07.120%1%2:%3\""_s.arg(QChar(offset < 0 ? u'-' : u'+'))
                                 .arg(qAbs(offset) / 60, 2, 10, QChar(u'0')).arg(qAbs(offset) % 60, 2, 10, QChar(u'0'));
    QVERIFY2(json.contains(expected.toUtf8()), json.constData());
    // The exact offset is checked only when the environment sets this zone; the checks above work
    // in whatever zone the test runs.
    if (qgetenv("TZ") == "America/St_Johns")
        QCOMPARE(offset, -210);
}

void TestLapExport::jsonRoundTrip_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QList<qint64>>("splits");
    QTest::addColumn<QStringList>("notes");
    QTest::addColumn<TimeFormat>("format");
    // Holds what a JSON string must escape, which is quotes and control characters, and beyond
    // that right-to-left text and an emoji that takes two UTF-16 units.
    const QString hard = u"a, \"b\"\r\nc\td \u05e9\u05dc\u05d5\u05dd \U0001F3C3 \x01"_s;
    QTest::newRow("reset") << int(LapSheet::State::Reset) << qint64(0) << QList<qint64>{} << QStringList{} << TimeFormat::Hundredths;
    QTest::newRow("running, no laps") << int(LapSheet::State::Running) << qint64(5123) << QList<qint64>{} << QStringList{}
                                      << TimeFormat::Hundredths;
    // Two equal splits make a lap of zero length, which is allowed. In seconds the last split
    // reads 00:00:08, so it can come back as 8999 only from the milliseconds in the file.
    QTest::newRow("stopped, laps, notes, seconds")
        << int(LapSheet::State::Stopped) << qint64(9000) << QList<qint64>{1000, 1000, 8999} << QStringList{hard, QString(), u"x"_s}
        << TimeFormat::Seconds;
    // The last split equals the total, so the lap time after it is 0.
    QTest::newRow("lap taken at the stop") << int(LapSheet::State::Stopped) << qint64(8999) << QList<qint64>{8999}
                                           << QStringList{} << TimeFormat::Milliseconds;
    QList<qint64> many;
    for (qint64 i = 1; i <= 100000; ++i)
        many.append(i * 810);
    QTest::newRow("100,000 laps") << int(LapSheet::State::Running) << qint64(100000 * 810 + 3) << many << QStringList{}
                                  << TimeFormat::Tenths;
}

void TestLapExport::jsonRoundTrip()
{
    QFETCH(int, state);
    QFETCH(qint64, total);
    QFETCH(QList<qint64>, splits);
    QFETCH(QStringList, notes);
    QFETCH(TimeFormat, format);
    LapSheet sheet;
    sheet.state = LapSheet::State(state);
    sheet.totalMSecs = total;
    sheet.splitMSecs = splits;
    sheet.notes = notes;
    // A reset sheet has no start moment. The value is needed only for writing, and the test does
    // not compare it after loading.
    if (sheet.state != LapSheet::State::Reset)
        sheet.started = QDateTime::currentDateTime();
    LoadedLapFile loaded;
    QString error;
    QVERIFY2(parseLapJson(lapSheetJson(sheet, format), &loaded, &error), qPrintable(error));
    // Reading a reset file succeeds, but the results are marked as not valid, so there is nothing
    // more to compare.
    QCOMPARE(loaded.results.valid, sheet.state != LapSheet::State::Reset);
    if (!loaded.results.valid)
        return;
    QCOMPARE(durationMSecs(loaded.results.total), total);
    // The lap time is what has passed since the last split: 9000 - 8999 = 1, or the whole total
    // when there are no laps.
    QCOMPARE(durationMSecs(loaded.results.lapTime), total - (splits.isEmpty() ? 0 : splits.constLast()));
    QCOMPARE(loaded.results.laps.size(), splits.size());
    // The loaded laps are times since the start, like the splits, not the length of each lap.
    for (qsizetype i = 0; i < splits.size(); ++i)
        QCOMPARE(durationMSecs(loaded.results.laps.at(i)), splits.at(i));
    // A file without notes gives an empty list, not one empty note per lap.
    QCOMPARE(loaded.notes, notes);
}

void TestLapExport::badJson_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    // The beginning of a correct file, left open after a comma. Each row adds the rest, so that
    // only the part it is about is wrong.
    const QByteArray head = R"({"format": "lapsmith-laps", "version": 1, "state": "stopped", )";
    QTest::newRow("empty") << QByteArray() << u"not valid JSON"_s;
    QTest::newRow("results text") << QByteArray("Lap 2\t00:00:01.00\t00:00:03.00\r\n") << u"not valid JSON"_s;
    QTest::newRow("cut short") << (head + R"("totalMs": 3000, "lapTimeMs": 1000, "laps": [{"totalMs": 2)") << u"not valid JSON"_s;
    QTest::newRow("an array") << QByteArray("[1, 2]") << u"not a lap file"_s;
    QTest::newRow("another program's object") << QByteArray(R"({"laps": []})") << u"not a lap file"_s;
    // Sound apart from its version, so the refusal must name the version.
    QTest::newRow("later version")
        << QByteArray(R"({"format": "lapsmith-laps", "version": 2, "state": "stopped", "totalMs": 1, "lapTimeMs": 1, "laps": []})")
        << u"later version"_s;
    QTest::newRow("version as text")
        << QByteArray(R"({"format": "lapsmith-laps", "version": "1", "state": "stopped", "totalMs": 1, "lapTimeMs": 1, "laps": []})")
        << u"version"_s;
    QTest::newRow("unknown state")
        << QByteArray(R"({"format": "lapsmith-laps", "version": 1, "state": "paused", "totalMs": 1, "lapTimeMs": 1, "laps": []})")
        << u"state"_s;
    QTest::newRow("no total") << (head + R"("lapTimeMs": 1, "laps": []})") << u"totalMs"_s;
    QTest::newRow("total as text") << (head + R"("totalMs": "1", "lapTimeMs": 1, "laps": []})") << u"totalMs"_s;
    QTest::newRow("fraction of a ms") << (head + R"("totalMs": 1.5, "lapTimeMs": 1.5, "laps": []})") << u"totalMs"_s;
    QTest::newRow("negative total") << (head + R"("totalMs": -1, "lapTimeMs": -1, "laps": []})") << u"totalMs"_s;
    // Far beyond what a qint64 holds; it has to be refused while still a double, as converting it
    // would be undefined.
    QTest::newRow("huge total") << (head + R"("totalMs": 1e300, "lapTimeMs": 1e300, "laps": []})") << u"totalMs"_s;
    QTest::newRow("no lap time") << (head + R"("totalMs": 1, "laps": []})") << u"lapTimeMs"_s;
    QTest::newRow("no laps") << (head + R"("totalMs": 1, "lapTimeMs": 1})") << u"no list of laps"_s;
    // Messages count the laps from 1, so the first entry of the list is lap 1.
    QTest::newRow("lap not an object") << (head + R"("totalMs": 3, "lapTimeMs": 3, "laps": [1]})") << u"lap 1 is not an object"_s;
    QTest::newRow("lap without total") << (head + R"("totalMs": 3, "lapTimeMs": 3, "laps": [{"lap": 1}]})") << u"lap 1"_s;
    // The second split, 2000, lies before the first, 2500. Equal splits would pass, as the round
    // trip shows.
    QTest::newRow("splits go back")
        << (head + R"("totalMs": 3000, "lapTimeMs": 1000, "laps": [{"totalMs": 2500}, {"totalMs": 2000}]})") << u"lap 2 ends before"_s;
    QTest::newRow("lap past the total") << (head + R"("totalMs": 3000, "lapTimeMs": 0, "laps": [{"totalMs": 3001}]})")
                                        << u"after the total"_s;
    // 3000 - 2000 leaves 1000 for the current lap, and the file says 999; the two must agree to
    // the millisecond.
    QTest::newRow("lap time does not match")
        << (head + R"("totalMs": 3000, "lapTimeMs": 999, "laps": [{"totalMs": 2000}]})") << u"does not match"_s;
    QTest::newRow("note a number") << (head + R"("totalMs": 3000, "lapTimeMs": 1000, "laps": [{"totalMs": 2000, "note": 5}]})")
                                   << u"note"_s;
    QTest::newRow("reset with a time")
        << QByteArray(R"({"format": "lapsmith-laps", "version": 1, "state": "reset", "totalMs": 5, "lapTimeMs": 5, "laps": []})")
        << u"reset"_s;
    QByteArray tooMany = head + R"("totalMs": 0, "lapTimeMs": 0, "laps": [)";
    // Counts up to and including kMaxLaps, so the list is one lap too long. Laps at zero with a
    // total of zero break no other rule, which leaves the number of laps as the only reason to
    // refuse.
    for (qsizetype i = 0; i <= kMaxLaps; ++i)
        tooMany += i ? ",{\"totalMs\":0}" : "{\"totalMs\":0}";
    tooMany += "]}";
    QTest::newRow("more laps than a stopwatch keeps") << tooMany << u"more than the"_s;
}

void TestLapExport::badJson()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    LoadedLapFile loaded;
    // Values no file here contains, put in beforehand so that a parser writing into the result
    // before it has checked everything would be noticed.
    loaded.results.valid = true;
    loaded.results.laps = {0.5};
    loaded.notes = {u"kept"_s};
    QString error;
    QVERIFY(!parseLapJson(bytes, &loaded, &error));
    // Looks for part of the message only, so its wording may change around these words.
    QVERIFY2(error.contains(reason), qPrintable(error));
    // Nothing was handed on.
    QVERIFY(loaded.results.valid);
    QCOMPARE(loaded.results.laps, QList<DateTime>{0.5});
    QCOMPARE(loaded.notes, QStringList{u"kept"_s});
}

void TestLapExport::badFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    LoadedLapFile loaded;
    QString error;
    // The path of the folder itself, which exists but cannot be read as a file.
    QVERIFY(!loadLapJsonFile(dir.path(), &loaded, &error));
    QVERIFY2(error.contains(u"not a regular file"_s) && error.contains(u"left as it is"_s), qPrintable(error));
    QVERIFY(!loadLapJsonFile(dir.filePath(u"missing.json"_s), &loaded, &error));
    QVERIFY2(error.contains(u"missing.json"_s), qPrintable(error));

    LapSheet sheet;
    // The sheet gets no start moment, and the file must load all the same.
    sheet.state = LapSheet::State::Stopped;
    sheet.totalMSecs = 4000;
    sheet.splitMSecs = {1000, 3000};
    const QString path = dir.filePath(u"laps.json"_s);
    // Saved to disk and loaded from it below, so the path through a real file is covered and not
    // only the bytes in memory.
    QVERIFY(saveLapExport(path, lapSheetJson(sheet, TimeFormat::Hundredths), &error));
    QVERIFY(looksLikeLapJson(lapSheetJson(sheet, TimeFormat::Hundredths)));
    QVERIFY(!looksLikeLapJson(lapSheetCsv(sheet, TimeFormat::Hundredths)));
    QVERIFY2(loadLapJsonFile(path, &loaded, &error), qPrintable(error));
    QCOMPARE(loaded.results.laps.size(), 2);
    // With a byte-order mark in front (an editor may add one), it still reads.
    QFile file(path);
    // WriteOnly empties the file first, so the new bytes replace the saved ones.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("\xEF\xBB\xBF" + lapSheetJson(sheet, TimeFormat::Hundredths));
    // Closing writes out what QFile still buffers; the loader opens the file by its path and would
    // otherwise miss it.
    file.close();
    QVERIFY2(loadLapJsonFile(path, &loaded, &error), qPrintable(error));
}

// Makes a main with a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestLapExport)
#include "tst_lapexport.moc"

/*
 * Checks the arithmetic of a single Stopwatch with times made by hand, so no clock, thread or
 * event loop takes part. The tests pass absolute times, built from t0 and sec(), to start, lap and
 * setCurrentTime, then compare the totals and lap times that come out. stop takes no time of its
 * own: it freezes the last time given, so setCurrentTime has to come before it.
 */
#include "stopwatch/Stopwatch.h"
#include "stopwatch/TimeText.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestStopwatch : public QObject
{
    Q_OBJECT

private slots:
    void startStopResumeCountsOnlyRunningTime();
    void lapsAreSplitsAndTheLapLabelRestarts();
    void stopAfterLapFreezesTheLapTime();
    void clearKeepsStaleClockValues();
    void deleteLapKeepsTheInvariant_data();
    void deleteLapKeepsTheInvariant();
    void clockMovedBackShowsTheAbsoluteValue();

private:
    // Times are in days: 5 s becomes 5000 / 86400000, about 0.0000579.
    static DateTime sec(double s) { return s * 1000.0 / MSecsPerDay; }
    const DateTime t0 = 46000.25;
};

void TestStopwatch::startStopResumeCountsOnlyRunningTime()
{
    Stopwatch w;
    w.start(t0);
    QVERIFY(w.isRunning());
    QVERIFY(!w.isClear());
    QCOMPARE(w.lastSecond(), quint16(0));
    w.setCurrentTime(t0 + sec(5));
    w.stop();
    QVERIFY(!w.isRunning());
    QCOMPARE(w.stopTime(), t0 + sec(5));
    w.start(t0 + sec(65));
    // The seconds field of the resumed total: the second in progress does not tick.
    QCOMPARE(w.lastSecond(), quint16(5));
    // The resume at 65 s carried over the 5 s already counted, so 3 s more make 8 s and the 60 s
    // pause is left out.
    w.setCurrentTime(t0 + sec(68));
    w.stop();
    QCOMPARE(formatTimeText(w.elapsed()), u"00:00:08.00"_s);
    QCOMPARE(formatTimeText(w.lapElapsed()), u"00:00:08.00"_s);
    QVERIFY(w.lapStartMatchesLastSplit());
}

void TestStopwatch::lapsAreSplitsAndTheLapLabelRestarts()
{
    Stopwatch w;
    w.start(t0);
    w.lap(t0 + sec(10));
    QCOMPARE(formatTimeText(w.lapElapsed()), u"00:00:00.00"_s);
    w.lap(t0 + sec(25));
    QCOMPARE(w.laps().size(), 2);
    QCOMPARE(formatTimeText(w.laps().at(0)), u"00:00:10.00"_s);
    QCOMPARE(formatTimeText(w.laps().at(1)), u"00:00:25.00"_s);
    // laps() holds totals since the start, while lapTime() gives the difference to the total
    // before: 25 - 10 = 15 s for the second.
    QCOMPARE(formatTimeText(w.lapTime(0)), u"00:00:10.00"_s);
    QCOMPARE(formatTimeText(w.lapTime(1)), u"00:00:15.00"_s);
    w.setCurrentTime(t0 + sec(27));
    QCOMPARE(formatTimeText(w.lapElapsed()), u"00:00:02.00"_s);
    QVERIFY(w.lapStartMatchesLastSplit());
}

void TestStopwatch::stopAfterLapFreezesTheLapTime()
{
    Stopwatch w;
    w.start(t0);
    w.lap(t0 + sec(10));
    w.setCurrentTime(t0 + sec(12));
    w.stop();
    w.start(t0 + sec(100));
    // Two seconds of the second lap had passed at the stop; one more after the resume makes 3 s,
    // and the total goes from 12 s to 13 s.
    w.setCurrentTime(t0 + sec(101));
    // The lap label continues from its frozen two seconds, not from zero.
    QCOMPARE(formatTimeText(w.lapElapsed()), u"00:00:03.00"_s);
    QCOMPARE(formatTimeText(w.elapsed()), u"00:00:13.00"_s);
    QVERIFY(w.lapStartMatchesLastSplit());
}

void TestStopwatch::clearKeepsStaleClockValues()
{
    Stopwatch w;
    w.start(t0);
    w.lap(t0 + sec(1));
    w.setCurrentTime(t0 + sec(2));
    w.stop();
    w.clear();
    QVERIFY(w.isClear());
    QVERIFY(w.laps().isEmpty());
    // clear() empties the laps but leaves the times of the last run, so these say nothing about
    // the present state without isClear().
    QCOMPARE(w.startTime(), t0);
    QCOMPARE(w.stopTime(), t0 + sec(2));
    // The next start begins from zero.
    w.start(t0 + sec(50));
    QCOMPARE(w.startTime(), t0 + sec(50));
    QCOMPARE(w.startTimeLap(), t0 + sec(50));
    QCOMPARE(w.lastSecond(), quint16(0));
}

void TestStopwatch::deleteLapKeepsTheInvariant_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("remaining"); // lap time | total, oldest first
    // The totals are 10, 25 and 45 s. Without the middle one the last lap reaches back to 10 s and
    // becomes 45 - 10 = 35 s; its total stays.
    QTest::newRow("middle") << 1 << QStringList{u"00:00:10.00|00:00:10.00"_s, u"00:00:35.00|00:00:45.00"_s};
    QTest::newRow("newest") << 2 << QStringList{u"00:00:10.00|00:00:10.00"_s, u"00:00:15.00|00:00:25.00"_s};
    QTest::newRow("oldest") << 0 << QStringList{u"00:00:25.00|00:00:25.00"_s, u"00:00:20.00|00:00:45.00"_s};
    // Index 3 is one past the last of the three laps, and nothing is removed.
    QTest::newRow("out of range") << 3 << QStringList{u"00:00:10.00|00:00:10.00"_s, u"00:00:15.00|00:00:25.00"_s,
                                                      u"00:00:20.00|00:00:45.00"_s};
}

void TestStopwatch::deleteLapKeepsTheInvariant()
{
    QFETCH(int, index);
    QFETCH(QStringList, remaining);
    Stopwatch w;
    w.start(t0);
    for (double s : {10.0, 25.0, 45.0})
        w.lap(t0 + sec(s));
    w.deleteLap(index);
    QStringList rows;
    for (qsizetype i = 0; i < w.laps().size(); ++i)
        rows << formatTimeText(w.lapTime(i)) + u'|' + formatTimeText(w.laps().at(i));
    QCOMPARE(rows, remaining);
    QVERIFY(w.lapStartMatchesLastSplit());
    // Deleting all makes the current lap count from the start.
    while (!w.laps().isEmpty())
        w.deleteLap(0);
    QCOMPARE(w.startTimeLap(), w.startTime());
}

void TestStopwatch::clockMovedBackShowsTheAbsoluteValue()
{
    Stopwatch w;
    w.start(t0);
    // The current time lies 3 s before the start, so the difference is negative; the text shows
    // its size without a sign.
    w.setCurrentTime(t0 - sec(3));
    QCOMPARE(formatTimeText(w.elapsed()), u"00:00:03.00"_s);
}

QTEST_GUILESS_MAIN(TestStopwatch)
#include "tst_stopwatch.moc"

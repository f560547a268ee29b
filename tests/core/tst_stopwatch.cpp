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
    static TDateTime sec(double s) { return s * 1000.0 / MSecsPerDay; }
    const TDateTime t0 = 46000.25;
};

void TestStopwatch::startStopResumeCountsOnlyRunningTime()
{
    TStopwatch w;
    w.start(t0);
    QVERIFY(w.isRunning());
    QVERIFY(!w.IsClear);
    QCOMPARE(w.LastSecond, quint16(0));
    w.CurrentTime = t0 + sec(5);
    w.stop();
    QVERIFY(!w.isRunning());
    QCOMPARE(w.StopTime, t0 + sec(5));
    w.start(t0 + sec(65));
    // The seconds field of the resumed total: the second in progress does not tick.
    QCOMPARE(w.LastSecond, quint16(5));
    w.CurrentTime = t0 + sec(68);
    w.stop();
    QCOMPARE(FormatTimeText(w.elapsed()), u"00:00:08.00"_s);
    QCOMPARE(FormatTimeText(w.lapElapsed()), u"00:00:08.00"_s);
    QVERIFY(w.lapStartMatchesLastSplit());
}

void TestStopwatch::lapsAreSplitsAndTheLapLabelRestarts()
{
    TStopwatch w;
    w.start(t0);
    w.lap(t0 + sec(10));
    QCOMPARE(FormatTimeText(w.lapElapsed()), u"00:00:00.00"_s);
    w.lap(t0 + sec(25));
    QCOMPARE(w.Laps.size(), 2);
    QCOMPARE(FormatTimeText(w.Laps.at(0)), u"00:00:10.00"_s);
    QCOMPARE(FormatTimeText(w.Laps.at(1)), u"00:00:25.00"_s);
    QCOMPARE(FormatTimeText(w.lapTime(0)), u"00:00:10.00"_s);
    QCOMPARE(FormatTimeText(w.lapTime(1)), u"00:00:15.00"_s);
    w.CurrentTime = t0 + sec(27);
    QCOMPARE(FormatTimeText(w.lapElapsed()), u"00:00:02.00"_s);
    QVERIFY(w.lapStartMatchesLastSplit());
}

void TestStopwatch::stopAfterLapFreezesTheLapTime()
{
    TStopwatch w;
    w.start(t0);
    w.lap(t0 + sec(10));
    w.CurrentTime = t0 + sec(12);
    w.stop();
    w.start(t0 + sec(100));
    w.CurrentTime = t0 + sec(101);
    // The lap label continues from its frozen two seconds, not from zero.
    QCOMPARE(FormatTimeText(w.lapElapsed()), u"00:00:03.00"_s);
    QCOMPARE(FormatTimeText(w.elapsed()), u"00:00:13.00"_s);
    QVERIFY(w.lapStartMatchesLastSplit());
}

void TestStopwatch::clearKeepsStaleClockValues()
{
    TStopwatch w;
    w.start(t0);
    w.lap(t0 + sec(1));
    w.CurrentTime = t0 + sec(2);
    w.stop();
    w.clear();
    QVERIFY(w.IsClear);
    QVERIFY(w.Laps.isEmpty());
    QCOMPARE(w.StartTime, t0);
    QCOMPARE(w.StopTime, t0 + sec(2));
    // The next start begins from zero.
    w.start(t0 + sec(50));
    QCOMPARE(w.StartTime, t0 + sec(50));
    QCOMPARE(w.StartTimeLap, t0 + sec(50));
    QCOMPARE(w.LastSecond, quint16(0));
}

void TestStopwatch::deleteLapKeepsTheInvariant_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("remaining"); // lap time | total, oldest first
    QTest::newRow("middle") << 1 << QStringList{u"00:00:10.00|00:00:10.00"_s, u"00:00:35.00|00:00:45.00"_s};
    QTest::newRow("newest") << 2 << QStringList{u"00:00:10.00|00:00:10.00"_s, u"00:00:15.00|00:00:25.00"_s};
    QTest::newRow("oldest") << 0 << QStringList{u"00:00:25.00|00:00:25.00"_s, u"00:00:20.00|00:00:45.00"_s};
    QTest::newRow("out of range") << 3 << QStringList{u"00:00:10.00|00:00:10.00"_s, u"00:00:15.00|00:00:25.00"_s,
                                                      u"00:00:20.00|00:00:45.00"_s};
}

void TestStopwatch::deleteLapKeepsTheInvariant()
{
    QFETCH(int, index);
    QFETCH(QStringList, remaining);
    TStopwatch w;
    w.start(t0);
    for (double s : {10.0, 25.0, 45.0})
        w.lap(t0 + sec(s));
    w.deleteLap(index);
    QStringList rows;
    for (qsizetype i = 0; i < w.Laps.size(); ++i)
        rows << FormatTimeText(w.lapTime(i)) + u'|' + FormatTimeText(w.Laps.at(i));
    QCOMPARE(rows, remaining);
    QVERIFY(w.lapStartMatchesLastSplit());
    // Deleting all makes the current lap count from the start.
    while (!w.Laps.isEmpty())
        w.deleteLap(0);
    QCOMPARE(w.StartTimeLap, w.StartTime);
}

void TestStopwatch::clockMovedBackShowsTheAbsoluteValue()
{
    TStopwatch w;
    w.start(t0);
    w.CurrentTime = t0 - sec(3);
    QCOMPARE(FormatTimeText(w.elapsed()), u"00:00:03.00"_s);
}

QTEST_GUILESS_MAIN(TestStopwatch)
#include "tst_stopwatch.moc"

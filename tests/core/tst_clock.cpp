#include "common/DateTime.h"

#include <QTest>

#include <cstdlib>
#include <ctime>

using namespace Qt::StringLiterals;

// The wall clock the stopwatch reads: local time from UTC readings, with the offset looked up
// once a minute, must agree with Qt's own conversion at every moment, across the changes of
// summer time too.
class TestClock : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void followsTheLocalTimeAcrossOffsetChanges_data();
    void followsTheLocalTimeAcrossOffsetChanges();
    void systemClockReadsTheLocalTime();

private:
    static void setZone(const QByteArray &zone)
    {
        qputenv("TZ", zone);
        tzset();
    }
};

void TestClock::cleanup()
{
    qunsetenv("TZ");
    tzset();
}

void TestClock::followsTheLocalTimeAcrossOffsetChanges_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDateTime>("change"); // a moment of an offset change, in UTC

    // Summer time begins and ends (one hour), a half-hour change, a zone without changes, and a
    // moment before 1970.
    QTest::newRow("Berlin, spring") << "Europe/Berlin"_ba << QDateTime(QDate(2026, 3, 29), QTime(1, 0), Qt::UTC);
    QTest::newRow("Berlin, autumn") << "Europe/Berlin"_ba << QDateTime(QDate(2026, 10, 25), QTime(1, 0), Qt::UTC);
    QTest::newRow("New York, spring") << "America/New_York"_ba << QDateTime(QDate(2026, 3, 8), QTime(7, 0), Qt::UTC);
    QTest::newRow("Lord Howe, half hour") << "Australia/Lord_Howe"_ba << QDateTime(QDate(2026, 4, 4), QTime(15, 0), Qt::UTC);
    QTest::newRow("UTC") << "UTC"_ba << QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    QTest::newRow("Berlin, 1960") << "Europe/Berlin"_ba << QDateTime(QDate(1960, 6, 1), QTime(12, 0), Qt::UTC);
}

void TestClock::followsTheLocalTimeAcrossOffsetChanges()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDateTime, change);
    setZone(zone);
    const LocalWallClock clock; // one clock for the whole run, as the program reads it
    const qint64 at = change.toMSecsSinceEpoch();
    // Every 250 ms from three minutes before to three minutes after, and the milliseconds
    // right at the change.
    QList<qint64> moments;
    for (qint64 ms = at - 180'000; ms <= at + 180'000; ms += 250)
        moments.append(ms);
    for (qint64 ms = at - 3; ms <= at + 3; ++ms)
        moments.append(ms);
    for (const qint64 ms : std::as_const(moments)) {
        const DateTime expected = dateTimeFromQDateTime(QDateTime::fromMSecsSinceEpoch(ms));
        const DateTime got = clock.convert(ms);
        if (got != expected)
            QFAIL(qPrintable(u"%1 (UTC): %2 instead of %3"_s.arg(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs))
                                 .arg(got, 0, 'g', 17).arg(expected, 0, 'g', 17)));
    }
}

void TestClock::systemClockReadsTheLocalTime()
{
    setZone("Asia/Kolkata"_ba); // +05:30, so a plain UTC reading would show
    const DateTime before = dateTimeFromQDateTime(QDateTime::currentDateTime());
    const DateTime reading = Clock::reading();
    const DateTime after = dateTimeFromQDateTime(QDateTime::currentDateTime());
    QVERIFY2(reading >= before && reading <= after,
             qPrintable(u"%1 not within %2..%3"_s.arg(reading, 0, 'g', 17).arg(before, 0, 'g', 17).arg(after, 0, 'g', 17)));
}

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"

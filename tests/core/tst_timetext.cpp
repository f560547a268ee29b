/*
 * Checks how a duration becomes clock text, which separator a locale gives, and how a QDateTime
 * becomes a day count. Durations and moments are doubles counted in days, so ms() turns the
 * readable milliseconds of the tests into that unit. The rows of format_data go one by one through
 * format, which passes the separator itself. Only separatorFromLocale touches the shared default
 * separator, and it ends by setting the colon again.
 */
#include "stopwatch/TimeText.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestTimeText : public QObject
{
    Q_OBJECT

private slots:
    void format_data();
    void format();
    void separatorFromLocale();
    void secondsFieldCases();
    void qdatetimeToDays();
};

// Takes a double so that a row can hold part of a millisecond, as 999.4 does; 43200000 gives 0.5,
// half a day.
static DateTime ms(double value)
{
    return value / MSecsPerDay;
}

void TestTimeText::format_data()
{
    QTest::addColumn<double>("duration");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("expected");

    const QChar colon = u':';
    QTest::newRow("zero") << 0.0 << colon << u"00:00:00.00"_s;
    // 3723456 ms is 1 h, 2 min and 3456 ms; the last 6 is cut, not rounded up to .46.
    QTest::newRow("1h 2min 3.456s cuts the third digit") << ms(3723456) << colon << u"01:02:03.45"_s;
    // Two steps in this order: round to whole milliseconds, then cut to hundredths. 999.4 becomes
    // 999 and shows .99, while 999.6 becomes 1000 and carries into the seconds.
    QTest::newRow("999.4 ms rounds down") << ms(999.4) << colon << u"00:00:00.99"_s;
    QTest::newRow("999.6 ms rounds up to a second") << ms(999.6) << colon << u"00:00:01.00"_s;
    QTest::newRow("exactly 24 h drops the day") << 1.0 << colon << u"00:00:00.00"_s;
    QTest::newRow("25 h") << 25.0 / 24 << colon << u"01:00:00.00"_s;
    QTest::newRow("23:59:59.999") << ms(86399999) << colon << u"23:59:59.99"_s;
    QTest::newRow("negative shows its absolute value") << -ms(61230) << colon << u"00:01:01.23"_s;
    QTest::newRow("full stop separator") << 0.0 << QChar(u'.') << u"00.00.00.00"_s;
    QTest::newRow("full stop separator, a time") << ms(3723456) << QChar(u'.') << u"01.02.03.45"_s;
    // Doubles near 46000 lie about 0.6 microseconds apart, so the difference is not exactly 5220
    // ms. Without the rounding to a millisecond before the cut, a hair too little would show
    // 05.21.
    QTest::newRow("present-day clock difference") << (46000.75 + ms(5220)) - 46000.75 << colon
                                                  << u"00:00:05.22"_s;
    QTest::newRow("a day count as duration") << 46000.5 << colon << u"12:00:00.00"_s;
}

void TestTimeText::format()
{
    QFETCH(double, duration);
    QFETCH(QChar, separator);
    QFETCH(QString, expected);
    QCOMPARE(formatTimeText(duration, separator), expected);
}

void TestTimeText::separatorFromLocale()
{
    QCOMPARE(localeTimeSeparator(QLocale::c()), QChar(u':'));
    QCOMPARE(localeTimeSeparator(QLocale(QLocale::Finnish, QLocale::Finland)), QChar(u'.'));
    setTimeSeparator(u'.');
    QCOMPARE(formatTimeText(0), u"00.00.00.00"_s);
    setTimeSeparator(u':');
    QCOMPARE(formatTimeText(0), u"00:00:00.00"_s);
}

void TestTimeText::secondsFieldCases()
{
    QCOMPARE(secondsField(ms(59999.6)), 0); // rounds to a whole minute
    QCOMPARE(secondsField(ms(61000)), 1);
    QCOMPARE(secondsField(-ms(5000)), 5);
}

void TestTimeText::qdatetimeToDays()
{
    // Day 0 is 30 December 1899, so noon on the 31st is one day and a half.
    const QDateTime noon(QDate(1899, 12, 31), QTime(12, 0), Qt::LocalTime);
    QCOMPARE(dateTimeFromQDateTime(noon), 1.5);
    const QDateTime withMs(QDate(2026, 12, 22), QTime(17, 31, 19, 250), Qt::LocalTime);
    const DateTime value = dateTimeFromQDateTime(withMs);
    QCOMPARE(qint64(value), QDate(1899, 12, 30).daysTo(QDate(2026, 12, 22)));
    // The fraction of the day is not exact in a double, so it is rounded back to milliseconds:
    // 17:31:19.250 is 63079250.
    QCOMPARE(qRound64((value - qint64(value)) * MSecsPerDay), qint64((17 * 3600 + 31 * 60 + 19) * 1000 + 250));
}

QTEST_GUILESS_MAIN(TestTimeText)
#include "tst_timetext.moc"

/*
 * Checks the cutting of a text at a separator and the reading of clock times from text. A cutting
 * row gives one text and separator with both halves, so textBefore() and textAfter() are held to
 * the same cut. A time row gives the expected value in milliseconds, while parseTimeText() returns
 * a fraction of a day, so the test scales before it compares.
 */
#include "common/TextUtils.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestTextUtils : public QObject
{
    Q_OBJECT

private slots:
    void textBeforeAfter_data();
    void textBeforeAfter();
    void parseTimeTextCases_data();
    void parseTimeTextCases();
};

void TestTextUtils::textBeforeAfter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");

    QTest::newRow("empty text") << QString() << u"\t"_s << QString() << QString();
    // Without a separator the whole text counts as before it and nothing as after it.
    QTest::newRow("no separator") << u"Lap 1"_s << u"\t"_s << u"Lap 1"_s << QString();
    QTest::newRow("first of several") << u"a\tb\tc"_s << u"\t"_s << u"a"_s << u"b\tc"_s;
    QTest::newRow("at the start") << u"\tb"_s << u"\t"_s << QString() << u"b"_s;
    QTest::newRow("at the end") << u"a\t"_s << u"\t"_s << u"a"_s << QString();
    QTest::newRow("longer separator") << u"key==value==x"_s << u"=="_s << u"key"_s << u"value==x"_s;
    QTest::newRow("case-sensitive") << u"aXbxc"_s << u"x"_s << u"aXb"_s << u"c"_s;
    QTest::newRow("separator only") << u"\t"_s << u"\t"_s << QString() << QString();
}

void TestTextUtils::textBeforeAfter()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QCOMPARE(textBefore(text, separator), before);
    QCOMPARE(textAfter(text, separator), after);
}

void TestTextUtils::parseTimeTextCases_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("msecs");

    QTest::newRow("zero") << u"00:00:00.000"_s << qint64(0);
    // 1 h + 2 min + 3 s is 3723 s, and .450 adds 450 ms.
    QTest::newRow("plain") << u"01:02:03.450"_s << qint64(3723450);
    QTest::newRow("largest") << u"23:59:59.999"_s << qint64(86399999);
    QTest::newRow("separators not examined") << u"01x02y03z450"_s << qint64(3723450);
    QTest::newRow("no milliseconds") << u"00:00:05"_s << qint64(5000);
    QTest::newRow("milliseconds no number") << u"00:00:05.2\t0"_s << qint64(5000);
    // The digits are read as a whole number of milliseconds, not as a decimal fraction: 20 means
    // 20 ms, not 200.
    QTest::newRow("short milliseconds") << u"00:00:05.20"_s << qint64(5020);
    QTest::newRow("milliseconds from 10-12 only") << u"00:00:05.2209"_s << qint64(5220);
    QTest::newRow("hours 24") << u"24:00:00.000"_s << qint64(0);
    QTest::newRow("minutes 60") << u"00:60:00.000"_s << qint64(0);
    QTest::newRow("seconds 60") << u"00:00:60.000"_s << qint64(0);
    QTest::newRow("negative hours") << u"-1:00:05.000"_s << qint64(0);
    // A negative number spoils the whole time, whereas milliseconds that are no number, as in the
    // tab row above, merely count as 0 and leave the 5 s.
    QTest::newRow("negative milliseconds") << u"00:00:05.-10"_s << qint64(0);
    QTest::newRow("signed field") << u"+1:00:05.000"_s << qint64(3605000);
    QTest::newRow("one-digit hour") << u"1:00:05.000"_s << qint64(0);
    QTest::newRow("blank in hours") << u" 1:00:05.000"_s << qint64(0);
    QTest::newRow("letters") << u"ab:cd:ef.ghi"_s << qint64(0);
    QTest::newRow("non-ASCII digits") << u"\u0661\u0662:00:05.000"_s << qint64(0);
    QTest::newRow("empty") << QString() << qint64(0);
    QTest::newRow("too short") << u"00:00"_s << qint64(0);
    QTest::newRow("sign alone") << u"00:00:-.000"_s << qint64(0);
}

void TestTextUtils::parseTimeTextCases()
{
    QFETCH(QString, text);
    QFETCH(qint64, msecs);
    const DateTime value = parseTimeText(text);
    // A fraction such as 3723450 / 86400000 is not exact in binary, so the product is rounded
    // before the comparison. The range check after it catches what rounding hides, such as a value
    // just below 0.
    QCOMPARE(qRound64(value * MSecsPerDay), msecs);
    QVERIFY(value >= 0 && value < 1);
}

QTEST_GUILESS_MAIN(TestTextUtils)
#include "tst_textutils.moc"

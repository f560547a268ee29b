#include "settings/IniFile.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestIniFile : public QObject
{
    Q_OBJECT

private slots:
    void layoutOfAFreshFile();
    void readingDropsCommentsKeepsOtherSections();
    void namesIgnoreCase();
    void linesWithoutEqualsSurvive();
    void damagedTextNeverThrowsAway_data();
    void damagedTextNeverThrowsAway();
    void formatFloat_data();
    void formatFloat();
    void floatRoundTripsTo15Digits();
    void parseFloat_data();
    void parseFloat();
    void parseInteger_data();
    void parseInteger();
};

void TestIniFile::layoutOfAFreshFile()
{
    TIniFile ini;
    ini.writeValue(u"Main"_s, u"IsClear"_s, u"1"_s);
    QCOMPARE(ini.toFileBytes(), QByteArray("\xEF\xBB\xBF[Main]\r\nIsClear=1\r\n\r\n"));
}

void TestIniFile::readingDropsCommentsKeepsOtherSections()
{
    TIniFile ini;
    ini.setText(u"stray line before any section\r\n"
                "; a comment\r\n"
                "\r\n"
                "  [Other]  \r\n"
                "  Key = Some value  \r\n"
                "[Main]\n"
                "StartTime=46000,5\r"
                ";StopTime=1\r\n"
                "LapsCount=2\r\n"_s);
    ini.writeValue(u"Main"_s, u"StopTime"_s, u"46001"_s);
    ini.writeValue(u"Main"_s, u"LapsCount"_s, u"3"_s);
    ini.writeValue(u"Third"_s, u"A"_s, u"b"_s);
    QCOMPARE(ini.text(), u"[Other]\r\nKey=Some value\r\n\r\n"
                         "[Main]\r\nStartTime=46000,5\r\nLapsCount=3\r\nStopTime=46001\r\n\r\n"
                         "[Third]\r\nA=b\r\n\r\n"_s);
    QCOMPARE(ini.valueCount(), 5);
}

void TestIniFile::namesIgnoreCase()
{
    TIniFile ini;
    ini.setText(u"[main]\r\nlapscount=4\r\n"_s);
    QString value;
    QVERIFY(ini.readValue(u"MAIN"_s, u"LapsCount"_s, &value));
    QCOMPARE(value, u"4"_s);
    ini.writeValue(u"Main"_s, u"LAPSCOUNT"_s, u"5"_s);
    // The name and section keep the spelling first met.
    QCOMPARE(ini.text(), u"[main]\r\nlapscount=5\r\n\r\n"_s);
}

void TestIniFile::linesWithoutEqualsSurvive()
{
    TIniFile ini;
    ini.setText(u"[Main]\r\nnot a value\r\nA=1\r\n"_s);
    QString value;
    QVERIFY(!ini.readValue(u"Main"_s, u"not a value"_s, &value));
    QCOMPARE(ini.text(), u"[Main]\r\nnot a value\r\nA=1\r\n\r\n"_s);
}

void TestIniFile::damagedTextNeverThrowsAway_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("only brackets") << u"[\r\n]\r\n[]\r\n[[]]"_s;
    QTest::newRow("binary noise") << QString::fromLatin1("\x01\x02[Main\x00]\xff=\xfe\r\n==\r\n=x", 20);
    QTest::newRow("equals at the start") << u"[Main]\r\n=value\r\nA==b\r\n"_s;
}

void TestIniFile::damagedTextNeverThrowsAway()
{
    QFETCH(QString, text);
    TIniFile ini;
    ini.setText(text);
    // Whatever was understood is written back; a second pass reads the same.
    TIniFile again;
    again.setText(ini.text());
    QCOMPARE(again.text(), ini.text());
    ini.writeValue(u"Main"_s, u"X"_s, u"1"_s);
    QString value;
    QVERIFY(ini.readValue(u"Main"_s, u"X"_s, &value));
}

void TestIniFile::formatFloat_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("expected");
    const QChar point = u'.';
    QTest::newRow("whole") << 42370.0 << point << u"42370"_s;
    QTest::newRow("half") << 42370.5 << point << u"42370.5"_s;
    QTest::newRow("decimal comma") << 42370.5 << QChar(u',') << u"42370,5"_s;
    QTest::newRow("15 significant digits") << 46378.729166666666 << point << u"46378.7291666667"_s;
    QTest::newRow("ten seconds in days") << 10000.0 / 86400000.0 << point << u"0.000115740740740741"_s;
    QTest::newRow("0.00001 is still fixed") << 0.00001 << point << u"0.00001"_s;
    QTest::newRow("half a second is scientific") << 500.0 / 86400000.0 << point << u"5.78703703703704E-6"_s;
    QTest::newRow("negative") << -1.25 << point << u"-1.25"_s;
    QTest::newRow("zero") << 0.0 << point << u"0"_s;
    QTest::newRow("large") << 1e20 << point << u"1E20"_s;
    QTest::newRow("rounding carries") << 9.9999999999999999 << point << u"10"_s;
}

void TestIniFile::formatFloat()
{
    QFETCH(double, value);
    QFETCH(QChar, separator);
    QFETCH(QString, expected);
    QCOMPARE(FormatIniFloat(value, separator), expected);
}

void TestIniFile::floatRoundTripsTo15Digits()
{
    const double values[] = {46378.123456789012, 0.000123456789, 3.3e-9, -46000.25, 12345678901234.5};
    for (double value : values) {
        double back = 0;
        QVERIFY(ParseIniFloat(FormatIniFloat(value, u','), u',', &back));
        QVERIFY2(qAbs(back - value) <= qAbs(value) * 1e-14, qPrintable(FormatIniFloat(value, u',')));
    }
}

void TestIniFile::parseFloat_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    const QChar point = u'.';
    QTest::newRow("plain") << u"42370.5"_s << point << true << 42370.5;
    QTest::newRow("comma under a comma locale") << u"42370,5"_s << QChar(u',') << true << 42370.5;
    QTest::newRow("comma under a point locale") << u"42370,5"_s << point << false << 0.0;
    QTest::newRow("point under a comma locale") << u"42370.5"_s << QChar(u',') << false << 0.0;
    QTest::newRow("scientific") << u"5.5E-6"_s << point << true << 5.5e-6;
    QTest::newRow("sign") << u"-2"_s << point << true << -2.0;
    QTest::newRow("empty") << QString() << point << false << 0.0;
    QTest::newRow("word") << u"yesterday"_s << point << false << 0.0;
    QTest::newRow("inf") << u"inf"_s << point << false << 0.0;
    QTest::newRow("overflow") << u"1E999"_s << point << false << 0.0;
    QTest::newRow("two points") << u"1.2.3"_s << point << false << 0.0;
    QTest::newRow("exponent without digits") << u"1E"_s << point << false << 0.0;
}

void TestIniFile::parseFloat()
{
    QFETCH(QString, text);
    QFETCH(QChar, separator);
    QFETCH(bool, ok);
    QFETCH(double, value);
    double result = -1;
    QCOMPARE(ParseIniFloat(text, separator, &result), ok);
    if (ok)
        QCOMPARE(result, value);
}

void TestIniFile::parseInteger_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::newRow("decimal") << u"268"_s << true << 268;
    QTest::newRow("negative") << u"-5"_s << true << -5;
    QTest::newRow("hex") << u"0x1F"_s << true << 31;
    QTest::newRow("hex upper") << u"0X1f"_s << true << 31;
    QTest::newRow("hex wraps to 32 bits") << u"0xFFFFFFFF"_s << true << -1;
    QTest::newRow("bare 0x") << u"0x"_s << false << 0;
    QTest::newRow("hex without prefix") << u"1F"_s << false << 0;
    QTest::newRow("trailing letter") << u"12a"_s << false << 0;
    QTest::newRow("too large") << u"99999999999"_s << false << 0;
    QTest::newRow("hex too large") << u"0x100000000"_s << false << 0;
    QTest::newRow("word") << u"yes"_s << false << 0;
    QTest::newRow("empty") << QString() << false << 0;
}

void TestIniFile::parseInteger()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, value);
    int result = -7;
    QCOMPARE(ParseIniInteger(text, &result), ok);
    if (ok)
        QCOMPARE(result, value);
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"

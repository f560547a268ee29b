/*
 * Checks the INI store and its helper functions by feeding in text, bytes or numbers and comparing
 * the exact result. One group loads an IniFile with setText(), changes it with writeValue() or
 * writeNumbers(), and compares text(), toFileBytes() and the value counts. A second group calls
 * the float, integer and decoding helpers directly, with no store. A third covers numbered names
 * such as Lap0, Lap1, Lap2, which the store holds as numbers while still giving back their texts.
 * Each test builds its own stores; the one setting shared between tests is the ANSI encoding,
 * which decodeFileBytes() changes and puts back.
 */
#include "common/TextEncoding.h"
#include "settings/IniFile.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <cstring>
#include <limits>

using namespace Qt::StringLiterals;

// Qt Test runs the private slots in the order declared here. Q_OBJECT stands in a .cpp file, so
// the generated tst_inifile.moc has to be included at the end or the class will not link.
class TestIniFile : public QObject
{
    Q_OBJECT

private slots:
    void layoutOfAFreshFile();
    void readingDropsCommentsKeepsOtherSections();
    void namesIgnoreCase();
    void linesWithoutEqualsSurvive();
    // A slot named like a test plus "_data" fills that test's table, and the test then runs once
    // for each row. The pairing is by name alone, so both must be renamed together; QFETCH finds
    // columns by the name given to addColumn().
    void damagedTextNeverThrowsAway_data();
    void damagedTextNeverThrowsAway();
    void formatFloat_data();
    void formatFloat();
    void floatRoundTripsTo15Digits();
    void extremeFloatsReadBack_data();
    void extremeFloatsReadBack();
    void everyFiniteFloatReadsBack();
    void parseFloat_data();
    void parseFloat();
    void parseInteger_data();
    void parseInteger();
    void decodeFileBytes_data();
    void decodeFileBytes();
    void windows1252HighHalf();
    void numberedRunsKeepEveryText_data();
    void numberedRunsKeepEveryText();
    void aKeptTextGivesWayToAWrite_data();
    void aKeptTextGivesWayToAWrite();
    void numberedWritesMatchSingleWrites_data();
    void numberedWritesMatchSingleWrites();
    void valueWrittenInsideARun_data();
    void valueWrittenInsideARun();
    void writtenListIsNeverChanged();
    void longRunIsHeldAsNumbers();
};

// Pins the byte layout of a file made from nothing.
void TestIniFile::layoutOfAFreshFile()
{
    IniFile ini;
    ini.writeValue(u"Main"_s, u"IsClear"_s, u"1"_s);
    // The bytes start with the UTF-8 mark, lines end in CR LF, there are no spaces around "=", and
    // a blank line closes the section, even the last one.
    QCOMPARE(ini.toFileBytes(), QByteArray("\xEF\xBB\xBF[Main]\r\nIsClear=1\r\n\r\n"));
}

// One messy input covers what a read drops, what it tidies, and where later writes land.
void TestIniFile::readingDropsCommentsKeepsOtherSections()
{
    IniFile ini;
    // The line ends are mixed on purpose: CR LF, a lone LF after "[Main]" and a lone CR after
    // StartTime each have to end a line. The spaces around "[Other]", "Key" and its value are
    // trimmed away.
    ini.setText(u"stray line before any section\r\n"
                "; a comment\r\n"
                "\r\n"
                "  [Other]  \r\n"
                "  Key = Some value  \r\n"
                "[Main]\n"
                "StartTime=46000,5\r"
                ";StopTime=1\r\n"
                "LapsCount=2\r\n"_s);
    // StopTime was only present as a comment, so this write adds a new name at the end of [Main],
    // behind LapsCount. The next write finds LapsCount and changes it where it stands, and the one
    // after creates section [Third] at the end of the file.
    ini.writeValue(u"Main"_s, u"StopTime"_s, u"46001"_s);
    ini.writeValue(u"Main"_s, u"LapsCount"_s, u"3"_s);
    ini.writeValue(u"Third"_s, u"A"_s, u"b"_s);
    QCOMPARE(ini.text(), u"[Other]\r\nKey=Some value\r\n\r\n"
                         "[Main]\r\nStartTime=46000,5\r\nLapsCount=3\r\nStopTime=46001\r\n\r\n"
                         "[Third]\r\nA=b\r\n\r\n"_s);
    // Key, StartTime, LapsCount, StopTime and A make five; the dropped stray line and the comments
    // do not count.
    QCOMPARE(ini.valueCount(), 5);
}

// Section and name are each looked up with a spelling that differs from the stored one, for a read
// and then for a write.
void TestIniFile::namesIgnoreCase()
{
    IniFile ini;
    ini.setText(u"[main]\r\nlapscount=4\r\n"_s);
    QString value;
    QVERIFY(ini.readValue(u"MAIN"_s, u"LapsCount"_s, &value));
    QCOMPARE(value, u"4"_s);
    ini.writeValue(u"Main"_s, u"LAPSCOUNT"_s, u"5"_s);
    // The name and section keep the spelling first met.
    QCOMPARE(ini.text(), u"[main]\r\nlapscount=5\r\n\r\n"_s);
}

// A line with no "=" inside a section is kept in its place, unlike a comment or a line ahead of
// the first section.
void TestIniFile::linesWithoutEqualsSurvive()
{
    IniFile ini;
    ini.setText(u"[Main]\r\nnot a value\r\nA=1\r\n"_s);
    QString value;
    // The kept line is not a name with an empty value, so asking for it by its full text has to
    // fail.
    QVERIFY(!ini.readValue(u"Main"_s, u"not a value"_s, &value));
    QCOMPARE(ini.text(), u"[Main]\r\nnot a value\r\nA=1\r\n\r\n"_s);
}

// Inputs that are hardly INI text at all. The rows hold no expected output, because the test
// checks properties that must hold for whatever is read.
void TestIniFile::damagedTextNeverThrowsAway_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("only brackets") << u"[\r\n]\r\n[]\r\n[[]]"_s;
    // The length is passed because the text holds a NUL, at which fromLatin1() would otherwise
    // stop. It counts all 20 characters, so it has to change along with the literal.
    QTest::newRow("binary noise") << QString::fromLatin1("\x01\x02[Main\x00]\xff=\xfe\r\n==\r\n=x", 20);
    // Covers an empty name and a value that itself starts with "=".
    QTest::newRow("equals at the start") << u"[Main]\r\n=value\r\nA==b\r\n"_s;
}

void TestIniFile::damagedTextNeverThrowsAway()
{
    QFETCH(QString, text);
    IniFile ini;
    ini.setText(text);
    // Whatever was understood is written back; a second pass reads the same.
    IniFile again;
    again.setText(ini.text());
    QCOMPARE(again.text(), ini.text());
    // Odd content must not stop the store from working: a value written afterwards has to be found
    // again.
    ini.writeValue(u"Main"_s, u"X"_s, u"1"_s);
    QString value;
    QVERIFY(ini.readValue(u"Main"_s, u"X"_s, &value));
}

// The expected texts fix the number form: up to 15 significant digits, trailing zeros dropped, the
// caller's decimal separator, and a capital E with no plus sign or padding in the exponent.
void TestIniFile::formatFloat_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("expected");
    const QChar point = u'.';
    QTest::newRow("whole") << 42370.0 << point << u"42370"_s;
    QTest::newRow("half") << 42370.5 << point << u"42370.5"_s;
    QTest::newRow("decimal comma") << 42370.5 << QChar(u',') << u"42370,5"_s;
    // Five digits before the point leave ten behind it, so ...729166666666 is rounded to
    // .7291666667.
    QTest::newRow("15 significant digits") << 46378.729166666666 << point << u"46378.7291666667"_s;
    // Zeros ahead of the first significant digit are not counted: 0.000115740740740741 has 15
    // digits after its leading zeros.
    QTest::newRow("ten seconds in days") << 10000.0 / 86400000.0 << point << u"0.000115740740740741"_s;
    // This row and the next hold the switch to scientific form from both sides: 0.00001 is still
    // written out, while 0.00000578... becomes 5.78...E-6.
    QTest::newRow("0.00001 is still fixed") << 0.00001 << point << u"0.00001"_s;
    QTest::newRow("half a second is scientific") << 500.0 / 86400000.0 << point << u"5.78703703703704E-6"_s;
    QTest::newRow("negative") << -1.25 << point << u"-1.25"_s;
    QTest::newRow("zero") << 0.0 << point << u"0"_s;
    QTest::newRow("large") << 1e20 << point << u"1E20"_s;
    QTest::newRow("rounding carries") << 9.9999999999999999 << point << u"10"_s;
    const double max = std::numeric_limits<double>::max();
    // 15 digits would round these past the largest double; the shortest exact text is written.
    QTest::newRow("largest") << max << point << u"1.7976931348623157E308"_s;
    QTest::newRow("largest negative") << -max << point << u"-1.7976931348623157E308"_s;
    QTest::newRow("largest, decimal comma") << max << QChar(u',') << u"1,7976931348623157E308"_s;
    // One step below the largest double is still ...3155E308, which 15 digits would also round up
    // to ...32E308, so it too needs its 17 digits.
    QTest::newRow("next to the largest") << std::nextafter(max, 0.0) << point << u"1.7976931348623155E308"_s;
    // Below that the 15-digit text reads back finite and stays.
    QTest::newRow("largest that keeps 15 digits") << 1.79769313486231e308 << point << u"1.79769313486231E308"_s;
    // To 15 digits this is 2.22507385850720E-308; the trailing zero is dropped, which leaves 14
    // digits.
    QTest::newRow("smallest normal") << std::numeric_limits<double>::min() << point << u"2.2250738585072E-308"_s;
    QTest::newRow("smallest denormal") << std::numeric_limits<double>::denorm_min() << point << u"4.94065645841247E-324"_s;
}

void TestIniFile::formatFloat()
{
    QFETCH(double, value);
    QFETCH(QChar, separator);
    QFETCH(QString, expected);
    QCOMPARE(formatIniFloat(value, separator), expected);
}

// Formats and parses with a decimal comma. Rounding to 15 digits can shift a value by at most 5
// parts in 1e15, so the allowed 1e-14 leaves a factor of two to spare.
void TestIniFile::floatRoundTripsTo15Digits()
{
    const double values[] = {46378.123456789012, 0.000123456789, 3.3e-9, -46000.25, 12345678901234.5};
    for (double value : values) {
        double back = 0;
        QVERIFY(parseIniFloat(formatIniFloat(value, u','), u',', &back));
        QVERIFY2(qAbs(back - value) <= qAbs(value) * 1e-14, qPrintable(formatIniFloat(value, u',')));
    }
}

// Values at both ends of the double range, each marked by whether its text must give back the very
// same double or only one within the rounding.
void TestIniFile::extremeFloatsReadBack_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("exact"); // else within 15-digit rounding
    const double max = std::numeric_limits<double>::max();
    QTest::newRow("largest") << max << true;
    QTest::newRow("largest negative") << -max << true;
    QTest::newRow("next to the largest") << std::nextafter(max, 0.0) << true;
    // Not exact: the text 2.2250738585072E-308 lacks the digits that follow, so it reads back a
    // few of the smallest steps below this value, as a denormal.
    QTest::newRow("smallest normal") << std::numeric_limits<double>::min() << false;
    QTest::newRow("smallest normal negative") << -std::numeric_limits<double>::min() << false;
    // Exact in spite of the rounding: the neighbouring doubles are zero and twice this value, so
    // 4.94065645841247E-324 can only be nearest to the value itself.
    QTest::newRow("smallest denormal") << std::numeric_limits<double>::denorm_min() << true;
    QTest::newRow("date and time") << 46378.729166666666 << false;
    QTest::newRow("a lap of a millisecond") << 1.0 / 86400000.0 << false;
}

void TestIniFile::extremeFloatsReadBack()
{
    QFETCH(double, value);
    QFETCH(bool, exact);
    // Both separators are tried, because the writer and the parser have to agree on the one passed
    // in; parseFloat_data() shows that the wrong one is refused.
    for (const QChar separator : {QChar(u'.'), QChar(u',')}) {
        const QString text = formatIniFloat(value, separator);
        double back = 0;
        QVERIFY2(parseIniFloat(text, separator, &back), qPrintable(text));
        if (exact) // QCOMPARE would compare doubles only to 12 digits
            QVERIFY2(back == value, qPrintable(text));
        else
            QVERIFY2(std::fabs(back - value) <= std::fabs(value) * 5e-15, qPrintable(text));
    }
}

// Any finite double, as random bit patterns (every exponent, denormals included) and as present-day
// clock values, reads back finite and within the rounding to 15 digits.
void TestIniFile::everyFiniteFloatReadsBack()
{
    // A fixed seed gives the same 200000 values on each run, so a failure can be repeated.
    QRandomGenerator random(20240611);
    int checked = 0;
    for (int i = 0; i < 200000; ++i) {
        double value = 0;
        // Even rounds take raw 64-bit patterns, which spread over all exponents and both signs;
        // odd rounds take values from 40000 up to 60000, where day-based clock times lie.
        if (i % 2 == 0) {
            const quint64 bits = random.generate64();
            // Copying the bytes turns the pattern into a double without breaking the aliasing
            // rules, as a pointer cast would.
            std::memcpy(&value, &bits, sizeof value);
            // Patterns with all exponent bits set are infinities or NaN. They are skipped before
            // ++checked, since the check is about finite values only.
            if (!std::isfinite(value))
                continue;
        } else {
            value = 40000.0 + random.generateDouble() * 20000.0;
        }
        const QString text = formatIniFloat(value, u'.');
        double back = 0;
        if (!parseIniFloat(text, u'.', &back) || !std::isfinite(back))
            QFAIL(qPrintable(u"%1 does not read back"_s.arg(text)));
        // Denormals have fewer digits than 15; there the nearest double is the value itself.
        const double tolerance = std::fabs(value) * 5e-15 + std::numeric_limits<double>::denorm_min();
        if (std::fabs(back - value) > tolerance)
            QFAIL(qPrintable(u"%1 reads back as %2"_s.arg(text).arg(back, 0, 'g', 17)));
        ++checked;
    }
    // Guards against a loop that skips nearly everything. About one pattern in 2048 is not finite,
    // so some 50 of the 100000 patterns drop out and the count stays close to 200000.
    QVERIFY(checked > 190000);
    // Near the largest double, where 15 digits round up past it: those few are written exactly.
    double value = std::numeric_limits<double>::max();
    int exact = 0;
    // Walks 100 doubles downward from the largest. Neighbours here are about 2e292 apart while the
    // 15th digit is worth 1e294, so many of them share one 15-digit text.
    for (int i = 0; i < 100; ++i, value = std::nextafter(value, 0.0)) {
        double back = 0;
        const QString text = formatIniFloat(-value, u',');
        QVERIFY2(parseIniFloat(text, u',', &back), qPrintable(text));
        // The text was made from -value, so back is negative and the sum is the error.
        QVERIFY2(std::fabs(back + value) <= value * 5e-15, qPrintable(text));
        exact += back == -value ? 1 : 0;
    }
    // Both ways of writing must have occurred: some values came back exactly, and others came back
    // rounded to 15 digits. All 100 exact would mean the 15-digit form was no longer used here.
    QVERIFY(exact > 0 && exact < 100);
}

// Each row gives a text, the separator in force, and whether it must parse; the value column
// matters only where ok is true.
void TestIniFile::parseFloat_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    const QChar point = u'.';
    QTest::newRow("plain") << u"42370.5"_s << point << true << 42370.5;
    QTest::newRow("comma under a comma locale") << u"42370,5"_s << QChar(u',') << true << 42370.5;
    // The separator is strict in both directions. Accepting the other one would be a guess, so
    // "42370,5" under a point is refused and not cut short to 42370.
    QTest::newRow("comma under a point locale") << u"42370,5"_s << point << false << 0.0;
    QTest::newRow("point under a comma locale") << u"42370.5"_s << QChar(u',') << false << 0.0;
    QTest::newRow("scientific") << u"5.5E-6"_s << point << true << 5.5e-6;
    QTest::newRow("sign") << u"-2"_s << point << true << -2.0;
    QTest::newRow("empty") << QString() << point << false << 0.0;
    QTest::newRow("word") << u"yesterday"_s << point << false << 0.0;
    QTest::newRow("inf") << u"inf"_s << point << false << 0.0;
    // Too large is refused, not turned into infinity. The rows further down draw the line between
    // this and the one rounded text that is still taken as the largest double.
    QTest::newRow("overflow") << u"1E999"_s << point << false << 0.0;
    QTest::newRow("two points") << u"1.2.3"_s << point << false << 0.0;
    QTest::newRow("exponent without digits") << u"1E"_s << point << false << 0.0;
    const double max = std::numeric_limits<double>::max();
    QTest::newRow("largest, exact") << u"1.7976931348623157E308"_s << point << true << max;
    // What earlier versions wrote for the largest double, 15 digits rounded up past it.
    QTest::newRow("largest, 15 digits") << u"1.79769313486232E308"_s << point << true << max;
    QTest::newRow("largest, 15 digits, negative") << u"-1.79769313486232E308"_s << point << true << -max;
    QTest::newRow("largest, 15 digits, comma") << u"1,79769313486232E308"_s << QChar(u',') << true << max;
    QTest::newRow("largest, 15 digits, plus") << u"1.79769313486232E+308"_s << point << true << max;
    // The same number as 1.79769313486232E308 with the point moved 13 places (295 + 13 = 308), so
    // the match has to be on the value and not on the spelling.
    QTest::newRow("largest, 15 digits, other form") << u"17976931348623.2E295"_s << point << true << max;
    // One more in the 15th digit than the largest double rounds to. No finite double is written
    // that way, so it is an overflow like 1E309.
    QTest::newRow("past the 15-digit largest") << u"1.79769313486233E308"_s << point << false << 0.0;
    QTest::newRow("far past") << u"-1E309"_s << point << false << 0.0;
    QTest::newRow("huge exponent") << u"1E99999999999"_s << point << false << 0.0;
    // Too small is refused as well; the text does not quietly become zero.
    QTest::newRow("below the smallest denormal") << u"1E-400"_s << point << false << 0.0;
}

// Checks the returned flag for each row, and the value only where parsing succeeded.
void TestIniFile::parseFloat()
{
    QFETCH(QString, text);
    QFETCH(QChar, separator);
    QFETCH(bool, ok);
    QFETCH(double, value);
    // No row expects -1, so a parser that reports success without storing a result is caught.
    double result = -1;
    QCOMPARE(parseIniFloat(text, separator, &result), ok);
    if (ok)
        QVERIFY2(result == value, qPrintable(QString::number(result, 'g', 17)));
}

// Integers are decimal, or hexadecimal after 0x or 0X; the whole text has to be a number and has
// to fit.
void TestIniFile::parseInteger_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::newRow("decimal") << u"268"_s << true << 268;
    QTest::newRow("negative") << u"-5"_s << true << -5;
    QTest::newRow("hex") << u"0x1F"_s << true << 31;
    QTest::newRow("hex upper") << u"0X1f"_s << true << 31;
    // Hexadecimal covers the full 32 bits and is taken as a bit pattern, so eight F digits give
    // -1. One digit more, as in 0x100000000 below, no longer fits and is refused.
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
    // No row expects -7, so a success that leaves the result untouched shows up.
    int result = -7;
    QCOMPARE(parseIniInteger(text, &result), ok);
    if (ok)
        QCOMPARE(result, value);
}

// Covers the choice of encoding from the bytes alone. utf8WithMark is true only when the UTF-8
// mark was there, and the mark itself is not part of the text.
void TestIniFile::decodeFileBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("utf8WithMark");
    QTest::newRow("UTF-8 with a mark") << QByteArray("\xEF\xBB\xBF[Main]\r\nName=Caf\xC3\xA9") << u"[Main]\r\nName=Café"_s << true;
    // With no mark, bytes that form valid UTF-8 are read as UTF-8: the three bytes E2 82 AC become
    // one euro sign, not three characters.
    QTest::newRow("UTF-8 without a mark") << QByteArray("[Main]\r\nName=Caf\xC3\xA9 \xE2\x82\xAC") << u"[Main]\r\nName=Café €"_s << false;
    QTest::newRow("Latin-1") << QByteArray("[Other]\r\nName=Caf\xE9\r\n") << u"[Other]\r\nName=Café\r\n"_s << false;
    QTest::newRow("Windows-1252 euro") << QByteArray("Price=\x80 5") << u"Price=€ 5"_s << false;
    QTest::newRow("Windows-1252 quotes") << QByteArray("\x93quoted\x94 \x96 \x85") << u"\u201Cquoted\u201D \u2013 \u2026"_s << false;
    // These five bytes have no character in Windows-1252. Each becomes the code point of the same
    // number, so nothing is lost or replaced.
    QTest::newRow("undefined Windows-1252 bytes") << QByteArray("\x81\x8D\x8F\x90\x9D")
        << u"\u0081\u008D\u008F\u0090\u009D"_s << false;
    // One byte that cannot be UTF-8 makes the whole file 8-bit, its UTF-8-looking pairs too.
    QTest::newRow("mixed") << QByteArray("\xC3\xA9\xE9") << u"Ã©é"_s << false;
    QTest::newRow("ASCII") << QByteArray("[Main]\r\nA=1") << u"[Main]\r\nA=1"_s << false;
    QTest::newRow("empty") << QByteArray() << QString() << false;
    // The literal is split in two because "\xFEA" would be read as one long hex escape. The length
    // 6 keeps the NUL bytes that are half of each character. A UTF-16 mark does not set
    // utf8WithMark.
    QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFE" "A\0\xE9\0", 6) << u"Aé"_s << false;
}

// Runs each row under three settings of the ANSI encoding; text and mark flag have to be the same
// under all of them.
void TestIniFile::decodeFileBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(bool, utf8WithMark);
    // Independent of the locale's 8-bit encoding.
    const QStringConverter::Encoding ansi = ansiEncoding();
    for (const auto encoding : {QStringConverter::Utf8, QStringConverter::Latin1, QStringConverter::System}) {
        setAnsiEncoding(encoding);
        // Starts as the opposite of the expected flag, so the test fails if the decoder leaves it
        // unset.
        bool mark = !utf8WithMark;
        QCOMPARE(decodeIniFileBytes(bytes, &mark), text);
        QCOMPARE(mark, utf8WithMark);
    }
    // Puts back the setting saved before the loop, so later tests do not run under the last
    // encoding tried.
    setAnsiEncoding(ansi);
}

// Decodes all 256 byte values in one go and checks each position.
void TestIniFile::windows1252HighHalf()
{
    const char16_t expected[32] = {
        u'€', 0x81, u'‚', u'ƒ', u'„', u'…', u'†', u'‡', u'ˆ', u'‰', u'Š', u'‹', u'Œ', 0x8D, u'Ž', 0x8F,
        0x90, u'‘', u'’', u'“', u'”', u'•', u'–', u'—', u'˜', u'™', u'š', u'›', u'œ', 0x9D, u'ž', u'Ÿ',
    };
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    const QString text = decodeWindows1252(all);
    QCOMPARE(text.size(), 256);
    for (int b = 0; b < 256; ++b) {
        // Only 0x80 to 0x9F go through the table, with 0x80 at index 0 and 0x9F at index 31. Every
        // other byte has to become the code point of its own number.
        const char16_t want = b >= 0x80 && b < 0xA0 ? expected[b - 0x80] : char16_t(b);
        QCOMPARE(text.at(b).unicode(), want);
    }
}

// The numbered column is how many values the store must hold as numbers; the others are kept as
// lines. The probes then ask for single values, whichever way they are held.
void TestIniFile::numberedRunsKeepEveryText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("numbered");
    QTest::addColumn<QStringList>("probes"); // "name=value" read from [Main], or "name" for none
    QTest::newRow("one run")
        << u"[Main]\r\nLapsCount=3\r\nLap0=0.125\r\nLap1=46013.2501585648\r\nLap2=5.78703703703704E-6\r\n\r\n"_s << 3
        << QStringList{u"Lap1=46013.2501585648"_s, u"lap2=5.78703703703704E-6"_s, u"LAP0=0.125"_s, u"Lap3"_s,
                       u"LapsCount=3"_s};
    // Numbers in other forms are held as numbers too, their texts kept as read; what is no number
    // stays a line.
    QTest::newRow("texts that would not be written so are kept as read")
        << u"[Main]\r\nLap0=0.10\r\nLap1=1.0\r\nLap2=-0\r\nLap3=+1\r\nLap4=1e5\r\nLap5=0.1.2\r\nLap6=\r\n"
           "Lap7=0x10\r\nLap8=1E+20\r\n\r\n"_s
        << 6 << QStringList{u"Lap0=0.10"_s, u"lap4=1e5"_s, u"Lap6="_s, u"Lap8=1E+20"_s};
    QTest::newRow("a hand-edited lap") << u"[Main]\r\nLap0=0.125\r\nLap1=0.25\r\nLap2=0.3750\r\nLap3=0.5\r\n\r\n"_s
                                       << 4 << QStringList{u"Lap2=0.3750"_s, u"lap3=0.5"_s, u"Lap1=0.25"_s};
    // Only four of these eight values count as numbers. Lap01 and Lap1 are different names
    // although both end in the number 1, and the gaps at Lap2 and Lap6 must not be answered.
    QTest::newRow("laps outside the run")
        << u"[Main]\r\nLap0=0.125\r\nLap1=0.25\r\nOther=x\r\nLap7=0.5\r\nLap01=0.75\r\nLap-2=1\r\nLap=2\r\n"
           "1=3\r\n\r\n"_s
        << 4
        << QStringList{u"Lap01=0.75"_s, u"Lap1=0.25"_s, u"Lap7=0.5"_s, u"Lap2"_s, u"Lap-2=1"_s, u"Lap=2"_s,
                       u"1=3"_s, u"lap6"_s};
    // StayOnTop splits the laps into two runs. All four still count, and a lookup has to find a
    // lap in the second run too.
    QTest::newRow("two runs") << u"[Main]\r\nLap0=1\r\nLap1=2\r\nStayOnTop=1\r\nLap2=3\r\nLap3=4\r\n\r\n"_s << 4
                              << QStringList{u"lap2=3"_s, u"Lap3=4"_s, u"StayOnTop=1"_s};
    // The second Lap1 stays in the text but is not counted, and a read gives the first one. The
    // following rows repeat this with the first Lap1 ahead of Lap0.
    QTest::newRow("a name met twice") << u"[Main]\r\nLap0=1\r\nLap1=2\r\nLap1=5\r\nLap2=3\r\n\r\n"_s << 3
                                      << QStringList{u"Lap1=2"_s, u"Lap2=3"_s};
    QTest::newRow("a name met twice, first before the run")
        << u"[Main]\r\nLap1=9\r\nLap0=1\r\nLap1=2\r\nLap2=3\r\n\r\n"_s << 3
        << QStringList{u"Lap1=9"_s, u"Lap0=1"_s, u"Lap2=3"_s};
    QTest::newRow("a name met twice, first as a line")
        << u"[Main]\r\nLap1=9.0\r\nLap0=1\r\nLap1=2\r\nLap2=3\r\n\r\n"_s << 3
        << QStringList{u"Lap1=9.0"_s, u"Lap0=1"_s, u"Lap2=3"_s};
    QTest::newRow("decimal comma") << u"[Main]\r\nLap0=0,5\r\nLap1=46013,25\r\nLap2=3\r\n\r\n"_s << 3
                                   << QStringList{u"Lap0=0,5"_s, u"Lap1=46013,25"_s};
    // Values with either separator, or with none as in "3", can follow one another; each text must
    // come back with its own.
    QTest::newRow("separators mixed") << u"[Main]\r\nLap0=0.5\r\nLap1=0,25\r\nLap2=3\r\nLap3=0.75\r\n\r\n"_s << 4
                                      << QStringList{u"Lap1=0,25"_s, u"Lap0=0.5"_s, u"Lap3=0.75"_s};
    // The count of three spans both sections, while the probes read only from [Main]. The
    // spellings lap0 and LAP1 differ but continue one another, and each is written back as it was
    // read.
    QTest::newRow("other sections and spellings")
        << u"[Other]\r\nLap0=1\r\n\r\n[main]\r\nlap0=2\r\nLAP1=3\r\n\r\n"_s << 3
        << QStringList{u"Lap1=3"_s, u"LAP0=2"_s};
    // Matching without regard to case has to cover é and É, not just the ASCII letters.
    QTest::newRow("letters beyond ASCII") << u"[Main]\r\nRundé0=1\r\nRUNDÉ1=2\r\n\r\n"_s << 2
                                          << QStringList{u"RUNDÉ0=1"_s, u"rundé1=2"_s};
    QTest::newRow("comments and a line without a value inside")
        << u"[Main]\r\nLap0=1\r\n; note\r\nLap1=2\r\njust words\r\nLap2=3\r\n"_s << 3
        << QStringList{u"Lap1=2"_s, u"Lap2=3"_s};
}

// A value whose text was kept as read (another program's number form) is written over like any
// other: the written value is what the file then holds.
void TestIniFile::aKeptTextGivesWayToAWrite_data()
{
    QTest::addColumn<bool>("asNumbers"); // the write: writeNumbers, or writeValue of one name
    QTest::newRow("one value") << false;
    QTest::newRow("the numbers") << true;
}

// Loads three numbers in another program's form, checks that they read both as text and as
// numbers, then writes over them in one of two ways.
void TestIniFile::aKeptTextGivesWayToAWrite()
{
    QFETCH(bool, asNumbers);
    IniFile ini;
    ini.setText(u"[Main]\r\nLap0=1.58e-06\r\nLap1=2\r\nLap2=3E+00\r\n\r\n"_s);
    QCOMPARE(ini.numberedValueCount(), 3);
    QString value;
    QVERIFY(ini.readValue(u"Main"_s, u"Lap0"_s, &value));
    QCOMPARE(value, u"1.58e-06"_s);
    QList<double> numbers;
    QVERIFY(ini.readNumbers(u"Main"_s, u"Lap"_s, 3, &numbers));
    // "3E+00" answers as the number 3 here, while readValue() and text() still give its original
    // spelling.
    QCOMPARE(numbers, (QList<double>{1.58e-06, 2, 3}));
    if (asNumbers)
        ini.writeNumbers(u"Main"_s, u"Lap"_s, {4, 5, 6}, u'.');
    else
        ini.writeValue(u"Main"_s, u"Lap0"_s, u"4"_s);
    QVERIFY(ini.readValue(u"Main"_s, u"Lap0"_s, &value));
    QCOMPARE(value, u"4"_s);
    // Writing one value drops the kept text of that value alone, so Lap2 is still "3E+00"; writing
    // the whole list replaces all three.
    QCOMPARE(ini.text(), asNumbers ? u"[Main]\r\nLap0=4\r\nLap1=5\r\nLap2=6\r\n\r\n"_s
                                   : u"[Main]\r\nLap0=4\r\nLap1=2\r\nLap2=3E+00\r\n\r\n"_s);
}

// A run held as numbers gives back each value's text as it stood in the file.
void TestIniFile::numberedRunsKeepEveryText()
{
    QFETCH(QString, text);
    QFETCH(int, numbered);
    QFETCH(QStringList, probes);
    IniFile ini;
    ini.setText(text);
    QCOMPARE(ini.numberedValueCount(), numbered);
    QString written = text;
    // Builds the expected output from the input: the comment is dropped on reading, and a section
    // that did not end in a blank line gets one.
    written.remove(QRegularExpression(u"; note\r\n"_s));
    if (!written.endsWith(u"\r\n\r\n"_s))
        written += u"\r\n"_s;
    QCOMPARE(ini.text(), written);
    QCOMPARE(ini.toFileBytes(), "\xEF\xBB\xBF" + written.toUtf8());
    // Counting "=" gives the number of values only because no row has a value that contains one.
    // New rows have to keep to that.
    QCOMPARE(ini.valueCount(), written.count(u'='));
    for (const QString &probe : probes) {
        const qsizetype eq = probe.indexOf(u'=');
        QString value;
        // A probe without "=" names a value that must not exist.
        if (eq < 0) {
            QVERIFY2(!ini.readValue(u"Main"_s, probe, &value), qPrintable(probe));
            continue;
        }
        QVERIFY2(ini.readValue(u"MAIN"_s, probe.left(eq), &value), qPrintable(probe));
        QCOMPARE(value, probe.mid(eq + 1));
    }
    IniFile again;
    again.setText(ini.text());
    QCOMPARE(again.text(), written);
    // A second read of the written text has to recognise the same values as numbers, so saving and
    // loading does not change how they are held.
    QCOMPARE(again.numberedValueCount(), numbered);
}

// Each row gives a starting text, the list written as Lap0, Lap1 and so on, and the exact text
// expected afterwards.
void TestIniFile::numberedWritesMatchSingleWrites_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("written");
    QTest::newRow("fresh") << QString() << QList<double>{0.125, 0.25} << QChar(u'.')
                           << u"[Main]\r\nLap0=0.125\r\nLap1=0.25\r\n\r\n"_s;
    // Numbers are written with the separator passed in, and so a list can mix "0,5" with whole
    // numbers that show none.
    QTest::newRow("fresh, decimal comma") << QString() << QList<double>{0.5, 46013.25} << QChar(u',')
                                          << u"[Main]\r\nLap0=0,5\r\nLap1=46013,25\r\n\r\n"_s;
    QTest::newRow("more than stored, an option between")
        << u"[Main]\r\nLap0=1\r\nLap1=2\r\nStayOnTop=1\r\n"_s << QList<double>{1.5, 2.5, 3.5} << QChar(u'.')
        << u"[Main]\r\nLap0=1.5\r\nLap1=2.5\r\nStayOnTop=1\r\nLap2=3.5\r\n\r\n"_s;
    // A shorter list leaves the surplus laps as they were; nothing is deleted.
    QTest::newRow("fewer than stored") << u"[Main]\r\nLap0=1\r\nLap1=2\r\nLap2=3\r\n"_s << QList<double>{7}
                                       << QChar(u'.') << u"[Main]\r\nLap0=7\r\nLap1=2\r\nLap2=3\r\n\r\n"_s;
    QTest::newRow("none") << u"[Main]\r\nLap0=1\r\n"_s << QList<double>{} << QChar(u'.')
                          << u"[Main]\r\nLap0=1\r\n\r\n"_s;
    QTest::newRow("a hand-edited lap between runs")
        << u"[Main]\r\nLap0=1\r\nLap1=2.50\r\nLap2=3\r\n"_s << QList<double>{4, 5, 6} << QChar(u'.')
        << u"[Main]\r\nLap0=4\r\nLap1=5\r\nLap2=6\r\n\r\n"_s;
    // Only the value written changes to a point. Lap1 and Lap2 keep their comma, so one section
    // can end up with both separators.
    QTest::newRow("stored with the other separator")
        << u"[Main]\r\nLap0=0,5\r\nLap1=1,5\r\nLap2=2,5\r\n"_s << QList<double>{0.25} << QChar(u'.')
        << u"[Main]\r\nLap0=0.25\r\nLap1=1,5\r\nLap2=2,5\r\n\r\n"_s;
    QTest::newRow("stored with no separator shown")
        << u"[Main]\r\nLap0=1\r\nLap1=2\r\nLap2=3\r\n"_s << QList<double>{0.5, 1.5} << QChar(u',')
        << u"[Main]\r\nLap0=0,5\r\nLap1=1,5\r\nLap2=3\r\n\r\n"_s;
    // A name already there keeps its spelling, while an added one takes the caller's, which gives
    // lap0 followed by Lap1.
    QTest::newRow("name spelled otherwise") << u"[main]\r\nlap0=1\r\n"_s << QList<double>{2, 3} << QChar(u'.')
                                            << u"[main]\r\nlap0=2\r\nLap1=3\r\n\r\n"_s;
    QTest::newRow("a name met twice") << u"[Main]\r\nLap0=1\r\nLap0=9\r\n"_s << QList<double>{2} << QChar(u'.')
                                      << u"[Main]\r\nLap0=2\r\nLap0=9\r\n\r\n"_s;
    // Stored names are changed where they stand, in file order Lap1, Lap0, Lap3. The missing Lap2
    // and Lap4 are then added at the end in rising order, with list items 7 and 9.
    QTest::newRow("laps behind other names")
        << u"[Main]\r\nLap1=1\r\nA=x\r\nLap0=2\r\nLap3=4\r\n"_s << QList<double>{5, 6, 7, 8, 9} << QChar(u'.')
        << u"[Main]\r\nLap1=6\r\nA=x\r\nLap0=5\r\nLap3=8\r\nLap2=7\r\nLap4=9\r\n\r\n"_s;
    QTest::newRow("other sections") << u"[Other]\r\nLap0=1\r\n\r\n[Main]\r\nLap0=2\r\n"_s << QList<double>{3}
                                    << QChar(u'.') << u"[Other]\r\nLap0=1\r\n\r\n[Main]\r\nLap0=3\r\n\r\n"_s;
}

// Writing a numbered run at once gives the file that one write a value would give, and so does
// writing it again after more values came.
void TestIniFile::numberedWritesMatchSingleWrites()
{
    QFETCH(QString, text);
    QFETCH(QList<double>, values);
    QFETCH(QChar, separator);
    QFETCH(QString, written);
    IniFile numbered;
    IniFile single;
    numbered.setText(text);
    single.setText(text);
    // The plain way that writeNumbers() is measured against: one writeValue() per item, each
    // formatted with the same separator.
    auto writeSingly = [&single, separator](const QList<double> &list) {
        for (qsizetype i = 0; i < list.size(); ++i)
            single.writeValue(u"Main"_s, u"Lap"_s + QString::number(i), formatIniFloat(list.at(i), separator));
    };
    numbered.writeNumbers(u"Main"_s, u"Lap"_s, values, separator);
    writeSingly(values);
    QCOMPARE(numbered.text(), written);
    QCOMPARE(single.text(), written);
    QCOMPARE(numbered.valueCount(), single.valueCount());

    QList<double> more = values;
    // Two more values make the second write change the earlier ones again and also reach new
    // numbers; 1.0 / 3 needs all 15 digits.
    more << 46013.123456789 << 1.0 / 3;
    numbered.writeNumbers(u"Main"_s, u"Lap"_s, more, separator);
    writeSingly(more);
    QCOMPARE(numbered.text(), single.text());
    QCOMPARE(numbered.toFileBytes(), single.toFileBytes());
    QCOMPARE(numbered.valueCount(), single.valueCount());
    // Goes two past the end of the list, so the names that neither store holds are compared too.
    // The lower-case name also makes each lookup ignore case.
    for (qsizetype i = 0; i < more.size() + 2; ++i) {
        const QString name = u"lap"_s + QString::number(i);
        QString a;
        QString b;
        QCOMPARE(numbered.readValue(u"Main"_s, name, &a), single.readValue(u"Main"_s, name, &b));
        QCOMPARE(a, b);
    }
}

// The numbered column tells whether the written text could join the run. Through writeValue() that
// needs the very form the store would write itself: "0.75" stays a number, while "0.50" becomes a
// line and leaves two.
void TestIniFile::valueWrittenInsideARun_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("written");
    QTest::addColumn<int>("numbered");
    // Each row starts from "Lap0=0.5", "Lap1=1.5", "Lap2=2.5" held as one run.
    QTest::newRow("a number as it would be written") << u"lap1"_s << u"0.75"_s
                                                     << u"Lap0=0.5\r\nLap1=0.75\r\nLap2=2.5\r\n"_s << 3;
    QTest::newRow("text") << u"Lap1"_s << u"soon"_s << u"Lap0=0.5\r\nLap1=soon\r\nLap2=2.5\r\n"_s << 2;
    QTest::newRow("the first") << u"LAP0"_s << u"0.50"_s << u"Lap0=0.50\r\nLap1=1.5\r\nLap2=2.5\r\n"_s << 2;
    QTest::newRow("the last") << u"Lap2"_s << u""_s << u"Lap0=0.5\r\nLap1=1.5\r\nLap2=\r\n"_s << 2;
    QTest::newRow("the other separator") << u"Lap1"_s << u"2,5"_s << u"Lap0=0.5\r\nLap1=2,5\r\nLap2=2.5\r\n"_s << 2;
    // Lap3 directly follows Lap2 and is in the written form, so it extends the run to four. "3.50"
    // in the next row and Lap5 after a gap are stored as lines, and the count stays three.
    QTest::newRow("the next number") << u"Lap3"_s << u"3.5"_s
                                     << u"Lap0=0.5\r\nLap1=1.5\r\nLap2=2.5\r\nLap3=3.5\r\n"_s << 4;
    QTest::newRow("the next number as text") << u"Lap3"_s << u"3.50"_s
                                             << u"Lap0=0.5\r\nLap1=1.5\r\nLap2=2.5\r\nLap3=3.50\r\n"_s << 3;
    QTest::newRow("a number further on") << u"Lap5"_s << u"3"_s
                                         << u"Lap0=0.5\r\nLap1=1.5\r\nLap2=2.5\r\nLap5=3\r\n"_s << 3;
}

// Loads the run of three, writes one value and checks the text, both counts and the value read
// back.
void TestIniFile::valueWrittenInsideARun()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, written);
    QFETCH(int, numbered);
    IniFile ini;
    ini.setText(u"[Main]\r\nLap0=0.5\r\nLap1=1.5\r\nLap2=2.5\r\n"_s);
    QCOMPARE(ini.numberedValueCount(), 3);
    ini.writeValue(u"Main"_s, name, value);
    QCOMPARE(ini.text(), u"[Main]\r\n"_s + written + u"\r\n"_s);
    QCOMPARE(ini.numberedValueCount(), numbered);
    QCOMPARE(ini.valueCount(), written.count(u'='));
    QString read;
    QVERIFY(ini.readValue(u"Main"_s, name, &read));
    QCOMPARE(read, value);
    // Written again, the name keeps its place.
    ini.writeValue(u"Main"_s, name, u"x"_s);
    QCOMPARE(ini.text().count(u'='), written.count(u'='));
    QVERIFY(ini.readValue(u"Main"_s, name, &read));
    QCOMPARE(read, u"x"_s);
}

// The store shares the list it was given, but a later write never reaches into it.
void TestIniFile::writtenListIsNeverChanged()
{
    IniFile ini;
    const QList<double> laps{0.5, 1.5, 2.5};
    ini.writeNumbers(u"Main"_s, u"Lap"_s, laps, u'.');
    // The writes cover the ways to touch a held list: a number changed in place, a text that
    // cannot be a number, one added at the end, and a new list shorter than the stored laps. Only
    // Lap0 is replaced by that last one, giving 9, 7, soon, 3.
    ini.writeValue(u"Main"_s, u"Lap1"_s, u"7"_s);
    ini.writeValue(u"Main"_s, u"Lap2"_s, u"soon"_s);
    ini.writeValue(u"Main"_s, u"Lap3"_s, u"3"_s);
    ini.writeNumbers(u"Main"_s, u"Lap"_s, QList<double>{9}, u'.');
    QCOMPARE(laps, (QList<double>{0.5, 1.5, 2.5}));
    QCOMPARE(ini.text(), u"[Main]\r\nLap0=9\r\nLap1=7\r\nLap2=soon\r\nLap3=3\r\n\r\n"_s);
}

// A long lap list read from a file is held as numbers, handed out without a copy.
void TestIniFile::longRunIsHeldAsNumbers()
{
    const int count = 100000;
    QString text = u"[Main]\r\nLapsCount=100000\r\n"_s;
    // The laps lie 1.37 seconds apart, turned into days by dividing by 86400. Formatting them the
    // way the store does lets the whole text be compared with text() afterwards.
    for (int i = 0; i < count; ++i)
        text += u"Lap%1=%2\r\n"_s.arg(i).arg(formatIniFloat(46013.25 + i * 1.37 / 86400, u'.'));
    text += u"\r\n"_s;
    IniFile ini;
    ini.setText(text);
    QCOMPARE(ini.numberedValueCount(), count);
    // The one extra value is LapsCount, which is held as a line.
    QCOMPARE(ini.valueCount(), count + 1);
    QCOMPARE(ini.text(), text);
    QList<double> first;
    QList<double> second;
    QVERIFY(ini.readNumbers(u"Main"_s, u"Lap"_s, count, &first));
    QVERIFY(ini.readNumbers(u"main"_s, u"lap"_s, count, &second));
    // Both lists must point at the same data, even though the second call spelled the names
    // differently. Two separate copies with equal numbers would fail.
    QVERIFY(first.isSharedWith(second));
    QCOMPARE(first.size(), count);
    double expected = 0;
    // The store only saw the 15-digit text, so the expected number goes through the same
    // formatting and parsing. Neighbouring laps differ by about 1.6e-5, far more than the
    // tolerance of QCOMPARE at this size, so a list that is off by one would be noticed.
    QVERIFY(parseIniFloat(formatIniFloat(46013.25 + 99999 * 1.37 / 86400, u'.'), u'.', &expected));
    QCOMPARE(first.last(), expected);
    // Fewer than held, or more: the values that are there, or no answer.
    QList<double> part;
    QVERIFY(ini.readNumbers(u"Main"_s, u"Lap"_s, 3, &part));
    QCOMPARE(part.size(), 3);
    QCOMPARE(part.at(2), first.at(2));
    // Asking for one more than is held is refused as a whole, and the list from the call before
    // keeps its three values.
    QVERIFY(!ini.readNumbers(u"Main"_s, u"Lap"_s, count + 1, &part));
    QCOMPARE(part.size(), 3);
}

// Supplies main() with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"

/*
 * Checks the tab-separated text form of stopwatch results in both directions. Laps become lines,
 * lines become bytes in one of four encodings, and bytes go to a file or buffer; reading takes the
 * same steps back to lap totals. Each stage is tested by itself and then in round trips, along
 * with damaged lines, failing devices and files left by interrupted saves. The ANSI encoding and
 * the time separator are settings outside the class, fixed once before the first test, and the
 * expected bytes rely on both. Times are compared as whole milliseconds.
 */
#include "export/ResultsText.h"

#include "stopwatch/TimeText.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

DateTime msecs(qint64 value)
{
    return double(value) / MSecsPerDay;
}

// Day fractions held in a double are rarely exact. Rounding to whole milliseconds lets the tests
// compare with plain integers such as 5220.
qint64 toMSecs(DateTime value)
{
    return qRound64(value * MSecsPerDay);
}

QList<qint64> toMSecs(const QList<DateTime> &values)
{
    QList<qint64> result;
    for (const DateTime value : values)
        result.append(toMSecs(value));
    return result;
}

// Two laps taken at 5.22 s and 11.42 s, stopped at 15.52 s.
const QList<DateTime> TwoLaps{msecs(5220), msecs(11420)};
// The newest line comes first. The top line is the lap still running when the watch stopped: it
// takes the number after the last lap, and its time is 15.52 - 11.42 = 4.10. The other lines are
// the laps taken, in falling order.
const QByteArray TwoLapsText("Lap 3\t00:00:04.10\t00:00:15.52\r\n"
                             "Lap 2\t00:00:06.20\t00:00:11.42\r\n"
                             "Lap 1\t00:00:05.22\t00:00:05.22\r\n");

// The two time texts describe the running lap and the total, and both go into the first line as
// they are. Only the lap lines are worked out from the numbers in TwoLaps.
QStringList twoLapsLines()
{
    return buildResultsText(TwoLaps, u"Lap "_s, u"00:00:04.10"_s, u"00:00:15.52"_s);
}

// A failed write is logged and whatever reached the buffer is returned, so the caller's comparison
// of bytes is what fails the test.
QByteArray writeToBytes(const QStringList &lines, TextEncoding encoding)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QString error;
    if (!writeResultsText(buffer, lines, encoding, &error))
        qWarning("write failed: %s", qPrintable(error));
    return buffer.data();
}

bool readFromBytes(const QByteArray &bytes, QStringList *lines, TextEncoding *encoding)
{
    QBuffer buffer;
    // The data has to be set before opening, because QBuffer ignores setData on an open buffer.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QString error;
    return readResultsText(buffer, lines, encoding, &error);
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Counts as success only if the whole content was accepted. The file is closed on return, so
// callers can open it again or replace it at once.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// Slots run in the order of declaration, and those with a _data partner run once per row. There is
// no state in the class, so each test builds its own buffers and folders.
class TestResultsText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void noLaps();
    void twoLapsByteForByte();
    void twoLapsLoadBack();
    void noLapsLoadsAsReset();
    void parseLine_data();
    void parseLine();
    void damagedLines_data();
    void damagedLines();
    void totalsTakenInFileOrder();
    void recognisesResultsText_data();
    void recognisesResultsText();
    void encodings_data();
    void encodings();
    void noMarkIsAnsi();
    void saveAndLoadFile();
    void killedSavesLeftoversRemoved_data();
    void killedSavesLeftoversRemoved();
    void saveFails_data();
    void saveFails();
    void loadFails();
    void readFailureLeavesOutputsAlone();
    void writeFailureReportsError();
    void tooLargeIsRefused();
    void defaultExtension_data();
    void defaultExtension();
    void fileFilter();
};

void TestResultsText::recognisesResultsText_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("results");
    // No lines at all, or only blank ones, still count as results. A blank line followed by
    // content does not, as a row further down shows.
    QTest::newRow("nothing") << QStringList() << true;
    QTest::newRow("blank lines only") << QStringList{u""_s, u"  "_s} << true;
    QTest::newRow("own file without laps") << QStringList{u"00:00:15.52"_s} << true;
    // The laps are day fractions, 0.1 being 02:24:00, and so lie far beyond the total of two
    // seconds. Recognition looks at the form of the text and not at whether the times fit
    // together.
    QTest::newRow("two laps") << buildResultsText({0.1, 0.2}, u"Lap "_s, u"00:00:01.00"_s, u"00:00:02.00"_s)
                              << true;
    // Recognition is looser than loading: a zero lap time or an hour of 24 in the first line
    // passes here, though parseLoadedResults calls such a file not valid.
    QTest::newRow("zero lap time") << QStringList{u"Lap 2\t00:00:00.00\t00:00:15.52"_s} << true;
    QTest::newRow("hours above 23") << QStringList{u"Lap 2\t00:00:04.10\t24:00:15.52"_s} << true;
    QTest::newRow("other separators") << QStringList{u"Runde 2\t00.00.04,10\t00.00.15,52"_s} << true;
    QTest::newRow("three-digit milliseconds") << QStringList{u"Lap 2\t00:00:04.100\t00:00:15.520"_s} << true;
    QTest::newRow("more fields") << QStringList{u"Lap 2\t00:00:04.10\t00:00:15.52\tnote"_s} << true;
    // The second line is a proper time, but the first one decides.
    QTest::newRow("a letter") << QStringList{u"Dear Sir,"_s, u"00:00:15.52"_s} << false;
    QTest::newRow("blank line first") << QStringList{u""_s, u"00:00:15.52"_s} << false;
    QTest::newRow("tabs without times") << QStringList{u"a\tb\tc"_s} << false;
    // A label needs two times after it. A time standing alone is accepted only without a label, as
    // in a file saved without laps.
    QTest::newRow("one time only") << QStringList{u"Lap 2\t00:00:04.10"_s} << false;
    QTest::newRow("number alone") << QStringList{u"12345678"_s} << false;
    // The hour is written in Arabic-Indic digits. Unicode counts them as digits, but only 0 to 9
    // are accepted here.
    QTest::newRow("foreign digits") << QStringList{u"\u0661\u0662:00:15.52"_s} << false;
}

void TestResultsText::recognisesResultsText()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, results);
    QCOMPARE(isResultsText(lines), results);
}

void TestResultsText::initTestCase()
{
    // Latin-1 maps each byte to the character of the same number, so the tests of files without a
    // mark give the same result whatever the system's own 8-bit encoding is.
    setAnsiEncoding(QStringConverter::Latin1);
    setTimeSeparator(u':');
}

void TestResultsText::noLaps()
{
    const QStringList lines = buildResultsText({}, u"Lap "_s, u"00:00:00.00"_s, u"00:00:15.52"_s);
    // Without laps the text is the total alone, with no label and no tab. The lap time passed in
    // does not appear.
    QCOMPARE(lines, QStringList{u"00:00:15.52"_s});
    QCOMPARE(writeToBytes(lines, TextEncoding::Ansi), QByteArray("00:00:15.52\r\n"));
    QCOMPARE(joinResultsText(lines), u"00:00:15.52\r\n"_s);
}

void TestResultsText::twoLapsByteForByte()
{
    QCOMPARE(writeToBytes(twoLapsLines(), TextEncoding::Ansi), TwoLapsText);
    // The clipboard gets the same text.
    QCOMPARE(joinResultsText(twoLapsLines()), QString::fromLatin1(TwoLapsText));
}

void TestResultsText::twoLapsLoadBack()
{
    QStringList lines;
    // Starts with a value other than the expected one, so the check below proves that reading has
    // set it.
    TextEncoding encoding = TextEncoding::Utf8;
    QVERIFY(readFromBytes(TwoLapsText, &lines, &encoding));
    QCOMPARE(encoding, TextEncoding::Ansi);
    QCOMPARE(lines, twoLapsLines());

    const LoadedResults loaded = parseLoadedResults(lines);
    QVERIFY(loaded.valid);
    QCOMPARE(toMSecs(loaded.lapTime), 4100);
    QCOMPARE(toMSecs(loaded.total), 15520);
    // The laps come back oldest first, the reverse of the file. The top line supplies lapTime and
    // total and is not counted as a lap.
    QCOMPARE(toMSecs(loaded.laps), toMSecs(TwoLaps));
}

void TestResultsText::noLapsLoadsAsReset()
{
    const LoadedResults loaded = parseLoadedResults({u"00:00:15.52"_s});
    // A line without tabs yields no lap time, and a zero lap time in the first line means there is
    // nothing to restore. Saving without laps therefore does not survive a round trip.
    QVERIFY(!loaded.valid);
    QVERIFY(loaded.laps.isEmpty());
    QVERIFY(!parseLoadedResults({}).valid);
}

void TestResultsText::parseLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<qint64>("lapTime");
    QTest::addColumn<qint64>("total");

    QTest::newRow("lap line") << u"Lap 2\t00:00:06.20\t00:00:11.42"_s << qint64(6200) << qint64(11420);
    QTest::newRow("no tabs") << u"00:00:11.42"_s << qint64(0) << qint64(0);
    // Fields are read independently: the lap time stands even though the total is missing and
    // becomes zero.
    QTest::newRow("one tab") << u"Lap 2\t00:00:06.20"_s << qint64(6200) << qint64(0);
    QTest::newRow("empty") << QString() << qint64(0) << qint64(0);
    QTest::newRow("zero total") << u"Lap 2\t00:00:06.20\t00:00:00.00"_s << qint64(6200) << qint64(0);
    // Field 3 takes in the tab after it, so its hundredths do not form a number.
    QTest::newRow("four fields") << u"Lap 2\t00:00:06.20\t00:00:11.42\tnote"_s << qint64(6200)
                                 << qint64(11000);
    // An hour above 23 makes that field zero instead of carrying over into days.
    QTest::newRow("hours above 23") << u"Lap 2\t25:00:06.20\t24:00:11.42"_s << qint64(0) << qint64(0);
    // The separators may be other characters and may differ within one field: 1 h, 2 min and 3.45
    // s add up to 3600000 + 120000 + 3450 = 3723450 ms.
    QTest::newRow("other separators") << u"x\t00.00.06.20\t01-02-03,45"_s << qint64(6200)
                                      << qint64(3723450);
    // The middle field is the text ab after a tab escape, so the lap time is zero. The total is
    // the largest that hundredths allow below 24 hours.
    QTest::newRow("label ignored") << u"anything at all\tab\t23:59:59.99"_s << qint64(0)
                                   << qint64(86399990);
    QTest::newRow("tabs only") << u"\t\t"_s << qint64(0) << qint64(0);
}

void TestResultsText::parseLine()
{
    QFETCH(QString, line);
    QFETCH(qint64, lapTime);
    QFETCH(qint64, total);
    const ResultsLine parsed = parseResultsLine(line);
    QCOMPARE(toMSecs(parsed.lapTime), lapTime);
    QCOMPARE(toMSecs(parsed.total), total);
}

void TestResultsText::damagedLines_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QList<qint64>>("laps");

    // The running lap, consistent with the line after it: 20.00 s plus 1.00 s is 21.00 s. Each row
    // marked valid starts with this line.
    const QString first = u"Lap 4\t00:00:01.00\t00:00:21.00"_s;
    const QString lap3 = u"Lap 3\t00:00:05.00\t00:00:20.00"_s;
    const QString lap1 = u"Lap 1\t00:00:05.22\t00:00:05.22"_s;
    // Puts the line under test in the place of lap 2, between two sound laps, to show that damage
    // there does not spread to its neighbours.
    const auto withMiddle = [&](const QString &middle) { return QStringList{first, lap3, middle, lap1}; };

    QTest::newRow("sound") << withMiddle(u"Lap 2\t00:00:06.20\t00:00:11.42"_s) << true
                           << QList<qint64>{5220, 11420, 20000};
    // A later line whose total reads as zero is left out and the rest of the file still loads. Lap
    // 2 is missing from the result, and no zero stands in for it.
    QTest::newRow("empty line") << withMiddle(QString()) << true << QList<qint64>{5220, 20000};
    QTest::newRow("no tabs") << withMiddle(u"00:00:11.42"_s) << true << QList<qint64>{5220, 20000};
    QTest::newRow("zero total") << withMiddle(u"Lap 2\t00:00:06.20\t00:00:00.00"_s) << true
                                << QList<qint64>{5220, 20000};
    // This line is kept, but with 11000 in place of 11420, for the same reason as in the table for
    // single lines.
    QTest::newRow("more than three fields") << withMiddle(u"Lap 2\t00:00:06.20\t00:00:11.42\tx"_s)
                                            << true << QList<qint64>{5220, 11000, 20000};
    QTest::newRow("hours above 23") << withMiddle(u"Lap 2\t00:00:06.20\t24:00:11.42"_s) << true
                                    << QList<qint64>{5220, 20000};
    // The literal keeps its length, so the zero character at its start does not cut it short. The
    // character added at the end is half of a surrogate pair, which is not valid text by itself.
    QTest::newRow("binary junk") << withMiddle(u"\0\uFFFD\t\u0001\t"_s + QChar(0xD800)) << true
                                 << QList<qint64>{5220, 20000};
    // The first line is treated more strictly than the rest: if either of its times reads as zero,
    // the whole file is refused and no laps are returned.
    QTest::newRow("zero first-line lap time")
        << QStringList{u"Lap 4\t00:00:00.00\t00:00:21.00"_s, lap3, lap1} << false << QList<qint64>{};
    QTest::newRow("zero first-line total")
        << QStringList{u"Lap 4\t00:00:01.00\t00:00:00.00"_s, lap3, lap1} << false << QList<qint64>{};
    QTest::newRow("first line hours above 23")
        << QStringList{u"Lap 4\t00:00:01.00\t24:00:21.00"_s, lap3, lap1} << false << QList<qint64>{};
    QTest::newRow("empty first line") << QStringList{QString(), lap3, lap1} << false << QList<qint64>{};
    // Valid without laps: a usable first line is enough.
    QTest::newRow("first line only") << QStringList{first} << true << QList<qint64>{};
}

void TestResultsText::damagedLines()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, valid);
    QFETCH(QList<qint64>, laps);
    const LoadedResults loaded = parseLoadedResults(lines);
    QCOMPARE(loaded.valid, valid);
    QCOMPARE(toMSecs(loaded.laps), laps);
    // Invalid rows are checked only for the flag and the empty list. What the two times hold in
    // that case is left open.
    if (valid) {
        QCOMPARE(toMSecs(loaded.lapTime), 1000);
        QCOMPARE(toMSecs(loaded.total), 21000);
    }
}

void TestResultsText::totalsTakenInFileOrder()
{
    const QStringList lines{u"Lap 4\t00:00:01.00\t00:00:02.00"_s, u"Lap 3\tx\t00:00:03.00"_s,
                            u"Lap 2\tx\t00:00:09.00"_s, u"Lap 1\tx\t00:00:03.00"_s};
    // Read from the bottom up, the totals are 3, 9 and 3 seconds. They are neither sorted nor
    // stripped of duplicates, nor checked against the total of 2 seconds in the first line. The x
    // in the lap field does no harm, since only the totals are used.
    QCOMPARE(toMSecs(parseLoadedResults(lines).laps), (QList<qint64>{3000, 9000, 3000}));
}

void TestResultsText::encodings_data()
{
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QByteArray>("mark");
    QTest::addColumn<QByteArray>("firstLine");

    // The letter a is written as \x61 because a plain a after \x81 would be read as one more hex
    // digit of that escape.
    QTest::newRow("utf-8") << TextEncoding::Utf8 << QByteArray("\xEF\xBB\xBF")
                           << QByteArray("\xC5\x81\x61p 3\t");
    // The literal is split so that the a does not join the escape before it. The length is given
    // because the text contains zero bytes, where a plain C string would end.
    QTest::newRow("utf-16 le") << TextEncoding::Utf16LE << QByteArray("\xFF\xFE")
                               << QByteArray("\x41\x01" "a\0", 4);
    QTest::newRow("utf-16 be") << TextEncoding::Utf16BE << QByteArray("\xFE\xFF")
                               << QByteArray("\x01\x41\0a", 4);
}

void TestResultsText::encodings()
{
    QFETCH(TextEncoding, encoding);
    QFETCH(QByteArray, mark);
    QFETCH(QByteArray, firstLine);

    // A prefix outside the 8-bit encoding survives only in a Unicode file.
    const QStringList lines = buildResultsText(TwoLaps, u"\u0141ap "_s, u"00:00:04.10"_s,
                                               u"00:00:15.52"_s);
    const QByteArray bytes = writeToBytes(lines, encoding);
    // The mark stands directly before the first character, which is U+0141: C5 81 in UTF-8, 41 01
    // in little endian and 01 41 in big endian.
    QVERIFY(bytes.startsWith(mark + firstLine));
    // The last line ends with a break too, and in UTF-16 both CR and LF take two bytes.
    QVERIFY(bytes.endsWith(encoding == TextEncoding::Utf16LE ? QByteArray("\r\0\n\0", 4)
                           : encoding == TextEncoding::Utf16BE ? QByteArray("\0\r\0\n", 4)
                                                                : QByteArray("\r\n")));

    QStringList read;
    // None of the rows expects Ansi, so a reader that left this variable alone would be noticed.
    TextEncoding found = TextEncoding::Ansi;
    QVERIFY(readFromBytes(bytes, &read, &found));
    QCOMPARE(found, encoding);
    QCOMPARE(read, lines);
    // Saved again in the encoding it was read in, the file is the same.
    QCOMPARE(writeToBytes(read, found), bytes);
}

void TestResultsText::noMarkIsAnsi()
{
    // The byte E4 followed by n is not valid UTF-8. Decoding it that way would lose the byte, and
    // the comparison after saving again would fail.
    const QByteArray bytes("Runde 2\t00:00:06.20\t00:00:11.42\r\nR\xE4nde 1\t00:00:05.22\t00:00:05.22\r\n");
    QStringList lines;
    TextEncoding found = TextEncoding::Utf8;
    QVERIFY(readFromBytes(bytes, &lines, &found));
    QCOMPARE(found, TextEncoding::Ansi);
    QCOMPARE(lines.at(1), u"R\u00E4nde 1\t00:00:05.22\t00:00:05.22"_s);
    QCOMPARE(writeToBytes(lines, found), bytes);
}

void TestResultsText::saveAndLoadFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"results.txt"_s);
    // Far longer than the new content, which is 3 bytes of mark and three lines of 31 bytes, 96 in
    // all. Writing over the old file without cutting it off would leave a tail of x.
    QVERIFY(writeFile(path, QByteArray(4096, 'x')));

    QString error;
    QVERIFY2(saveResultsFile(path, twoLapsLines(), TextEncoding::Utf8, &error), qPrintable(error));
    QCOMPARE(fileBytes(path), "\xEF\xBB\xBF" + TwoLapsText);
    // Hidden files count as well, so a temporary file that stayed behind would be seen.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"results.txt"_s});

    QStringList lines;
    TextEncoding found = TextEncoding::Ansi;
    QVERIFY2(loadResultsFile(path, &lines, &found, &error), qPrintable(error));
    QCOMPARE(found, TextEncoding::Utf8);
    QCOMPARE(lines, twoLapsLines());
}

void TestResultsText::killedSavesLeftoversRemoved_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<bool>("removed");
    // What a save killed between linking its complete temporary file and the rename leaves.
    QTest::newRow("two minutes old") << u"out.txt.AbCdEf"_s << 120 << true;
    // This ending has a different mix of capital and small letters, so the match cannot depend on
    // the one pattern used in the other rows.
    QTest::newRow("a day old") << u"out.txt.xkSZYB"_s << 86400 << true;
    // Perhaps another program's save in progress.
    QTest::newRow("half a minute old") << u"out.txt.AbCdEf"_s << 30 << false;
    // The user's own files.
    QTest::newRow("a copy the user made") << u"out.txt.backup"_s << 3600 << false;
    // The ending fits, but the name in front belongs to another target. Saving out.txt clears up
    // only after out.txt.
    QTest::newRow("another file's") << u"other.txt.AbCdEf"_s << 3600 << false;
}

void TestResultsText::killedSavesLeftoversRemoved()
{
    QFETCH(QString, name);
    QFETCH(int, ageSeconds);
    QFETCH(bool, removed);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString leftover = dir.filePath(name);
    QVERIFY(writeFile(leftover, "Lap 1\t00:00:01.00\t00:00:01.00\r\n"));
    {
        QFile file(leftover);
        // Setting the time needs an open file. ReadWrite keeps the content, whereas WriteOnly
        // alone would empty it.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
    }
    QString error;
    QVERIFY2(saveResultsFile(dir.filePath(u"out.txt"_s), twoLapsLines(), TextEncoding::Utf8, &error), qPrintable(error));
    QCOMPARE(QFileInfo::exists(leftover), !removed);
    // The save itself has to succeed in each row, whether or not the other file was removed.
    QCOMPARE(fileBytes(dir.filePath(u"out.txt"_s)), "\xEF\xBB\xBF" + TwoLapsText);
}

void TestResultsText::saveFails_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("existing");

    // Saving results does not create folders, unlike writing the printed report.
    QTest::newRow("missing folder") << u"missing/results.txt"_s << false;
    QTest::newRow("path is a folder") << u"folder"_s << false;
    // No room for the temporary name beside it: the save fails with the old file in place.
    QTest::newRow("old file stays whole") << QString(250, u'r') << true;
}

void TestResultsText::saveFails()
{
    QFETCH(QString, name);
    QFETCH(bool, existing);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(u"folder"_s));
    const QString path = dir.filePath(name);
    const QByteArray old("Lap 2\t00:00:01.00\t00:00:02.00\r\nLap 1\t00:00:01.00\t00:00:01.00\r\n");
    if (existing)
        QVERIFY(writeFile(path, old));

    QString error;
    QVERIFY(!saveResultsFile(path, twoLapsLines(), TextEncoding::Ansi, &error));
    // The message has to contain the file's name; the folder in front of it is not required.
    QVERIFY2(error.contains(QFileInfo(path).fileName()), qPrintable(error));
    if (existing)
        QCOMPARE(fileBytes(path), old);
    // The folder has to be there afterwards in every row, above all in the one where it is itself
    // the target of the save.
    QVERIFY(QFileInfo(dir.filePath(u"folder"_s)).isDir());
}

void TestResultsText::loadFails()
{
    QTemporaryDir dir;
    // Recognisable values in the outputs: a failed load must leave both as they were, so a caller
    // can go on with the results it already has.
    QStringList lines{u"kept"_s};
    TextEncoding found = TextEncoding::Utf16BE;
    QString error;
    QVERIFY(!loadResultsFile(dir.filePath(u"none.txt"_s), &lines, &found, &error));
    QVERIFY2(error.contains(u"none.txt"_s), qPrintable(error));
    // Emptied so that the next check sees the message of the second failure and not the one left
    // from the first.
    error.clear();
    // A folder given as the file to load has to be reported as an error and not read as an empty
    // file.
    QVERIFY(!loadResultsFile(dir.path(), &lines, &found, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(lines, QStringList{u"kept"_s});
    QCOMPARE(found, TextEncoding::Utf16BE);
}

void TestResultsText::readFailureLeavesOutputsAlone()
{
    QBuffer closed;
    closed.setData(TwoLapsText);
    QStringList lines{u"kept"_s};
    TextEncoding found = TextEncoding::Utf8;
    QString error;
    // Has to be registered before the call that causes the warning. Qt Test also fails the test if
    // the warning never comes, so this proves that the read was really tried on the closed buffer.
    QTest::ignoreMessage(QtWarningMsg, "QIODevice::read (QBuffer): device not open");
    QVERIFY(!readResultsText(closed, &lines, &found, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(lines, QStringList{u"kept"_s});
    QCOMPARE(found, TextEncoding::Utf8);
}

void TestResultsText::writeFailureReportsError()
{
    QBuffer readOnly;
    // The buffer is open, but for reading only, so the error arises in the write itself.
    readOnly.open(QIODevice::ReadOnly);
    QString error;
    QTest::ignoreMessage(QtWarningMsg, "QIODevice::write (QBuffer): ReadOnly device");
    QVERIFY(!writeResultsText(readOnly, twoLapsLines(), TextEncoding::Ansi, &error));
    QVERIFY(!error.isEmpty());
}

void TestResultsText::tooLargeIsRefused()
{
    QBuffer buffer;
    // One byte over the limit. The content is nothing but line breaks, so the size is the only
    // ground for refusing it.
    buffer.setData(QByteArray(MaxResultsTextBytes + 1, '\n'));
    buffer.open(QIODevice::ReadOnly);
    QStringList lines;
    QString error;
    // The encoding output may be null here, and the refusal still has to give a message and leave
    // the lines empty.
    QVERIFY(!readResultsText(buffer, &lines, nullptr, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(lines.isEmpty());
}

void TestResultsText::defaultExtension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("result");

    // The extension is added only when the file name has none. Dots in folder names do not count,
    // nor does the dot that starts a hidden file's name.
    QTest::newRow("no extension") << u"/tmp/results"_s << u"/tmp/results.txt"_s;
    QTest::newRow("txt") << u"/tmp/results.txt"_s << u"/tmp/results.txt"_s;
    QTest::newRow("other extension") << u"/tmp/results.csv"_s << u"/tmp/results.csv"_s;
    QTest::newRow("dot in folder only") << u"/tmp/v1.2/results"_s << u"/tmp/v1.2/results.txt"_s;
    QTest::newRow("hidden file") << u"/tmp/.results"_s << u"/tmp/.results.txt"_s;
    QTest::newRow("bare name") << u"results"_s << u"results.txt"_s;
    // An empty name stays empty and does not turn into a file called .txt.
    QTest::newRow("empty") << QString() << QString();
}

void TestResultsText::defaultExtension()
{
    QFETCH(QString, name);
    QFETCH(QString, result);
    QCOMPARE(withDefaultExtension(name), result);
}

void TestResultsText::fileFilter()
{
#ifdef Q_OS_WIN
    // On Windows *.* stands for all files. Elsewhere it would match only names that contain a dot,
    // so the pattern there is a single *.
    QCOMPARE(resultsFileFilter(u"Text files"_s, u"All files"_s), u"Text files (*.txt);;All files (*.*)"_s);
#else
    QCOMPARE(resultsFileFilter(u"Text files"_s, u"All files"_s), u"Text files (*.txt);;All files (*)"_s);
#endif
}

// The tests need an application object but no windows, so this main works on machines without a
// display.
QTEST_GUILESS_MAIN(TestResultsText)
#include "tst_resultstext.moc"

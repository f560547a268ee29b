/*
 * Pins the printed HTML report byte for byte, from its building blocks to the finished file on
 * disk. The helpers at the top fill a ReportInput with fixed texts and lap totals. The tests hand
 * it to the builders for the header, the results block or the whole document, turn that string
 * into file bytes, and write it into temporary folders. The expected bytes are spelled out here,
 * so a change to the report's markup, escaping or line breaks has to be repeated in these
 * literals. Captions come from one catalog object that the tests share and refill.
 */
#include "export/Report.h"

#include "i18n/OrvantaLanguages.h"
#include "stopwatch/TimeText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {

// Lap times are fractions of a day, so 5220 ms becomes about 0.00006. The cast to double keeps the
// division from dropping that fraction.
DateTime msecs(qint64 value)
{
    return double(value) / MSecsPerDay;
}

// The UTF-8 byte order mark. It belongs to the file and not to the document string, so expected
// file contents put it in front and expected documents leave it out.
const QByteArray Bom("\xEF\xBB\xBF");

// Breaks inside the block are CRLF, and there is none after the closing tag, because the document
// goes on with </head> on the same line.
const QByteArray StyleSheet(
    "<style type=\"text/css\"><!--\r\n"
    ".style50 { font-family: 'Tahoma,Arial'; font-size: 14px; color: rgb(0,0,0); background-color: rgb(236,233,216)}\r\n"
    ".style0 { font-family: 'Tahoma,Arial'; font-size: 18px; color: rgb(0,0,0); background-color: rgb(255,255,255)}\r\n"
    "table { border-width: 1px; border-style: solid; border-color: #707070; border-collapse: collapse; }\r\n"
    "th, td { border-width: 1px; border-style: solid; border-color: #707070; }\r\n"
    "--></style>");

const QByteArray Head("<html><head><title>Lapsmith 4.0</title>"
                      "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">");

// languages: the catalog of the captions (nullptr: the built-in English).
ReportInput noLapsInput(const OrvantaLang *languages = nullptr)
{
    ReportInput input;
    // Only the pointer is stored, so the catalog has to outlive the input and whatever is built
    // from it.
    input.languages = languages;
    input.lapLabelText = u"00:00:00.00"_s;
    input.totalLabelText = u"00:00:00.00"_s;
    input.lapPrefix = u"Lap "_s;
    input.productVersion = u"4.0"_s;
    // Date and time go in as finished text, which keeps the expected bytes independent of the
    // clock and the locale of the machine.
    input.dateTimeText = u"05.03.2024 14:07:09"_s;
    input.rightsNotice = u"Copyright \u00A9 Orvanta 2015-2024"_s;
    input.siteRoot = u"https://www.example.org/"_s;
    return input;
}

// The three-lap report in a language whose texts hold markup characters.
ReportInput threeLapsInput(const OrvantaLang *languages = nullptr)
{
    ReportInput input = noLapsInput(languages);
    // The running lap began at the last lap's total: 20.00 s plus 4.10 s gives the 24.10 s of the
    // next label.
    input.lapLabelText = u"00:00:04.10"_s;
    input.totalLabelText = u"00:00:24.10"_s;
    // Each entry is the total at the moment the lap was taken, not the length of the lap. The
    // report has to work out the lengths: 11.42 - 5.22 = 6.20 and 20.00 - 11.42 = 8.58.
    input.laps = {msecs(5220), msecs(11420), msecs(20000)};
    input.rowCount = 3;
    input.lapPrefix = u"<Runde> & Co "_s;
    // The address ends up inside a quoted href attribute, where a raw quotation mark would end the
    // attribute early. The & and the quotes have to come out as entities.
    input.siteRoot = u"https://example.org/?a=1&b=\"2\"/"_s;
    return input;
}

// A file that cannot be opened reads as empty bytes. The callers compare with reports that are not
// empty, so such a failure still shows up as a mismatch.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot with a _data partner runs
// once for each row of that partner's table, while initTestCase and init are called by the
// framework and are not tests themselves.
class TestReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void styleSheet();
    void noLaps();
    void threeLapsEscaped();
    void notesHaveAColumnOfTheirOwn_data();
    void notesHaveAColumnOfTheirOwn();
    void rowsFollowTheListRows_data();
    void rowsFollowTheListRows();
    void withoutCatalog();
    void fileBytes_data();
    void fileBytes();
    void writeFile();
    void writeIntoAMissingFolder();
    void killedPrintsLeftoversRemoved();
    void writeFails_data();
    void writeFails();
    void dateTimeText();
    void fileName();

private:
    OrvantaLang m_texts; // the test's catalog, emptied before each test
};

void TestReport::initTestCase()
{
    // The separator is state outside this class and stays set for the whole run. The expected lap
    // times are written with colons, so it has to be fixed before the first test.
    setTimeSeparator(u':');
}

void TestReport::init()
{
    // Qt Test calls init before each data row as well. Without the clearing, a caption set by one
    // test, such as number 99, would turn up in later tests that expect the English text.
    m_texts.clear();
}

void TestReport::styleSheet()
{
    QCOMPARE(reportStyleSheet().toUtf8(), StyleSheet);
}

void TestReport::noLaps()
{
    // With no laps there is no table of results, and the footer follows the second paragraph with
    // no line break between them. The catalog is given but empty, so the captions Lap and
    // Stopwatch are the built-in English ones.
    const QByteArray document = Head + StyleSheet
        + "</head><body><h1> Lapsmith 4.0</h1>"
          "<p style=\"font-family: 'Tahoma,Arial'; font-size: 20px;\">Lap: 00:00:00.00</p>"
          "<p style=\"font-family: 'Tahoma,Arial'; font-size: 26px;\">Stopwatch: 00:00:00.00</p>"
          "<p><table border=0 cellpadding=0 cellspacing=0><tr><td align=right bgcolor=#6699cc width=460>"
          "<font color=\"white\" face=\"Tahoma,Arial\" size=\"1\">05.03.2024 14:07:09<br>"
          "Copyright \xC2\xA9 Orvanta 2015-2024<br><a href=\"https://www.example.org/\">Lapsmith</a><br>"
          "</font></td></tr></table></p></body></html>";
    const QString built = buildReportDocument(noLapsInput(&m_texts));
    QCOMPARE(built.toUtf8(), document);
    // The document string itself ends without a line break. The file form adds the mark in front
    // and one CRLF at the end.
    QCOMPARE(reportFileBytes(built), Bom + document + "\r\n");
}

void TestReport::threeLapsEscaped()
{
    // Text 99 is the caption in front of the lap label, and it has no trailing space. The first
    // column's header comes from lapPrefix, whose trailing space survives in the expected bytes,
    // so the two sources can be told apart.
    m_texts.setText(99, u"<Runde> & Co"_s);
    // Text 26 heads the middle column. The caption of the total is left unset on purpose of the
    // comparison: it must still read Stopwatch, which shows that the fallback works for each text
    // by itself.
    m_texts.setText(26, u"Zeit \"x\""_s);
    // Rows run from lap 1 upwards, with the lap's own length before the total. Lap 1 shows
    // 00:00:05.22 twice because it starts at zero. The line breaks around the table and after each
    // row are part of what is compared.
    const QByteArray file = Bom
        + Head + "<style type=\"text/css\"><!--\r\n"
        ".style50 { font-family: 'Tahoma,Arial'; font-size: 14px; color: rgb(0,0,0); background-color: rgb(236,233,216)}\r\n"
        ".style0 { font-family: 'Tahoma,Arial'; font-size: 18px; color: rgb(0,0,0); background-color: rgb(255,255,255)}\r\n"
        "table { border-width: 1px; border-style: solid; border-color: #707070; border-collapse: collapse; }\r\n"
        "th, td { border-width: 1px; border-style: solid; border-color: #707070; }\r\n"
        "--></style></head><body><h1> Lapsmith 4.0</h1>"
        "<p style=\"font-family: 'Tahoma,Arial'; font-size: 20px;\">&lt;Runde&gt; &amp; Co: 00:00:04.10</p>"
        "<p style=\"font-family: 'Tahoma,Arial'; font-size: 26px;\">Stopwatch: 00:00:24.10</p>\r\n"
        "<table cellspacing=0 border=0><tr>"
        "<td width=50 align=center class=style50><b>&lt;Runde&gt; &amp; Co </b></td>"
        "<td width=200 align=center class=style50><b>Zeit &quot;x&quot;</b></td>"
        "<td width=200 align=center class=style50><b>Stopwatch</b></td></tr>"
        "<tr class=style0><td align=center>1</td><td align=center>00:00:05.22</td><td align=center>00:00:05.22</td></tr>\r\n"
        "<tr class=style0><td align=center>2</td><td align=center>00:00:06.20</td><td align=center>00:00:11.42</td></tr>\r\n"
        "<tr class=style0><td align=center>3</td><td align=center>00:00:08.58</td><td align=center>00:00:20.00</td></tr>\r\n"
        "</table>\r\n"
        "<p><table border=0 cellpadding=0 cellspacing=0><tr><td align=right bgcolor=#6699cc width=460>"
        "<font color=\"white\" face=\"Tahoma,Arial\" size=\"1\">05.03.2024 14:07:09<br>"
        "Copyright \xC2\xA9 Orvanta 2015-2024<br><a href=\"https://example.org/?a=1&amp;b=&quot;2&quot;/\">Lapsmith</a><br>"
        "</font></td></tr></table></p></body></html>\r\n";
    QCOMPARE(reportFileBytes(buildReportDocument(threeLapsInput(&m_texts))), file);
}

void TestReport::notesHaveAColumnOfTheirOwn_data()
{
    QTest::addColumn<QStringList>("notes");
    QTest::addColumn<QByteArray>("header"); // the end of the table's header row
    QTest::addColumn<QByteArrayList>("cells"); // what each row ends with before "</tr>"
    // The closing </tr> directly after Stopwatch matters: if a further column followed, this text
    // would no longer be found in the report.
    const QByteArray plainHeader = "<td width=200 align=center class=style50><b>Stopwatch</b></td></tr>";
    const QByteArray noteHeader = "<td width=200 align=center class=style50><b>Stopwatch</b></td>"
                                  "<td width=200 align=left class=style50><b>Notiz</b></td></tr>";
    QTest::newRow("none: the report it always was") << QStringList() << plainHeader
                                                    << QByteArrayList{"05.22</td>", "11.42</td>", "20.00</td>"};
    // Two notes for three laps: the list may be shorter than the laps, and entries that are all
    // empty do not bring up the column.
    QTest::newRow("empty ones") << QStringList{QString(), QString()} << plainHeader
                                << QByteArrayList{"05.22</td>", "11.42</td>", "20.00</td>"};
    // One note that is not empty gives every row a cell, even where that lap's own note is empty.
    // CRLF and a lone LF each become a single <br>.
    QTest::newRow("markup, quotes, line breaks")
        << QStringList{u"<b>fast</b> & \"x\""_s, QString(), u"one\r\ntwo\nthree"_s} << noteHeader
        << QByteArrayList{"05.22</td><td align=left>&lt;b&gt;fast&lt;/b&gt; &amp; &quot;x&quot;</td>",
                          "11.42</td><td align=left></td>", "20.00</td><td align=left>one<br>two<br>three</td>"};
    // The second character lies outside the 16-bit range, so the string holds it as a surrogate
    // pair. It has to reach the file as the four bytes F0 9F 8F 83.
    QTest::newRow("only the last lap's") << QStringList{QString(), QString(), u"\u05E9\U0001F3C3"_s} << noteHeader
                                         << QByteArrayList{"05.22</td><td align=left></td>",
                                                           "11.42</td><td align=left></td>",
                                                           "20.00</td><td align=left>\xD7\xA9\xF0\x9F\x8F\x83</td>"};
}

// A lap's note stands in a column after the total, escaped; without notes the table is as it was.
void TestReport::notesHaveAColumnOfTheirOwn()
{
    QFETCH(QStringList, notes);
    QFETCH(QByteArray, header);
    QFETCH(QByteArrayList, cells);
    // Text 295 heads the notes column. It is set in the rows without notes too, so a header that
    // appeared there by mistake would be seen.
    m_texts.setText(295, u"Notiz"_s);
    ReportInput input = threeLapsInput(&m_texts);
    input.notes = notes;
    const QByteArray bytes = reportFileBytes(buildReportDocument(input));
    QVERIFY(bytes.contains(header));
    // Splitting at LF leaves the CR at the end of each line, which is why the expected row endings
    // below finish with </tr> and a CR.
    const QList<QByteArray> rows = bytes.split('\n');
    QByteArrayList tableRows;
    for (const QByteArray &line : rows) {
        // Only lap rows carry this class on the row. The header row sets its class on the cells,
        // so it is not collected.
        if (line.contains("<tr class=style0>"))
            tableRows.append(line);
    }
    // A failed QCOMPARE leaves the function, so the loop below can index tableRows with the
    // positions of cells.
    QCOMPARE(tableRows.size(), cells.size());
    for (qsizetype i = 0; i < cells.size(); ++i)
        QVERIFY2(tableRows.at(i).endsWith(cells.at(i) + "</tr>\r"), tableRows.at(i).constData());
    // Rows whose expected header has the notes column end here. The others go on to the comparison
    // with a report whose notes were never set.
    if (header.contains("Notiz"))
        return;
    // Without a note the file is byte for byte the one of a stopwatch that keeps none.
    QCOMPARE(bytes, reportFileBytes(buildReportDocument(threeLapsInput(&m_texts))));
}

void TestReport::rowsFollowTheListRows_data()
{
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<int>("rows");

    // The table shows as many laps as the smaller of rowCount and the number of laps, which is
    // three here. A negative count acts like zero.
    QTest::newRow("no rows") << 0 << 0;
    QTest::newRow("fewer rows than laps") << 2 << 2;
    QTest::newRow("more rows than laps") << 7 << 3;
    QTest::newRow("negative") << -1 << 0;
}

void TestReport::rowsFollowTheListRows()
{
    QFETCH(int, rowCount);
    QFETCH(int, rows);
    ReportInput input = threeLapsInput(&m_texts);
    input.rowCount = rowCount;
    const QString block = reportResultsBlock(input);
    QCOMPARE(block.count(u"<tr class=style0>"_s), rows);
    // The results block stops before the footer, which has a table of its own. That is why finding
    // no <table at all is a fair check for zero rows.
    QCOMPARE(block.contains(u"<table"_s), rows > 0);
}

void TestReport::withoutCatalog()
{
    // Makes sure the helper's default really is a null catalog, since the checks below mean
    // nothing otherwise.
    QVERIFY(!threeLapsInput().languages);
    const QString header = reportLapTableHeader(threeLapsInput());
    QVERIFY(header.contains(u"<b>Time</b>"_s));
    QVERIFY(header.contains(u"<b>Stopwatch</b>"_s));
    QVERIFY(reportResultsBlock(noLapsInput()).contains(u">Lap: 00:00:00.00</p>"_s));
}

void TestReport::fileBytes_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QByteArray>("bytes");

    // An empty document gets the mark but no line break. Other documents get a CRLF at the end
    // unless they already finish with one, and a lone LF inside the text is not changed.
    QTest::newRow("empty") << QString() << Bom;
    QTest::newRow("one line") << u"a"_s << Bom + "a\r\n";
    QTest::newRow("final break") << u"a\r\nb\r\n"_s << Bom + "a\r\nb\r\n";
    QTest::newRow("lone LF kept") << u"a\nb"_s << Bom + "a\nb\r\n";
    QTest::newRow("utf-8") << u"\u20AC"_s << Bom + "\xE2\x82\xAC\r\n";
}

void TestReport::fileBytes()
{
    QFETCH(QString, document);
    QFETCH(QByteArray, bytes);
    QCOMPARE(reportFileBytes(document), bytes);
}

void TestReport::writeFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = reportFileName(dir.path());
    const QString document = buildReportDocument(threeLapsInput());
    QString error;
    QVERIFY2(writeReportFile(path, u"old report, longer than nothing"_s, &error), qPrintable(error));
    // The second write goes over an existing report, so replacing is covered as well as creating.
    QVERIFY2(writeReportFile(path, document, &error), qPrintable(error));
    // The leading :: picks the helper above. Inside the class the plain name would find the test
    // slot fileBytes, which takes no path.
    QCOMPARE(::fileBytes(path), reportFileBytes(document));
    // Hidden files are listed too, so a temporary file left behind by either write would fail the
    // comparison.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"lapsmith.htm"_s});
}

// A print killed between linking its temporary file and the rename leaves lapsmith.htm.XXXXXX;
// the next print removes it once it is older than a minute, and nothing else.
void TestReport::killedPrintsLeftoversRemoved()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = reportFileName(dir.path());
    // The last name also ends in six letters and is the oldest of the three, yet it has to stay.
    // Neither the length of the ending nor the age is enough to make a file a leftover.
    const QStringList names{u"lapsmith.htm.AbCdEf"_s, u"lapsmith.htm.XyZabc"_s, u"lapsmith.htm.backup"_s};
    const QList<int> ages{120, 10, 3600};
    for (qsizetype i = 0; i < names.size(); ++i) {
        QFile file(dir.filePath(names.at(i)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("<html>") == 6);
        QVERIFY(file.flush()); // or the write at closing would make it new again
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-ages.at(i)), QFileDevice::FileModificationTime));
    }
    QString error;
    QVERIFY2(writeReportFile(path, buildReportDocument(threeLapsInput()), &error), qPrintable(error));
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    // Sorting by name is case-sensitive, so the capital X comes before the small b. Only the file
    // aged 120 seconds is gone; the one aged 10 seconds is still too young.
    QCOMPARE(left, (QStringList{u"lapsmith.htm"_s, u"lapsmith.htm.XyZabc"_s, u"lapsmith.htm.backup"_s}));
}

void TestReport::writeFails_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("existing");

    QTest::newRow("folder cannot be made: a file in its place") << u"file/Documents/lapsmith.htm"_s << false;
    QTest::newRow("path is a folder") << u"folder"_s << false;
    // No room for the temporary name beside it: writing fails with the old report in place.
    QTest::newRow("old report stays whole") << QString(250, u'r') << true;
}

void TestReport::writeFails()
{
    QFETCH(QString, name);
    QFETCH(bool, existing);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(u"folder"_s));
    {
        // An ordinary file named like the first folder of the path in the first row. The inner
        // block closes it before the report is written.
        QFile file(dir.filePath(u"file"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString path = dir.filePath(name);
    const QByteArray old = reportFileBytes(buildReportDocument(noLapsInput(&m_texts)));
    if (existing) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(old), old.size());
    }
    QString error;
    QVERIFY(!writeReportFile(path, buildReportDocument(threeLapsInput()), &error));
    QVERIFY(!error.isEmpty());
    // The message has to name the full path, written with the separators of the platform.
    QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
    if (existing)
        QCOMPARE(::fileBytes(path), old);
}

// A fresh account has no documents folder yet: it is made, with the folders above it.
void TestReport::writeIntoAMissingFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Building the name creates nothing on disk. Both missing folders have to come from
    // writeReportFile.
    const QString path = reportFileName(dir.filePath(u"home/Documents"_s));
    const QString document = buildReportDocument(threeLapsInput());
    QString error;
    QVERIFY2(writeReportFile(path, document, &error), qPrintable(error));
    QCOMPARE(::fileBytes(path), reportFileBytes(document));
    QVERIFY(QFileInfo(dir.filePath(u"home/Documents"_s)).isDir());
}

void TestReport::dateTimeText()
{
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9), QTimeZone::utc());
    const QLocale locale(QLocale::German, QLocale::Germany);
    // The date uses the short format and the time the long one, joined by one space.
    const QString expected = locale.toString(when.date(), QLocale::ShortFormat) + u' '
        + locale.toString(when.time(), QLocale::LongFormat);
    QCOMPARE(reportDateTimeText(when, locale), expected);
    // Pins the expectation itself to known text, so it does not rest on QLocale alone. Only the
    // start is compared, which leaves room for text after the seconds.
    QVERIFY(expected.startsWith(u"05.03.24 14:07:09"_s));
}

void TestReport::fileName()
{
    // A trailing slash on the folder must not lead to a doubled one in the path.
    QCOMPARE(reportFileName(u"/home/u/Documents"_s), u"/home/u/Documents/lapsmith.htm"_s);
    QCOMPARE(reportFileName(u"/home/u/Documents/"_s), u"/home/u/Documents/lapsmith.htm"_s);
}

// Supplies main with a QCoreApplication, so the tests run without a display. The moc output is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestReport)
#include "tst_report.moc"

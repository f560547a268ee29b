/*
 * Feeds argument lists to parseCommandLine and compares the fields of the returned CommandLine
 * with what each table row expects. QTest runs a _data function first and then the test body once
 * for each of its rows. The switches are folded into a string of letters, so that a single
 * comparison shows both a missing switch and one set by mistake. The export rows also check the
 * format, the file name, and which switches still count around the export words.
 */
#include "app/CommandLine.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void switches_data();
    void switches();
    void exportLaps_data();
    void exportLaps();
};

void TestCommandLine::switches_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected"); // letters of the switches found: c s t r u

    QTest::newRow("none") << QStringList{} << QString();
    QTest::newRow("dash start") << QStringList{u"-start"_s} << u"s"_s;
    QTest::newRow("slash START") << QStringList{u"/START"_s} << u"s"_s;
    QTest::newRow("mixed case") << QStringList{u"-StArT"_s} << u"s"_s;
    // A switch takes exactly one dash or slash, so the two-dash form is left unrecognised, unlike
    // --export below.
    QTest::newRow("two dashes") << QStringList{u"--start"_s} << QString();
    QTest::newRow("bare name") << QStringList{u"start"_s} << QString();
    QTest::newRow("with a value") << QStringList{u"/start:1"_s} << QString();
    QTest::newRow("lone dash") << QStringList{u"-"_s} << QString();
    QTest::newRow("empty argument") << QStringList{QString()} << QString();
    QTest::newRow("autorun is ignored") << QStringList{u"-autorun"_s, u"/stop"_s} << u"t"_s;
    // The expected letters follow the order in which switches() tests the fields, not that of the
    // arguments; the second reset adds no second r.
    QTest::newRow("all, any order, repeated")
        << QStringList{u"/reset"_s, u"-close"_s, u"-START"_s, u"/Stop"_s, u"-uninstall"_s, u"-reset"_s} << u"cstru"_s;
    // U+0430 is the Cyrillic letter that looks like a Latin a, so this argument must not match.
    QTest::newRow("unicode lookalike") << QStringList{u"-st\u0430rt"_s} << QString();
}

void TestCommandLine::switches()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    const CommandLine result = parseCommandLine(arguments);
    QString found;
    if (result.close)
        found += u'c';
    if (result.start)
        found += u's';
    if (result.stop)
        found += u't';
    if (result.reset)
        found += u'r';
    if (result.uninstall)
        found += u'u';
    QCOMPARE(found, expected);
}

void TestCommandLine::exportLaps_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("switches");

    QTest::newRow("none") << QStringList{u"-start"_s} << false << QString() << QString() << u"s"_s;
    QTest::newRow("to standard output") << QStringList{u"--export"_s, u"csv"_s} << true << u"csv"_s << QString() << QString();
    QTest::newRow("to a file") << QStringList{u"--export"_s, u"json"_s, u"laps.json"_s} << true << u"json"_s << u"laps.json"_s
                               << QString();
    // The request is still reported without a format, which keeps it apart from a run that never
    // asked for an export.
    QTest::newRow("no format word") << QStringList{u"--export"_s} << true << QString() << QString() << QString();
    // The words after --export go by position: csv is the format and -start the file, so no s is
    // expected.
    QTest::newRow("a file named like a switch is a file")
        << QStringList{u"--export"_s, u"csv"_s, u"-start"_s} << true << u"csv"_s << u"-start"_s << QString();
    // The switch name matches in any case, but the format is handed on as typed, here CSV. The
    // -stop before it still counts.
    QTest::newRow("switch form, after another")
        << QStringList{u"-stop"_s, u"/EXPORT"_s, u"CSV"_s} << true << u"CSV"_s << QString() << u"t"_s;
    QTest::newRow("three dashes") << QStringList{u"---export"_s, u"csv"_s} << false << QString() << QString() << QString();
}

void TestCommandLine::exportLaps()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, asked);
    QFETCH(QString, format);
    QFETCH(QString, file);
    QFETCH(QString, switches);
    const CommandLine result = parseCommandLine(arguments);
    QCOMPARE(result.exportLaps, asked);
    QCOMPARE(result.exportFormat, format);
    QCOMPARE(result.exportFile, file);
    QString found;
    // Only start and stop occur as switches in this table; a row with another one would need its
    // letter added here.
    if (result.start)
        found += u's';
    if (result.stop)
        found += u't';
    QCOMPARE(found, switches);
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"

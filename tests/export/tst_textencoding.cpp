/*
 * Feeds known byte strings and texts to the file-text functions and compares the results.
 * Detection goes by the byte order mark at the start of the data, and data without a complete mark
 * counts as Ansi. A round-trip row is one encoding, text and byte string, run through encodeText()
 * and then back through decodeText(), so both must agree on the mark. The splitLines() rows fix
 * where a line ends and when an empty one counts.
 */
#include "common/TextEncoding.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestTextEncoding : public QObject
{
    Q_OBJECT

private slots:
    // Fixes what Ansi means for the whole run, so the byte E4 is U+00E4 in the "ansi" round trip
    // whatever the system's locale.
    void initTestCase() { setAnsiEncoding(QStringConverter::Latin1); }
    void detect_data();
    void detect();
    void roundTrip_data();
    void roundTrip();
    void oddUtf16ByteDoesNotCrash();
    void splitLinesCases_data();
    void splitLinesCases();
};

void TestTextEncoding::detect_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<qsizetype>("bomLength");

    QTest::newRow("empty") << QByteArray() << TextEncoding::Ansi << qsizetype(0);
    QTest::newRow("plain") << QByteArray("Lap 1") << TextEncoding::Ansi << qsizetype(0);
    QTest::newRow("utf-8") << QByteArray("\xEF\xBB\xBFx") << TextEncoding::Utf8 << qsizetype(3);
    QTest::newRow("utf-8 mark alone") << QByteArray("\xEF\xBB\xBF") << TextEncoding::Utf8 << qsizetype(3);
    // Two of the three mark bytes do not count as a mark: the length is 0, so they remain part of
    // the text.
    QTest::newRow("cut utf-8 mark") << QByteArray("\xEF\xBB") << TextEncoding::Ansi << qsizetype(0);
    // The length 4 is given because the literal holds a zero byte, at which QByteArray would
    // otherwise stop: after 3 bytes here, after 2 in the big-endian row.
    QTest::newRow("utf-16 le") << QByteArray("\xFF\xFEx\0", 4) << TextEncoding::Utf16LE << qsizetype(2);
    QTest::newRow("utf-16 be") << QByteArray("\xFE\xFF\0x", 4) << TextEncoding::Utf16BE << qsizetype(2);
    QTest::newRow("one byte") << QByteArray("\xFF") << TextEncoding::Ansi << qsizetype(0);
}

void TestTextEncoding::detect()
{
    QFETCH(QByteArray, bytes);
    QFETCH(TextEncoding, encoding);
    QFETCH(qsizetype, bomLength);
    // Starts at a value no row expects, so a length left unset fails even where 0 is right.
    qsizetype length = -1;
    QCOMPARE(detectEncoding(bytes, &length), encoding);
    QCOMPARE(length, bomLength);
}

void TestTextEncoding::roundTrip_data()
{
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("ansi") << TextEncoding::Ansi << u"R\u00E4"_s << QByteArray("R\xE4");
    QTest::newRow("utf-8") << TextEncoding::Utf8 << u"R\u00E4\u20AC"_s
                           << QByteArray("\xEF\xBB\xBFR\xC3\xA4\xE2\x82\xAC");
    QTest::newRow("utf-16 le") << TextEncoding::Utf16LE << u"R\u20AC"_s
                               << QByteArray("\xFF\xFER\0\xAC\x20", 6);
    QTest::newRow("utf-16 be") << TextEncoding::Utf16BE << u"R\u20AC"_s
                               << QByteArray("\xFE\xFF\0R\x20\xAC", 6);
    // A text that itself begins with U+FEFF keeps it: only the file's own mark is taken away.
    QTest::newRow("utf-8 text starting with U+FEFF") << TextEncoding::Utf8 << u"\uFEFFa"_s
                                                     << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "a");
    QTest::newRow("utf-16 le text starting with U+FEFF") << TextEncoding::Utf16LE << u"\uFEFFa"_s
                                                         << QByteArray("\xFF\xFE\xFF\xFE" "a\0", 6);
    QTest::newRow("utf-16 be text starting with U+FEFF") << TextEncoding::Utf16BE << u"\uFEFFa"_s
                                                         << QByteArray("\xFE\xFF\xFE\xFF\0a", 6);
    QTest::newRow("utf-8 empty") << TextEncoding::Utf8 << QString() << QByteArray("\xEF\xBB\xBF");
}

void TestTextEncoding::roundTrip()
{
    QFETCH(TextEncoding, encoding);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(encodeText(text, encoding), bytes);
    TextEncoding found = TextEncoding::Ansi;
    QCOMPARE(decodeText(bytes, &found), text);
    QCOMPARE(found, encoding);
}

void TestTextEncoding::oddUtf16ByteDoesNotCrash()
{
    TextEncoding found = TextEncoding::Ansi;
    // Two mark bytes, two for the a and one left over, 5 in all. Only the start of the text is
    // checked, which leaves open what becomes of the last byte.
    const QString text = decodeText(QByteArray("\xFF\xFE" "a\0b", 5), &found);
    QCOMPARE(found, TextEncoding::Utf16LE);
    QVERIFY(text.startsWith(u'a'));
}

void TestTextEncoding::splitLinesCases_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("no break") << u"a"_s << QStringList{u"a"_s};
    QTest::newRow("final break makes no empty line") << u"a\r\nb\r\n"_s << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("mixed breaks") << u"a\nb\rc\r\nd"_s << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s};
    QTest::newRow("empty lines kept") << u"a\r\n\r\nb"_s << QStringList{u"a"_s, QString(), u"b"_s};
    // CR LF is one break only in that order; LF CR ends line a and then an empty one.
    QTest::newRow("LF CR is two breaks") << u"a\n\rb"_s << QStringList{u"a"_s, QString(), u"b"_s};
    QTest::newRow("break alone") << u"\r\n"_s << QStringList{QString()};
}

void TestTextEncoding::splitLinesCases()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(splitLines(text), lines);
}

QTEST_GUILESS_MAIN(TestTextEncoding)
#include "tst_textencoding.moc"

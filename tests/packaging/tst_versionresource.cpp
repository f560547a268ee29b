// The Windows version resource, as CMake generates it from the project's version: block 040904E4
// of StringFileInfo holds "FileVersion" and "ProductVersion" with exactly the strings the program
// compiles in, the numeric fields agree, and the translation entry names that block.

#include "common/OrvantaLib.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

class TestVersionResource : public QObject
{
    Q_OBJECT

private:
    QString m_text;

    // The lines between BLOCK "name" and its END, nested blocks included; empty when there is none.
    static QString blockOf(const QString &text, const QString &name)
    {
        const QStringList lines = text.split(u'\n');
        QStringList inside;
        int depth = -1;
        for (const QString &raw : lines) {
            const QString line = raw.trimmed();
            if (depth < 0) {
                if (line == u"BLOCK \""_s + name + u'"')
                    depth = 0;
                continue;
            }
            if (line == u"BEGIN") {
                ++depth;
                if (depth == 1)
                    continue;
            } else if (line == u"END") {
                if (--depth == 0)
                    break;
            }
            inside.append(line);
        }
        return inside.join(u'\n');
    }

private slots:
    void initTestCase()
    {
        QFile file(QStringLiteral(LAPSMITH_VERSION_RESOURCE));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName() + u": "_s + file.errorString()));
        m_text = QString::fromLatin1(file.readAll());
        QVERIFY(!m_text.contains(u'@')); // every placeholder was filled in
    }

    void strings_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("FileVersion") << u"FileVersion"_s << fileVersionString();
        QTest::newRow("ProductVersion") << u"ProductVersion"_s << productVersionString();
        QTest::newRow("ProductName") << u"ProductName"_s << u"Lapsmith"_s;
        QTest::newRow("CompanyName") << u"CompanyName"_s << u"Orvanta"_s;
    }

    void strings()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        const QString strings = blockOf(m_text, u"StringFileInfo"_s);
        QVERIFY2(!strings.isEmpty(), "no StringFileInfo block");
        const QString english = blockOf(strings, u"040904E4"_s);
        QVERIFY2(!english.isEmpty(), "no block 040904E4 in StringFileInfo");
        const QRegularExpression line(u"^VALUE \""_s + key + u"\", \"([^\"\\\\]*)(\\\\0)?\"$"_s,
                                      QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = line.match(english);
        QVERIFY2(match.hasMatch(), qPrintable(key + u" is not in block 040904E4"_s));
        QCOMPARE(match.captured(1), value);
    }

    void compiledInStrings()
    {
        // What the resource must say, independently of the code that compiles the strings in.
        QCOMPARE(fileVersionString(), u"4.0.0.0"_s);
        QCOMPARE(productVersionString(), u"4.0"_s);
    }

    void numbers_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("FILEVERSION") << u"FILEVERSION"_s;
        QTest::newRow("PRODUCTVERSION") << u"PRODUCTVERSION"_s;
    }

    void numbers()
    {
        QFETCH(QString, field);
        const QRegularExpression line(u"^"_s + field + u" (\\S+)$"_s, QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = line.match(m_text);
        QVERIFY2(match.hasMatch(), qPrintable(field + u" is missing"_s));
        QCOMPARE(match.captured(1), fileVersionString().replace(u'.', u','));
    }

    void translation()
    {
        const QString variables = blockOf(m_text, u"VarFileInfo"_s);
        QVERIFY2(variables.contains(u"VALUE \"Translation\", 0x0409, 0x04E4"_s), qPrintable(variables));
    }
};

QTEST_GUILESS_MAIN(TestVersionResource)
#include "tst_versionresource.moc"

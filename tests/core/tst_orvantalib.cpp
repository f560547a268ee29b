/*
 * Checks small shared helpers: joining a folder and a name, the version texts, the catalog of
 * language texts with its fallback, and the filling of placeholders.
 */
#include "common/OrvantaLib.h"
#include "i18n/OrvantaLanguages.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestOrvantaLib : public QObject
{
    Q_OBJECT

private slots:
    void joinPathCases_data();
    void joinPathCases();
    void versions();
    void catalogDefaults();
};

void TestOrvantaLib::joinPathCases_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no separator") << u"/opt/lapsmith"_s << u"Langs/"_s << u"/opt/lapsmith/Langs/"_s;
    QTest::newRow("with separator") << u"/opt/lapsmith/"_s << u"Langs/"_s << u"/opt/lapsmith/Langs/"_s;
    // The separator is added whenever the folder does not end in one, and an empty folder does
    // not: the result starts at the root, not in the current folder.
    QTest::newRow("empty folder") << QString() << u"Data.ini"_s << u"/Data.ini"_s;
    QTest::newRow("empty name") << u"/opt"_s << QString() << u"/opt/"_s;
}

void TestOrvantaLib::joinPathCases()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(joinPath(folder, name), expected);
}

void TestOrvantaLib::versions()
{
    QCOMPARE(appVersion(), u"4.0.0"_s);
    QCOMPARE(appProductVersion(), u"4.0"_s);
    orvantaLibStartup();
    QVERIFY(isVistaOrLater());
    QVERIFY(isWin8OrLater());
}

void TestOrvantaLib::catalogDefaults()
{
    LanguageCatalog languages;
    QCOMPARE(languages.text(64, u"Start"_s), u"Start"_s);
    // The fallback passed to text() serves only for a number never set. An empty text that was set
    // counts as a text and is returned.
    languages.setText(64, QString());
    QCOMPARE(languages.text(64, u"Start"_s), QString());
    // One argument fills every %1, not just the first.
    QCOMPARE(OrvantaLang::formatText(u"Run %1 at startup, %1 again"_s, {u"Lapsmith"_s}),
             u"Run Lapsmith at startup, Lapsmith again"_s);
}

QTEST_GUILESS_MAIN(TestOrvantaLib)
#include "tst_orvantalib.moc"

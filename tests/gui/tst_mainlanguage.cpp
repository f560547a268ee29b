#include "MainWindowFixture.h"

#include "ui/floating/Floating.h"
#include "ui/main/LapListView.h"
#include "ui/widgets/StopwatchActions.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

// The main window in the user's language, with the language files the program ships.
class TestMainLanguage : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void firstStartFollowsTheSystemLanguage_data();
    void firstStartFollowsTheSystemLanguage();
    void menuListsTheLanguagesAndSwitchesBothWindows();
    void switchWhileRunningTranslatesTheStartButton();
    void storedChoiceWinsAndIsWrittenOnlyWhenChosen();
    void ampersandInACaptionStaysText();
    void eachWindowKeepsItsOwnCatalog_data();
    void eachWindowKeepsItsOwnCatalog();

private:
    static QString langs() { return QStringLiteral(LAPSMITH_LANGS_DIR); }
    static QMenu *languageMenu(MainWindow *f) { return f->findChild<QMenu *>(u"miLanguage"_s); }
    static QAction *languageItem(MainWindow *f, const QString &name)
    {
        emit languageMenu(f)->aboutToShow(); // the items come with the menu's opening
        const QList<QAction *> items = languageMenu(f)->actions();
        for (QAction *item : items) {
            if (item->text() == name)
                return item;
        }
        return nullptr;
    }
};

void TestMainLanguage::cleanup()
{
    // Each test's fixture makes and drops its own catalog.
}

void TestMainLanguage::firstStartFollowsTheSystemLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("fileMenu");
    QTest::addColumn<QString>("start");
    QTest::newRow("German") << u"de_DE"_s << u"Datei"_s << u"Start"_s;
    QTest::newRow("Japanese") << u"ja_JP"_s << u"ファイル"_s << u"スタート"_s;
    QTest::newRow("no file for it") << u"sw_KE"_s << u"File"_s << u"Start"_s;
}

void TestMainLanguage::firstStartFollowsTheSystemLanguage()
{
    QFETCH(QString, locale);
    QFETCH(QString, fileMenu);
    QFETCH(QString, start);
    MainWindowFixture fx;
    fx.languages.start(langs(), QLocale(locale));
    MainWindow *f = fx.start();
    QCOMPARE(f->findChild<QMenu *>(u"miFile"_s)->title(), fileMenu);
    QCOMPARE(f->findChild<QAction *>(u"actStart"_s)->text(), start);
    QCOMPARE(f->findChild<QPushButton *>(u"btnStart"_s)->text(), start);
    // Nothing was chosen, so nothing is stored.
    fx.stop();
    QVERIFY(!fx.fileBytes().contains("Language="));
}

void TestMainLanguage::menuListsTheLanguagesAndSwitchesBothWindows()
{
    MainWindowFixture fx;
    fx.languages.start(langs(), QLocale(u"en_GB"_s));
    MainWindow *f = fx.start();
    QMenu *menu = languageMenu(f);
    QVERIFY(menu->menuAction()->isVisible());
    QVERIFY(menu->actions().isEmpty()); // the items come when the menu first opens
    emit menu->aboutToShow();
    emit menu->aboutToShow(); // and only once
    QCOMPARE(menu->actions().size(), fx.languages.languageList().size());
    for (QAction *item : menu->actions()) {
        QVERIFY(item->isCheckable());
        QVERIFY(item->objectName().startsWith(u"miLanguage"_s));
    }
    QAction *english = languageItem(f, u"English"_s);
    QVERIFY(english && english->isChecked());
    QAction *german = languageItem(f, u"Deutsch"_s);
    QVERIFY(german);
    german->trigger();
    QVERIFY(german->isChecked());
    QVERIFY(!english->isChecked());
    QCOMPARE(fx.languages.langId(), 7);
    QCOMPARE(f->findChild<QMenu *>(u"miFile"_s)->title(), u"Datei"_s);
    QCOMPARE(part<StopwatchView>(f, "stopwatchView")->lapPrefix(), u"Runde "_s);
    QCOMPARE(part<LapListView>(f, "lbAlarmView")->lapPrefix(), u"Runde "_s);
    // The floating window follows in the same pass.
    QCOMPARE(floatingOf(f)->findChild<QAction *>(u"pmiClose"_s)->text(), u"Schließen"_s);
    QCOMPARE(floatingOf(f)->findChild<QToolButton *>(u"btnFullscreen"_s)->toolTip(), u"Vollbild"_s);
    fx.stop();
    QVERIFY(fx.fileBytes().contains("Language=7\r\n"));
}

void TestMainLanguage::switchWhileRunningTranslatesTheStartButton()
{
    MainWindowFixture fx;
    fx.languages.start(langs(), QLocale(u"en_US"_s));
    MainWindow *f = fx.start();
    f->session()->start();
    languageItem(f, u"Deutsch"_s)->trigger();
    QCOMPARE(f->findChild<QPushButton *>(u"btnStart"_s)->text(), u"Stopp"_s);
    f->session()->stop();
    QCOMPARE(f->findChild<QPushButton *>(u"btnStart"_s)->text(), u"Start"_s);
    languageItem(f, u"English"_s)->trigger();
    QCOMPARE(f->findChild<QAction *>(u"actStop"_s)->text(), u"Stop"_s);
    QCOMPARE(part<StopwatchView>(f, "stopwatchView")->lapPrefix(), u"Lap "_s);
}

void TestMainLanguage::storedChoiceWinsAndIsWrittenOnlyWhenChosen()
{
    MainWindowFixture fx;
    fx.writeFile("\xEF\xBB\xBF[Main]\r\nLanguage=1031\r\n");
    fx.languages.start(langs(), QLocale(u"fr_FR"_s));
    MainWindow *f = fx.start();
    // 1031 has no file of its own: the German file (7) serves it.
    QCOMPARE(fx.languages.langId(), 7);
    QCOMPARE(f->findChild<QMenu *>(u"miFile"_s)->title(), u"Datei"_s);
    QVERIFY(languageItem(f, u"Deutsch"_s)->isChecked());
    fx.stop();
    QVERIFY(fx.fileBytes().contains("Language=1031\r\n"));
}

// A caption from a language file is text: its "&" marks an access key where access keys are
// automatic and shows as it stands in Japanese, never turning into markup.
void TestMainLanguage::ampersandInACaptionStaysText()
{
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath(u"Langs"_s)));
    for (const QString &name : {u"en.txt"_s, u"ja.txt"_s})
        QVERIFY(QFile::copy(langs() + u'/' + name, dir.filePath(u"Langs/"_s + name)));
    {
        QFile ja(dir.filePath(u"Langs/ja.txt"_s));
        QVERIFY(ja.open(QIODevice::Append));
        ja.write("\r\n0013=<b>Datei</b> & Co\r\n");
    }
    MainWindowFixture fx;
    fx.languages.start(dir.filePath(u"Langs"_s), QLocale(u"ja_JP"_s));
    MainWindow *f = fx.start();
    QMenu *file = f->findChild<QMenu *>(u"miFile"_s);
    QCOMPARE(file->title(), u"<b>Datei</b> && Co"_s); // "&&" is how a menu shows one "&"
}

void TestMainLanguage::eachWindowKeepsItsOwnCatalog_data()
{
    QTest::addColumn<QString>("mainLocale");
    QTest::addColumn<QString>("otherLocale");
    QTest::addColumn<QString>("chosen"); // chosen in the main window's Language menu
    QTest::addColumn<QString>("fileMenu"); // the main window's File menu before and after
    QTest::addColumn<QString>("fileMenuAfter");
    QTest::addColumn<QString>("otherClose"); // the other window's Close item, throughout
    QTest::addColumn<QString>("otherFullScreen");
    QTest::newRow("German, Japanese beside") << u"de_DE"_s << u"ja_JP"_s << u"English"_s << u"Datei"_s << u"File"_s
                                              << u"閉じる"_s << u"全画面表示"_s;
    QTest::newRow("English, German beside") << u"en_US"_s << u"de_DE"_s << u"Deutsch"_s << u"File"_s << u"Datei"_s
                                             << u"Schließen"_s << u"Vollbild"_s;
    QTest::newRow("German, English beside") << u"de_DE"_s << u"en_US"_s << u"English"_s << u"Datei"_s << u"File"_s
                                             << u"Close"_s << u"Full Screen"_s;
}

// Two catalogs at once: a window shows the language of the catalog it was given, and a language
// chosen in the main window changes that window's catalog only, though every window applies it.
void TestMainLanguage::eachWindowKeepsItsOwnCatalog()
{
    QFETCH(QString, mainLocale);
    QFETCH(QString, otherLocale);
    QFETCH(QString, chosen);
    QFETCH(QString, fileMenu);
    QFETCH(QString, fileMenuAfter);
    QFETCH(QString, otherClose);
    QFETCH(QString, otherFullScreen);
    MainWindowFixture fx;
    fx.languages.start(langs(), QLocale(mainLocale));
    MainWindow *f = fx.start();

    LanguageCatalog otherLanguages(langs(), QLocale(otherLocale));
    const int found = otherLanguages.findLanguage();
    QVERIFY(found >= 0);
    otherLanguages.loadLanguage(otherLanguages.languageList().at(found).code, false);
    StopwatchSession otherSession;
    StopwatchActions otherActions(&otherSession, nullptr);
    FloatingWindow other(&otherSession, &otherActions, nullptr, &otherLanguages);
    QCOMPARE(other.languages(), &otherLanguages);
    QCOMPARE(f->languages(), &fx.languages);

    QCOMPARE(f->findChild<QMenu *>(u"miFile"_s)->title(), fileMenu);
    QCOMPARE(other.findChild<QAction *>(u"pmiClose"_s)->text(), otherClose);
    QCOMPARE(other.findChild<QToolButton *>(u"btnFullscreen"_s)->toolTip(), otherFullScreen);

    // The main window's own floating window (built when first asked for) follows it.
    FloatingWindow *own = floatingOf(f);
    QVERIFY(own && own != &other);
    QAction *item = languageItem(f, chosen);
    QVERIFY(item);
    item->trigger();
    QCOMPARE(f->findChild<QMenu *>(u"miFile"_s)->title(), fileMenuAfter);
    QCOMPARE(own->languages(), &fx.languages);
    QCOMPARE(own->findChild<QAction *>(u"pmiClose"_s)->text(), fx.languages.text(8, u"Close"_s));
    QCOMPARE(other.findChild<QAction *>(u"pmiClose"_s)->text(), otherClose);
    QCOMPARE(other.findChild<QToolButton *>(u"btnFullscreen"_s)->toolTip(), otherFullScreen);
    QCOMPARE(otherLanguages.langId(), startupLanguageId(QLocale(otherLocale)) & 0xFF);
}

QTEST_MAIN(TestMainLanguage)
#include "tst_mainlanguage.moc"

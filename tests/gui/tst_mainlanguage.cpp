#include "MainWindowFixture.h"

#include "ui/floating/Floating.h"
#include "ui/main/LapListView.h"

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

private:
    static QString langs() { return QStringLiteral(LAPSMITH_LANGS_DIR); }
    static QMenu *languageMenu(MainWindow *f) { return f->findChild<QMenu *>(u"miLanguage"_s); }
    static QAction *languageItem(MainWindow *f, const QString &name)
    {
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

QTEST_MAIN(TestMainLanguage)
#include "tst_mainlanguage.moc"

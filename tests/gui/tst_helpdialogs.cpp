// Help that works offline, in every shipped language: the About box, the list of keyboard
// shortcuts, and the captions and keys that go with them; the web help stays as it was.
#include "MainWindowFixture.h"

#include "common/OrvantaLib.h"
#include "common/ProductInfo.h"
#include "ui/help/HelpDialogs.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

QString langs()
{
    return QStringLiteral(LAPSMITH_LANGS_DIR);
}

// The text a shipped language file gives a number, read from the file itself.
QString shippedText(const QString &code, int number)
{
    QFile file(langs() + u'/' + code + u".txt"_s);
    if (!file.open(QIODevice::ReadOnly))
        return u"(no file)"_s;
    OrvantaLang own;
    own.addLanguageFile(file.readAll());
    return own.text(number, u"(no text)"_s);
}

QStringList shippedCodes()
{
    QStringList codes;
    for (const QString &name : QDir(langs()).entryList({u"*.txt"_s}, QDir::Files))
        codes.append(name.chopped(4));
    return codes;
}

QString plain(QString caption)
{
    return caption.remove(u'&');
}

} // namespace

class TestHelpDialogs : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void autostartCaptionNamesTheLogIn_data();
    void autostartCaptionNamesTheLogIn();
    void aboutBoxShowsTheFacts_data();
    void aboutBoxShowsTheFacts();
    void shortcutListHasEveryKey_data();
    void shortcutListHasEveryKey();
    void shortcutRowsFromActions();
    void webHelpStaysAsItWas();
};

void TestHelpDialogs::cleanup()
{
    // Each test's fixture makes and drops its own catalog.
}

void TestHelpDialogs::autostartCaptionNamesTheLogIn_data()
{
    QTest::addColumn<QString>("code"); // empty: the built-in English
    QTest::newRow("built-in English") << QString();
    for (const QString &code : shippedCodes())
        QTest::newRow(qPrintable(code)) << code;
}

// Off Windows the item says what it does there, in every language, and never names Windows.
void TestHelpDialogs::autostartCaptionNamesTheLogIn()
{
    QFETCH(QString, code);
    MainWindowFixture fx;
    fx.languages.start(langs(), QLocale(QLocale::English));
    MainWindow *f = fx.start();
    QAction *autostart = part<QAction>(f, "actAutostart");
    QString expected = u"Run at log-in"_s;
    if (!code.isEmpty()) {
        // Chosen from the Language menu, as a user does (its items come with its opening).
        emit f->findChild<QMenu *>(u"miLanguage"_s)->aboutToShow();
        qsizetype index = -1;
        for (qsizetype i = 0; i < fx.languages.languageList().size(); ++i) {
            if (fx.languages.languageList().at(i).code == code)
                index = i;
        }
        QVERIFY2(index >= 0, "not listed");
        part<QAction>(f, qPrintable(u"miLanguage"_s + QString::number(index)))->trigger();
        QCOMPARE(fx.languages.code(), code);
        expected = shippedText(code, 220);
    }
    QCOMPARE(plain(autostart->text()), plain(expected));
    QVERIFY2(!autostart->text().contains(u"Windows"_s, Qt::CaseInsensitive), qPrintable(autostart->text()));
    QVERIFY(autostart->isCheckable());
}

void TestHelpDialogs::aboutBoxShowsTheFacts_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("versionLine");
    QTest::newRow("English") << u"en"_s << u"About Lapsmith"_s << u"Version "_s;
    QTest::newRow("German") << u"de"_s << u"Über Lapsmith"_s << u"Version "_s;
    QTest::newRow("Japanese") << u"ja"_s << u"Lapsmith について"_s << u"バージョン "_s;
}

// Version, licence, the data file in use and the web address, as a dialog of the main window
// (one, however often it is asked for); the link opens the product's site.
void TestHelpDialogs::aboutBoxShowsTheFacts()
{
    QFETCH(QString, code);
    QFETCH(QString, title);
    QFETCH(QString, versionLine);
    MainWindowFixture fx;
    fx.languages.start(langs(), QLocale(code));
    MainWindow *f = fx.start();
    QVERIFY(QTest::qWaitForWindowExposed(f));
    QCOMPARE(fx.languages.code(), code == u"en"_s ? QString(u"en"_s) : code);
    QAction *about = part<QAction>(f, "actAbout");
    QCOMPARE(plain(about->text()), title);
    QVERIFY(part<QMenu>(f, "miHelps")->actions().contains(about));
    about->trigger();
    about->trigger();
    const QList<AboutDialog *> dialogs = f->findChildren<AboutDialog *>();
    QCOMPARE(dialogs.size(), 1);
    AboutDialog *dialog = dialogs.first();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QCOMPARE(dialog->parentWidget(), f);
    QVERIFY(dialog->isWindow());
    QCOMPARE(dialog->windowHandle()->transientParent(), f->windowHandle());
    QCOMPARE(dialog->windowTitle(), title);
    QCOMPARE(part<QLabel>(dialog, "lblVersion")->text(), versionLine + appVersion());
    QCOMPARE(part<QLabel>(dialog, "lblLicence")->text(), rightsNotice());
    QCOMPARE(part<QLabel>(dialog, "lblDataFile")->text(), QDir::toNativeSeparators(fx.dataIni));
    QCOMPARE(part<QLabel>(dialog, "lblDataFile")->textFormat(), Qt::PlainText);
    auto *web = part<QLabel>(dialog, "lblWebSite");
    QVERIFY(web->text().contains(productSiteRoot()));
    emit web->linkActivated(productSiteRoot());
    QCOMPARE(fx.opened, QStringList{productSiteRoot()});
    // The captions of the rows are the language's.
    QCOMPARE(part<QLabel>(dialog, "lblLicenceCaption")->text(), shippedText(code, 224));
    QCOMPARE(part<QLabel>(dialog, "lblDataFileCaption")->text(), shippedText(code, 225));
    QCOMPARE(part<QLabel>(dialog, "lblWebSiteCaption")->text(), shippedText(code, 226));
    QCOMPARE(part<QPushButton>(dialog, "btnClose")->text(), shippedText(code, 8));
    dialog->close();
    QTRY_VERIFY(f->findChildren<AboutDialog *>().isEmpty()); // deleted on close
}

void TestHelpDialogs::shortcutListHasEveryKey_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("English") << u"en"_s;
    QTest::newRow("German") << u"de"_s;
    QTest::newRow("Chinese") << u"zh-CN"_s;
}

// Every key of the program with what it does, in the window's language: the actions' own keys,
// Exit on Ctrl+Q, the list itself on Ctrl+?, and the keys no action carries.
void TestHelpDialogs::shortcutListHasEveryKey()
{
    QFETCH(QString, code);
    MainWindowFixture fx;
    fx.languages.start(langs(), QLocale(code));
    MainWindow *f = fx.start();
    QVERIFY(QTest::qWaitForWindowExposed(f));
    auto a = [f](const char *name) { return part<QAction>(f, name); };
    QVERIFY(a("actExit")->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Q)));
    QCOMPARE(a("actShortcuts")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Question));
    QCOMPARE(a("actShortcuts")->shortcut().toString(QKeySequence::PortableText), u"Ctrl+?"_s);
    QCOMPARE(a("actShortcuts")->shortcutContext(), Qt::WindowShortcut);
    QVERIFY(static_cast<QWidget *>(f)->actions().contains(a("actShortcuts"))); // reachable from the whole window
    a("actShortcuts")->trigger();
    const QList<ShortcutsDialog *> dialogs = f->findChildren<ShortcutsDialog *>();
    QCOMPARE(dialogs.size(), 1);
    ShortcutsDialog *dialog = dialogs.first();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QCOMPARE(dialog->windowHandle()->transientParent(), f->windowHandle());
    QCOMPARE(dialog->windowTitle(), shippedText(code, 222));
    auto *table = part<QTableWidget>(dialog, "tblShortcuts");
    QCOMPARE(table->horizontalHeaderItem(0)->text(), shippedText(code, 227));
    QCOMPARE(table->horizontalHeaderItem(1)->text(), shippedText(code, 228));
    QHash<QString, QString> rows;
    for (int row = 0; row < table->rowCount(); ++row)
        rows.insert(table->item(row, 0)->text(), table->item(row, 1)->text());
    auto native = [](const QKeySequence &keys) { return keys.toString(QKeySequence::NativeText); };
    const std::pair<QKeySequence, QAction *> keyed[] = {
        {Qt::Key_F2, a("actStart")}, {Qt::Key_F3, a("actStop")}, {Qt::Key_F4, a("actLap")}, {Qt::Key_F5, a("actReset")},
        {Qt::Key_F11, a("actFullscreen")}, {Qt::Key_F1, a("actHelp")}, {Qt::CTRL | Qt::Key_C, a("actCopy")},
        {Qt::CTRL | Qt::Key_S, a("actSave")}, {Qt::CTRL | Qt::Key_O, a("actLoad")}, {Qt::CTRL | Qt::Key_P, a("actPrint")},
        {Qt::CTRL | Qt::Key_Q, a("actExit")}, {Qt::CTRL | Qt::Key_Question, a("actShortcuts")},
        {Qt::Key_Delete, a("actDelete")}, {Qt::CTRL | Qt::Key_Z, a("actUndo")},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_Z, a("actRedo")}, {Qt::CTRL | Qt::Key_Y, a("actRedo")}};
    for (const auto &[keys, action] : keyed) {
        QVERIFY2(rows.contains(native(keys)), qPrintable(native(keys)));
        QCOMPARE(rows.value(native(keys)), plain(action->text()));
    }
    QCOMPARE(rows.value(native(Qt::Key_Escape)), shippedText(code, 229));
    QCOMPARE(rows.value(native(Qt::Key_Space)), shippedText(code, 230));
    QCOMPARE(table->rowCount(), qsizetype(std::size(keyed)) + 2);
}

// Each shortcut of each action is a row, captions without their access-key marks; actions without
// a key are left out.
void TestHelpDialogs::shortcutRowsFromActions()
{
    QAction twoKeys(u"&Save && go"_s);
    twoKeys.setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_S), QKeySequence(Qt::Key_F12)});
    QAction none(u"Nothing"_s);
    const QList<ShortcutRow> rows = shortcutRows({&twoKeys, &none, nullptr}, {{u"Esc"_s, u"Leave"_s}});
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0).keys, QKeySequence(Qt::CTRL | Qt::Key_S).toString(QKeySequence::NativeText));
    QCOMPARE(rows.at(0).command, u"Save & go"_s);
    QCOMPARE(rows.at(1).keys, u"F12"_s);
    QCOMPARE(rows.at(2).command, u"Leave"_s);
}

// F1 and the web items still open their pages; the offline help is beside them, not instead.
void TestHelpDialogs::webHelpStaysAsItWas()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    auto a = [f](const char *name) { return part<QAction>(f, name); };
    QCOMPARE(a("actHelp")->shortcut(), QKeySequence(Qt::Key_F1));
    a("actHelp")->trigger();
    a("actWWW")->trigger();
    a("actDonate")->trigger();
    QCOMPARE(fx.opened, (QStringList{productSiteRoot() + u"online.html"_s, productSiteRoot(),
                                     productSiteRoot() + u"donate.html"_s}));
    QVERIFY(f->findChildren<AboutDialog *>().isEmpty());
    QVERIFY(f->findChildren<ShortcutsDialog *>().isEmpty());
}

QTEST_MAIN(TestHelpDialogs)
#include "tst_helpdialogs.moc"

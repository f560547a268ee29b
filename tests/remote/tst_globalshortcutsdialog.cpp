// The Global Shortcuts dialog as a widget of its own: it shows the stored keys, each clear button
// clears its key, a key set for two commands or one the checker refuses is reported and cannot be
// kept, a second key pressed in a row replaces the first; and the keys go to Data.ini and back.

#include "app/GlobalShortcuts.h"
#include "settings/AppIniClass.h"
#include "ui/main/GlobalShortcutsDialog.h"

#include <QDialogButtonBox>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QKeyCombination F9(Qt::Key_F9);
const QKeyCombination CtrlAltL(Qt::ControlModifier | Qt::AltModifier, Qt::Key_L);
const QKeyCombination CtrlAltR(Qt::ControlModifier | Qt::AltModifier, Qt::Key_R);

// The name is the command's part of the object name: "Lap" finds edtGlobalLap. An unknown name
// gives null, which the tests would dereference at once.
QKeySequenceEdit *edit(QWidget *dialog, const QString &name) { return dialog->findChild<QKeySequenceEdit *>(u"edtGlobal"_s + name); }
QPushButton *okButton(QWidget *dialog) { return dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok); }

} // namespace

class TestGlobalShortcutsDialog : public QObject
{
    Q_OBJECT

private slots:
    void showsTheKeys();
    void clearButtons();
    void sameKeyTwice();
    void checkerProblems();
    void typedKeys();
    void storedKeys_data();
    void storedKeys();
};

void TestGlobalShortcutsDialog::showsTheKeys()
{
    // The braces fill start/stop, lap and reset in that order; an empty {} means no key for that
    // command.
    GlobalShortcutsDialog dialog(GlobalKeys{F9, CtrlAltL, {}});
    QCOMPARE(dialog.objectName(), u"frmGlobalShortcuts"_s);
    QCOMPARE(edit(&dialog, u"StartStop"_s)->keySequence(), QKeySequence(F9));
    QCOMPARE(edit(&dialog, u"Lap"_s)->keySequence(), QKeySequence(CtrlAltL));
    QVERIFY(edit(&dialog, u"Reset"_s)->keySequence().isEmpty());
    QCOMPARE(dialog.keys(), (GlobalKeys{F9, CtrlAltL, {}}));
    QVERIFY(okButton(&dialog)->isEnabled());
    QVERIFY(dialog.problems().isEmpty());
}

void TestGlobalShortcutsDialog::clearButtons()
{
    // Three different keys, so that a button wired to the wrong command shows up in the
    // comparison.
    GlobalShortcutsDialog dialog(GlobalKeys{F9, CtrlAltL, CtrlAltR});
    dialog.findChild<QPushButton *>(u"btnClearGlobalLap"_s)->click();
    QCOMPARE(dialog.keys(), (GlobalKeys{F9, {}, CtrlAltR}));
    dialog.findChild<QPushButton *>(u"btnClearGlobalStartStop"_s)->click();
    dialog.findChild<QPushButton *>(u"btnClearGlobalReset"_s)->click();
    QVERIFY(dialog.keys().isEmpty());
}

void TestGlobalShortcutsDialog::sameKeyTwice()
{
    // The duplicate is there from the start, so the problem has to be found on construction,
    // without any edit.
    GlobalShortcutsDialog dialog(GlobalKeys{F9, F9, {}});
    QVERIFY(!okButton(&dialog)->isEnabled());
    // One problem for the pair, not one for each of the two commands.
    QCOMPARE(dialog.problems().size(), 1);
    QVERIFY(dialog.problems().at(0).contains(u"F9"_s));
    QVERIFY(dialog.findChild<QLabel *>(u"lblGlobalProblems"_s)->text().contains(u"two commands"_s));
    // Freeing either of the two commands settles the conflict; F9 stays with start/stop.
    dialog.findChild<QPushButton *>(u"btnClearGlobalLap"_s)->click();
    QVERIFY(okButton(&dialog)->isEnabled());
    QVERIFY(dialog.problems().isEmpty());
}

void TestGlobalShortcutsDialog::checkerProblems()
{
    QList<GlobalKeys> asked;
    // Refuses one lap key only and records each set it is asked about, which shows both when the
    // dialog asks and with which keys.
    GlobalShortcutsDialog dialog(GlobalKeys{{}, CtrlAltL, {}}, [&asked](const GlobalKeys &keys) {
        asked << keys;
        return keys.lap == CtrlAltL ? QStringList{u"The key Ctrl+Alt+L is held by another program"_s} : QStringList{};
    });
    // The dialog has already asked about the keys it was opened with.
    QVERIFY(!asked.isEmpty());
    QVERIFY(!okButton(&dialog)->isEnabled());
    QCOMPARE(dialog.problems(), QStringList{u"The key Ctrl+Alt+L is held by another program"_s});
    edit(&dialog, u"Lap"_s)->setKeySequence(QKeySequence(CtrlAltR));
    // Read with no event loop in between, so the dialog must ask the checker again within
    // setKeySequence itself.
    QCOMPARE(asked.last().lap, CtrlAltR);
    QVERIFY(okButton(&dialog)->isEnabled());
}

void TestGlobalShortcutsDialog::typedKeys()
{
    GlobalShortcutsDialog dialog(GlobalKeys{});
    QKeySequenceEdit *lap = edit(&dialog, u"Lap"_s);
    dialog.show();
    lap->setFocus();
    // The two keys follow without a pause and so fall into one recording, where a plain
    // QKeySequenceEdit would collect the sequence Ctrl+Alt+L, F8.
    QTest::keyClick(lap, Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
    QTest::keyClick(lap, Qt::Key_F8);
    // Editing ends a second after the last key; the last key pressed is the one kept.
    QTRY_COMPARE_WITH_TIMEOUT(dialog.keys().lap, QKeyCombination(Qt::Key_F8), 3000);
    // Tells a replaced key from an appended one: the editor itself must hold F8 alone.
    QCOMPARE(lap->keySequence().count(), 1);
}

void TestGlobalShortcutsDialog::storedKeys_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<GlobalKeys>("expected");
    QTest::newRow("none") << QString() << GlobalKeys{};
    // Each number is the key code plus its modifier bits. F9 is 16777272 by itself; Ctrl
    // (67108864) and Alt (134217728) make 201326592, and adding L (76) or R (82) gives 201326668
    // or 201326674.
    QTest::newRow("all three") << u"GlobalKeyStartStop=16777272\r\nGlobalKeyLap=201326668\r\nGlobalKeyReset=201326674\r\n"_s
                               << GlobalKeys{F9, CtrlAltL, CtrlAltR};
    QTest::newRow("zero is none") << u"GlobalKeyLap=0\r\n"_s << GlobalKeys{};
    // Ctrl plus the Control key itself: 67108864 + 16777249 = 83886113. The number is not zero,
    // yet it names no key that could be pressed with the modifier.
    QTest::newRow("a modifier alone is none") << u"GlobalKeyLap=%1\r\n"_s.arg(int(Qt::ControlModifier) | Qt::Key_Control)
                                              << GlobalKeys{};
    QTest::newRow("text is none") << u"GlobalKeyLap=Ctrl+L\r\n"_s << GlobalKeys{};
}

void TestGlobalShortcutsDialog::storedKeys()
{
    QFETCH(QString, stored);
    QFETCH(GlobalKeys, expected);
    QTemporaryDir folder;
    const QString file = folder.filePath(u"Data.ini"_s);
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    // The file starts with a UTF-8 byte order mark and uses CRLF line ends. The row's lines follow
    // IsClear and so belong to [Main].
    out.write("\xEF\xBB\xBF[Main]\r\nIsClear=1\r\n" + stored.toUtf8());
    out.close();
    AppIni store;
    QVERIFY(store.setIniFileName(file));
    QCOMPARE(readGlobalKeys(store), expected);
    // Written and read back, alongside what else the file holds.
    QVERIFY(writeGlobalKeys(&store, GlobalKeys{CtrlAltR, {}, F9}));
    // A second store reads the file afresh, so the keys must have reached the disk and not just
    // the first store's memory.
    AppIni again;
    QVERIFY(again.setIniFileName(file));
    QCOMPARE(readGlobalKeys(again), (GlobalKeys{CtrlAltR, {}, F9}));
    QCOMPARE(again.readBool(u"IsClear"_s, false), true);
}

QTEST_MAIN(TestGlobalShortcutsDialog)
#include "tst_globalshortcutsdialog.moc"

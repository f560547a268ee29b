// Options > Global Shortcuts... in the main window: the dialog shows the stored keys, a key the
// checker refuses is reported in it and cannot be kept, and OK stores the keys and puts them
// into effect at once; Cancel changes nothing.

#include "tests/gui/MainWindowFixture.h"

#include "settings/GlobalKeys.h"
#include "ui/main/GlobalShortcutsDialog.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

const QKeyCombination F9(Qt::Key_F9);
const QKeyCombination CtrlAltL(Qt::ControlModifier | Qt::AltModifier, Qt::Key_L);
const QKeyCombination CtrlAltK(Qt::ControlModifier | Qt::AltModifier, Qt::Key_K);

// Keys in effect as the test keeps them; Ctrl+Alt+K is held by another program.
class FakeBinder : public GlobalKeyBinder
{
public:
    // Const by the interface, which is why the counter it raises is mutable.
    QStringList check(const GlobalKeys &keys) const override
    {
        ++checks;
        // One message is returned however many of the three commands use the key.
        if (keys.startStop == CtrlAltK || keys.lap == CtrlAltK || keys.reset == CtrlAltK)
            return {u"Ctrl+Alt+K is taken"_s};
        return {};
    }
    QStringList apply(const GlobalKeys &keys) override
    {
        // Keeps each applied set in order, so a test can tell one call from several and none at
        // all.
        applied << keys;
        return {};
    }
    mutable int checks = 0;
    QList<GlobalKeys> applied;
};

QAction *menuItem(MainWindow *window)
{
    for (QAction *a : window->commands()) {
        if (a->objectName() == u"actGlobalShortcuts"_s)
            return a;
    }
    return nullptr;
}

// Runs with the dialog open, once it is.
void whenOpen(std::function<void(GlobalShortcutsDialog *)> act)
{
    // To be called before the menu item is triggered, because trigger() returns only when the
    // dialog has closed. The timer then fires in the dialog's own event loop; as long as no such
    // dialog is the active modal widget, the function queues itself again.
    QTimer::singleShot(0, [act] {
        auto *dialog = qobject_cast<GlobalShortcutsDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            whenOpen(act);
            return;
        }
        act(dialog);
    });
}

void setLapKey(GlobalShortcutsDialog *dialog, QKeyCombination key)
{
    auto *edit = dialog->findChild<QKeySequenceEdit *>(u"edtGlobalLap"_s);
    // Sets the key without typing, so a test need not wait for the editor to finish recording.
    edit->setKeySequence(QKeySequence(key));
}

QPushButton *okOf(GlobalShortcutsDialog *dialog)
{
    return dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
}

} // namespace

class TestGlobalShortcutsMenu : public QObject
{
    Q_OBJECT

private slots:
    void inTheOptionsMenu();
    void okStoresAndApplies();
    void refusedKeyIsReported();
    void cancelChangesNothing();
};

void TestGlobalShortcutsMenu::inTheOptionsMenu()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    QAction *item = menuItem(f);
    QVERIFY(item);
    QCOMPARE(item->text(), u"Global Shortcuts..."_s);
    auto *options = f->findChild<QMenu *>(u"miOptions"_s);
    QVERIFY(options->actions().contains(item));
}

void TestGlobalShortcutsMenu::okStoresAndApplies()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    // Stored after the window has started, so the dialog has to read the store when it opens.
    QVERIFY(writeGlobalKeys(fx.store.get(), GlobalKeys{F9, {}, {}}));
    FakeBinder binder;
    f->setGlobalKeys(&binder);
    // Noted in the callback and checked after trigger() returns: a QVERIFY failing inside the
    // lambda would leave only the lambda, and the dialog would stay open.
    bool shownStored = false;
    whenOpen([&](GlobalShortcutsDialog *dialog) {
        shownStored = dialog->keys() == GlobalKeys{F9, {}, {}};
        setLapKey(dialog, CtrlAltL);
        okOf(dialog)->click();
    });
    menuItem(f)->trigger();
    QVERIFY(shownStored);
    QVERIFY(binder.checks > 0);
    // Exactly one call, carrying the whole set: the untouched F9 goes along with the new lap key.
    QCOMPARE(binder.applied, (QList<GlobalKeys>{GlobalKeys{F9, CtrlAltL, {}}}));
    QCOMPARE(readGlobalKeys(*fx.store), (GlobalKeys{F9, CtrlAltL, {}}));
    // Looks at the file itself, where Ctrl+Alt+L must stand as its combined number,
    // GlobalKeyLap=201326668.
    QVERIFY(fx.fileBytes().contains("GlobalKeyLap=" + QByteArray::number(CtrlAltL.toCombined())));
    // The binder is declared after the fixture and so destroyed before it; the window must let go
    // of the pointer first.
    f->setGlobalKeys(nullptr);
}

void TestGlobalShortcutsMenu::refusedKeyIsReported()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    FakeBinder binder;
    f->setGlobalKeys(&binder);
    QString shown;
    // Starts as true, so the test fails if the callback never gets to read the button.
    bool okEnabled = true;
    whenOpen([&](GlobalShortcutsDialog *dialog) {
        setLapKey(dialog, CtrlAltK);
        // Read while the dialog is still open and straight after the key is set, so the report
        // must appear without a further step by the user.
        shown = dialog->findChild<QLabel *>(u"lblGlobalProblems"_s)->text();
        okEnabled = okOf(dialog)->isEnabled();
        dialog->reject();
    });
    menuItem(f)->trigger();
    QCOMPARE(shown, u"Ctrl+Alt+K is taken"_s);
    QVERIFY(!okEnabled);
    QVERIFY(binder.applied.isEmpty());
    f->setGlobalKeys(nullptr);
}

void TestGlobalShortcutsMenu::cancelChangesNothing()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    // A stored key to compare with: a Cancel that wrote the edited set, or an empty one, would
    // change what is read back below.
    QVERIFY(writeGlobalKeys(fx.store.get(), GlobalKeys{F9, {}, {}}));
    FakeBinder binder;
    f->setGlobalKeys(&binder);
    whenOpen([&](GlobalShortcutsDialog *dialog) {
        setLapKey(dialog, CtrlAltL);
        dialog->reject();
    });
    menuItem(f)->trigger();
    // The binder may be asked to check keys while the dialog is open; what Cancel rules out is
    // applying them.
    QVERIFY(binder.applied.isEmpty());
    QCOMPARE(readGlobalKeys(*fx.store), (GlobalKeys{F9, {}, {}}));
    f->setGlobalKeys(nullptr);
}

QTEST_MAIN(TestGlobalShortcutsMenu)
#include "tst_globalshortcutsmenu.moc"

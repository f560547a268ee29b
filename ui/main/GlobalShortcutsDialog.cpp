/*
 * Lets the user set one key for each of three global commands, and saves and applies the result.
 * Each edit of a row runs onChanged(), which gathers the problems, shows them and allows OK only
 * when there are none. editGlobalShortcuts() surrounds the dialog: it reads the stored keys, lends
 * the binder's check to the dialog, and after OK writes the keys and hands them to the binder. The
 * settings store and the binder may each be nullptr.
 */
#include "ui/main/GlobalShortcutsDialog.h"

#include "i18n/OrvantaForms.h"
#include "i18n/OrvantaLanguages.h"
#include "settings/AppIniClass.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The text of number in the catalog of the window context lies in.
QString text(const QObject *context, int number, const QString &english)
{
    return catalogText(languagesOf(context), number, english);
}

QKeyCombination firstKey(const QKeySequenceEdit *edit)
{
    // The empty sequence has no element 0, so it is answered with a default QKeyCombination.
    // Otherwise the first key is the whole entry, as addRow() keeps each row to one key.
    const QKeySequence sequence = edit->keySequence();
    return sequence.isEmpty() ? QKeyCombination() : sequence[0];
}

} // namespace

GlobalShortcutsDialog::GlobalShortcutsDialog(const GlobalKeys &keys, Checker checker, QWidget *parent)
    : QDialog(parent)
    , m_checker(std::move(checker))
{
    setObjectName(u"frmGlobalShortcuts"_s);
    setWindowTitle(text(this, 327, u"Global Shortcuts"_s));
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(text(this, 331, u"These keys work while another program has the focus. None is set until you set one."_s), this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto *grid = new QGridLayout;
    layout->addLayout(grid);
    m_startStop = addRow(0, u"StartStop"_s, text(this, 328, u"Start/Stop"_s), keys.startStop);
    m_lap = addRow(1, u"Lap"_s, text(this, 99, u"Lap"_s), keys.lap);
    m_reset = addRow(2, u"Reset"_s, text(this, 67, u"Reset"_s), keys.reset);
    m_problemLabel = new QLabel(this);
    m_problemLabel->setObjectName(u"lblGlobalProblems"_s);
    m_problemLabel->setWordWrap(true);
    layout->addWidget(m_problemLabel);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(m_buttons);
    // The rows were made before the grid had them: placed now, in order.
    int row = 0;
    // The widgets are found by object name, so these names must match those given to addRow(); for
    // another name findChild() returns nullptr.
    for (const QString &name : {u"StartStop"_s, u"Lap"_s, u"Reset"_s}) {
        grid->addWidget(findChild<QLabel *>(u"lblGlobal"_s + name), row, 0);
        grid->addWidget(findChild<QKeySequenceEdit *>(u"edtGlobal"_s + name), row, 1);
        grid->addWidget(findChild<QPushButton *>(u"btnClearGlobal"_s + name), row, 2);
        ++row;
    }
    // Checks the keys the dialog opens with and hides the empty problem label. It needs the label
    // and the buttons, so it comes last.
    onChanged();
}

// The edits are children and are deleted by the base class, after this class's members are gone. A
// signal from one of them at that point would run onChanged() on destroyed members, so they are
// disconnected first.
GlobalShortcutsDialog::~GlobalShortcutsDialog()
{
    for (QKeySequenceEdit *edit : findChildren<QKeySequenceEdit *>())
        edit->disconnect(this);
}

QKeySequenceEdit *GlobalShortcutsDialog::addRow(int row, const QString &name, const QString &caption, QKeyCombination key)
{
    Q_UNUSED(row);
    auto *label = new QLabel(caption, this);
    label->setObjectName(u"lblGlobal"_s + name);
    // A key that is not set shows as an empty field.
    auto *edit = new QKeySequenceEdit(GlobalKeys::isSet(key) ? QKeySequence(key) : QKeySequence(), this);
    edit->setObjectName(u"edtGlobal"_s + name);
    // An access key in the caption moves the focus to the row's edit field.
    label->setBuddy(edit);
    auto *clear = new QPushButton(text(this, 329, u"Clear"_s), this);
    clear->setObjectName(u"btnClearGlobal"_s + name);
    connect(clear, &QPushButton::clicked, edit, [this, edit] {
        edit->clear();
        onChanged();
    });
    connect(edit, &QKeySequenceEdit::keySequenceChanged, this, [this, edit](const QKeySequence &sequence) {
        // One key each: a second key pressed in a row replaces the first instead of making a chord.
        if (sequence.count() > 1) {
            // setKeySequence() would emit keySequenceChanged and enter this function again;
            // blocked, the change is checked once, below. Ctrl+A followed by Ctrl+B arrives as a
            // sequence of two, and element 1, Ctrl+B, is kept.
            const QSignalBlocker block(edit);
            edit->setKeySequence(QKeySequence(sequence[sequence.count() - 1]));
        }
        onChanged();
    });
    return edit;
}

GlobalKeys GlobalShortcutsDialog::keys() const
{
    return GlobalKeys{firstKey(m_startStop), firstKey(m_lap), firstKey(m_reset)};
}

// Rebuilds the list of problems from nothing at each change, so a problem that was solved
// disappears by itself.
void GlobalShortcutsDialog::onChanged()
{
    m_problems.clear();
    const GlobalKeys set = keys();
    const QKeyCombination all[] = {set.startStop, set.lap, set.reset};
    for (int i = 0; i < 3; ++i) {
        // Starting at i + 1 compares each pair once: 0-1, 0-2 and 1-2. If Start/Stop and Reset
        // share a key, the pair 0-2 adds one line. Rows without a key are skipped, so several may
        // stay empty.
        for (int j = i + 1; j < 3; ++j) {
            if (GlobalKeys::isSet(all[i]) && all[i] == all[j]) {
                m_problems << OrvantaLang::formatText(text(this, 330, u"The key %1 is set for two commands"_s),
                    {QKeySequence(all[i]).toString(QKeySequence::NativeText)});
            }
        }
    }
    // The checker is asked only when no key is used twice, and its answer becomes the whole list;
    // an empty answer allows OK.
    if (m_problems.isEmpty() && m_checker)
        m_problems = m_checker(set);
    m_problemLabel->setText(m_problems.join(u'\n'));
    m_problemLabel->setVisible(!m_problems.isEmpty());
    // While a problem is shown the dialog can be cancelled but not accepted.
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(m_problems.isEmpty());
}

QStringList editGlobalShortcuts(QWidget *parent, AppIni *store, GlobalKeyBinder *binder)
{
    const GlobalKeys stored = store ? readGlobalKeys(*store) : GlobalKeys{};
    GlobalShortcutsDialog::Checker checker;
    // The pointer is captured for the dialog's life, which ends within this call. Without a binder
    // only duplicate keys are looked for.
    if (binder)
        checker = [binder](const GlobalKeys &keys) { return binder->check(keys); };
    GlobalShortcutsDialog dialog(stored, std::move(checker), parent);
    // Cancelling leaves the store and the binder untouched and returns an empty list.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const GlobalKeys keys = dialog.keys();
    // Written before the binder applies the keys, so the choice is kept whatever apply() returns.
    if (store)
        writeGlobalKeys(store, keys);
    // The caller gets the binder's list; without a binder it is empty, just as after Cancel.
    return binder ? binder->apply(keys) : QStringList();
}

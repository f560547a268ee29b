#pragma once

#include "settings/GlobalKeys.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class AppIni;
class QDialogButtonBox;
class QKeySequenceEdit;
class QLabel;

// Options > Global Shortcuts...: one key for each of Start/Stop, Lap and Reset that works while
// another program has the focus, each with a button that clears it. A key set for two commands
// is reported and cannot be kept; so is a key the checker reports (one held by another program).
class GlobalShortcutsDialog : public QDialog
{
    Q_OBJECT

public:
    // checker, when given, tells the problems of a set of keys (see GlobalShortcuts::apply).
    using Checker = std::function<QStringList(const GlobalKeys &)>;

    explicit GlobalShortcutsDialog(const GlobalKeys &keys, Checker checker = {}, QWidget *parent = nullptr);
    // The key fields still tell of a change when they lose the focus as they are destroyed,
    // after this dialog's own part is gone: they are cut off first.
    ~GlobalShortcutsDialog() override;

    GlobalKeys keys() const;
    // The problems shown now; empty when the keys may be kept.
    QStringList problems() const { return m_problems; }

private:
    QKeySequenceEdit *addRow(int row, const QString &name, const QString &caption, QKeyCombination key);
    void onChanged();

    QKeySequenceEdit *m_startStop = nullptr;
    QKeySequenceEdit *m_lap = nullptr;
    QKeySequenceEdit *m_reset = nullptr;
    QLabel *m_problemLabel = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
    Checker m_checker;
    QStringList m_problems;
};

// What puts the global keys into effect (the application shell's GlobalShortcuts); handed to the
// window, which the dialog then uses.
class GlobalKeyBinder
{
public:
    virtual ~GlobalKeyBinder() = default;
    // The problems keys would have if applied (a key another program holds, no back end here);
    // the keys in effect now have none. Takes nothing.
    virtual QStringList check(const GlobalKeys &keys) const = 0;
    // Releases the keys in effect and takes keys instead; one text per key that could not be had.
    virtual QStringList apply(const GlobalKeys &keys) = 0;
};

// Options > Global Shortcuts...: the dialog over parent with the keys kept in store (none without
// a store); OK keeps the keys in store and, with a binder, puts them into effect at once. Returns
// the problems applying left (empty when all keys were had, or on Cancel).
QStringList editGlobalShortcuts(QWidget *parent, AppIni *store, GlobalKeyBinder *binder);

#pragma once

#include "settings/GlobalKeys.h"

#include <QDialog>

#include <functional>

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

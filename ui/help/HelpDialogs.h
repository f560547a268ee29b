#pragma once

// Help that needs no network: the About box and the list of keyboard shortcuts. Each is a child
// of the window it is opened from, so that it stacks above that window (also one that stays on
// top or fills the screen); opened again while it shows, the same dialog comes to the front.

#include <QDialog>
#include <QList>
#include <QString>

class LanguageCatalog;
class QAction;

// What the About box shows besides the program's name.
struct AboutFacts
{
    QString version;     // "4.0.0"
    QString licence;     // the licence or rights statement
    QString dataFile;    // the settings file in use; empty when there is none
    QString webAddress;  // the product web site
};

// One line of the shortcut list: the keys in the desktop's own notation, and what they do.
struct ShortcutRow
{
    QString keys;
    QString command;
};

// The rows for actions (each shortcut of each action with one, in the order given, captions
// without their access-key marks) followed by the keys no action carries.
QList<ShortcutRow> shortcutRows(const QList<QAction *> &actions, const QList<ShortcutRow> &otherKeys);

// The keys that work without an action: Del deletes the selected lap (deleteCaption is the
// caption of actDelete), Escape leaves full screen, Space presses the button that has the focus.
QList<ShortcutRow> keysWithoutActions(const LanguageCatalog *languages, const QString &deleteCaption);

class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    AboutDialog(const AboutFacts &facts, QWidget *parent);

    // Shows the About box of window (a new one, or the one already open) and returns it.
    static AboutDialog *showFor(QWidget *window, const AboutFacts &facts);
};

class ShortcutsDialog : public QDialog
{
    Q_OBJECT

public:
    ShortcutsDialog(const QList<ShortcutRow> &rows, QWidget *parent);

    static ShortcutsDialog *showFor(QWidget *window, const QList<ShortcutRow> &rows);
};

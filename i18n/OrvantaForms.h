#pragma once

#include <QMainWindow>

class QAction;
class QMenu;

// The base of both windows of the program: a window applies the current language once when it
// is built and again after every language change.
class OrvantaForm : public QMainWindow
{
    Q_OBJECT

public:
    explicit OrvantaForm(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    // Puts the current language on the window; overrides call the base first.
    virtual void applyLanguage();
};

// Whether menu captions keep their access keys: not for Chinese, Japanese, Korean and the
// right-to-left languages, whose captions then show an "&" as it stands.
bool accessKeysAutomatic();

// A caption from a language file, as a menu or action text: its "&" marks the access key where
// access keys are automatic, and is shown as it stands elsewhere.
QString captionText(const QString &caption);

// When the catalog has the number: the action's caption becomes its text (the current caption as
// default) and the hint becomes that caption; otherwise nothing changes.
void translateAction(QAction *action, int number);
// The menu's caption becomes the text of number, with its current caption as default.
void translateMenuItem(QMenu *menu, int number);
void translateMenuItem(QAction *item, int number);

// Applies the current language to every window of the program, hidden ones too, and repaints it.
void updateForms();

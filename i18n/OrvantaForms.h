#pragma once

#include <QMainWindow>

class LanguageCatalog;
class QAction;
class QMenu;
class QObject;

// The base of both windows of the program: a window applies the current language once when it
// is built and again after every language change. It holds the language catalog it was given
// (nullptr: English throughout), which its widgets and its dialogs reach by languagesOf().
class OrvantaForm : public QMainWindow
{
    Q_OBJECT

public:
    explicit OrvantaForm(LanguageCatalog *languages = nullptr, QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    // Puts the current language on the window; overrides call the base first.
    virtual void applyLanguage();

    LanguageCatalog *languages() const { return m_languages; }

private:
    LanguageCatalog *m_languages;
};

// The catalog of the window object lies in: the first OrvantaForm among object and its parents
// (a dialog's parent is the window it was opened from); nullptr when there is none.
LanguageCatalog *languagesOf(const QObject *object);

// Whether menu captions keep their access keys: not for Chinese, Japanese, Korean and the
// right-to-left languages, whose captions then show an "&" as it stands. Always without a catalog.
bool accessKeysAutomatic(const LanguageCatalog *languages);

// A caption from a language file, as a menu or action text: its "&" marks the access key where
// access keys are automatic, and is shown as it stands elsewhere.
QString captionText(const LanguageCatalog *languages, const QString &caption);

// When the catalog has the number: the action's caption becomes its text (the current caption as
// default) and the hint becomes that caption; otherwise (or without a catalog) nothing changes.
void translateAction(const LanguageCatalog *languages, QAction *action, int number);
// The menu's caption becomes the text of number, with its current caption as default.
void translateMenuItem(const LanguageCatalog *languages, QMenu *menu, int number);
void translateMenuItem(const LanguageCatalog *languages, QAction *item, int number);

// Applies the current language to every window of the program, hidden ones too, and repaints it.
void updateForms();

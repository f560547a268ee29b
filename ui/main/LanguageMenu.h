#pragma once

#include <QObject>

#include <functional>

class AppIni;
class LanguageCatalog;
class QAction;
class QMenu;

// The Language menu: one item for each language file, the chosen one ticked. Choosing one loads
// that language into every window and stores its number.
class LanguageMenu : public QObject
{
    Q_OBJECT

public:
    // languages: the catalog the chosen language is loaded into (nullptr: no languages to offer);
    // store: where its number is kept (nullptr: nowhere); written: told whether the number of the
    // chosen language reached the settings file.
    LanguageMenu(QMenu *menu, LanguageCatalog *languages, AppIni *store, std::function<void(bool written)> written);

    // Loads the stored language (reading its file only); the items follow when the menu first
    // opens.
    void build();
    // Lists the languages as the menu's items (once; the menu's opening calls it).
    void addItems();

private:
    void choose(QAction *item);

    QMenu *m_menu;
    LanguageCatalog *m_languages;
    AppIni *m_store;
    std::function<void(bool)> m_written;
    bool m_itemsAdded = false;
};

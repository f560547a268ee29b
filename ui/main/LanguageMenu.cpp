#include "ui/main/LanguageMenu.h"

#include "common/OrvantaLib.h"
#include "i18n/OrvantaForms.h"
#include "i18n/OrvantaLanguages.h"
#include "settings/AppIniClass.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

using namespace Qt::StringLiterals;

LanguageMenu::LanguageMenu(QMenu *menu, LanguageCatalog *languages, AppIni *store,
                           std::function<void(bool written)> written)
    : QObject(menu)
    , m_menu(menu)
    , m_languages(languages)
    , m_store(store)
    , m_written(std::move(written))
{
}

void LanguageMenu::build()
{
    if (!m_languages) {
        m_menu->menuAction()->setVisible(false);
        return;
    }
    LanguageCatalog &languages = *m_languages;
    if (m_store)
        languages.setLangId(m_store->readInteger(u"Language"_s, languages.langId()));
    // Only the file of the language in force is read here; the others are read for the items,
    // when the menu first opens.
    const QString code = languages.findLanguageCode();
    languages.loadLanguage(code.isEmpty() ? u"en"_s : code, false);
    updateForms();
    connect(m_menu, &QMenu::aboutToShow, this, &LanguageMenu::addItems);
    // A language found means a list with that language in it.
    m_menu->menuAction()->setVisible(!code.isEmpty() || !languages.languageList().isEmpty());
}

void LanguageMenu::addItems()
{
    if (m_itemsAdded)
        return;
    m_itemsAdded = true;
    LanguageCatalog &languages = *m_languages;
    // The file of the language in force is offered however many files sort before it.
    languages.findLanguage();
    const QList<OrvantaLangListItem> &list = languages.languageList();
    auto *group = new QActionGroup(this);
    group->setExclusive(true);
    for (qsizetype i = 0; i < list.size(); ++i) {
        const OrvantaLangListItem &entry = list.at(i);
        if (entry.name.startsWith(u"??"_s))
            continue;
        auto *item = new QAction(captionText(m_languages, entry.name), group);
        item->setObjectName(u"miLanguage"_s + QString::number(i));
        item->setCheckable(true);
        item->setData(entry.langId);
        item->setChecked(entry.langId == languages.langId());
        connect(item, &QAction::triggered, this, [this, item] { choose(item); });
        m_menu->addAction(item);
    }
}

void LanguageMenu::choose(QAction *item)
{
    if (!item || !m_languages)
        return;
    item->setChecked(true);
    m_languages->setLangId(item->data().toInt());
    const int found = m_languages->findLanguage();
    m_languages->loadLanguage(found >= 0 ? m_languages->languageList().at(found).code : u"en"_s, true);
    updateForms();
    if (m_store)
        m_written(m_store->writeInteger(u"Language"_s, m_languages->langId()));
}

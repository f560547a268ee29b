#include "ui/main/LanguageMenu.h"

#include "common/OrvantaLib.h"
#include "i18n/OrvantaForms.h"
#include "i18n/OrvantaLanguages.h"
#include "settings/AppIniClass.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

using namespace Qt::StringLiterals;

LanguageMenu::LanguageMenu(QMenu *menu, std::function<void(bool written)> written)
    : QObject(menu)
    , m_menu(menu)
    , m_written(std::move(written))
{
}

void LanguageMenu::build()
{
    if (appIni)
        LangId = appIni->readInteger(u"Language"_s, LangId);
    const int found = findLanguage();
    if (Lang)
        Lang->loadLanguage(found >= 0 ? LangList.at(found).code : u"en"_s, false);
    updateForms();
    auto *group = new QActionGroup(this);
    group->setExclusive(true);
    for (qsizetype i = 0; i < LangList.size(); ++i) {
        const OrvantaLangListItem &entry = LangList.at(i);
        if (entry.name.startsWith(u"??"_s))
            continue;
        auto *item = new QAction(captionText(entry.name), group);
        item->setObjectName(u"miLanguage"_s + QString::number(i));
        item->setCheckable(true);
        item->setData(entry.langId);
        item->setChecked(entry.langId == LangId);
        connect(item, &QAction::triggered, this, [this, item] { choose(item); });
        m_menu->addAction(item);
    }
    m_menu->menuAction()->setVisible(!LangList.isEmpty());
}

void LanguageMenu::choose(QAction *item)
{
    if (!item)
        return;
    item->setChecked(true);
    LangId = item->data().toInt();
    const int found = findLanguage();
    if (Lang)
        Lang->loadLanguage(found >= 0 ? LangList.at(found).code : u"en"_s, true);
    updateForms();
    if (appIni)
        m_written(appIni->writeInteger(u"Language"_s, LangId));
}

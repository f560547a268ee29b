// The main window in the user's language: its texts by number, and the Language menu.

#include "ui/main/Main.h"

#include "common/OrvantaLib.h"
#include "common/OrvantaLibGui.h"
#include "common/ProductInfo.h"
#include "i18n/OrvantaLanguages.h"
#include "settings/AppIniClass.h"
#include "ui/main/AppActions.h"
#include "ui/main/LapListView.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

QString textOf(int number, const QString &defaultText)
{
    return Lang ? Lang->text(number, defaultText) : defaultText;
}

} // namespace

void TMainForm::ApplyLanguage()
{
    TOrvantaForm::ApplyLanguage();
    setWindowTitle(ProductName() + u' ' + AppVersion());
    translateAction(actSave, 101);
    translateAction(actLoad, 103);
    translateAction(actCopy, 102);
    translateAction(actPrint, 115);
    translateAction(actStart, 64);
    translateAction(actStop, 65);
    translateAction(actReset, 67);
    translateAction(actLap, 99);
    translateMenuItem(miOptions, 104);
    translateAction(actFullscreen, 123);
    translateMenuItem(miStayOnTop, 59);
    translateMenuItem(miLanguage, 105);
    translateMenuItem(miMetronomeOn, 114);
    translateMenuItem(miShowFloatingWindow, 108);
    translateAction(actEdit, 2);
    translateAction(actDelete, 3);
    translateAction(actWWW, 7);
    translateAction(actExit, 9);
    const QString help = textOf(12, u"Help"_s);
    actHelp->setText(captionText(help + u": "_s + ProductName() + u" Portable "_s + AppVersion()));
    actHelp->setToolTip(help);
    actHelp->setStatusTip(help);
    translateMenuItem(miFile, 13);
    translateMenuItem(miStopwatch, 57);
    translateMenuItem(miHelps, 12);
    actAutostart->setText(captionText(OrvantaLang::formatText(textOf(42, actAutostart->text()), {ProductName()})));
    translateAction(actDonate, 116);
    // The lap labels take the caption as the language file has it.
    m_lapPrefix = textOf(99, u"Lap"_s) + u' ';
    if (lbAlarmView)
        lbAlarmView->setLapPrefix(m_lapPrefix);
    // The dialogs' filters are built from texts 111 and 110 each time a dialog opens.
    if (btnStart)
        setRunningButtons(m_session->isRunning());
    PrepareToolBar();
}

void TMainForm::buildLanguageMenu()
{
    if (AppIni)
        LangId = AppIni->ReadInteger(u"Language"_s, LangId);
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
        connect(item, &QAction::triggered, this, [this, item] { onLanguageChosen(item); });
        miLanguage->addAction(item);
    }
    miLanguage->menuAction()->setVisible(!LangList.isEmpty());
}

void TMainForm::onLanguageChosen(QAction *item)
{
    if (!item)
        return;
    item->setChecked(true);
    LangId = item->data().toInt();
    const int found = findLanguage();
    if (Lang)
        Lang->loadLanguage(found >= 0 ? LangList.at(found).code : u"en"_s, true);
    updateForms();
    if (AppIni && !AppIni->WriteInteger(u"Language"_s, LangId))
        ShowErrorReport(AppIni->errorString());
}

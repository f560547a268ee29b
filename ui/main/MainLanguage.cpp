// The main window in the user's language: its texts by number, and the Language menu.

#include "ui/main/Main.h"
#include "ui/main/MessageBar.h"

#include "common/OrvantaLib.h"
#include "common/OrvantaLibGui.h"
#include "common/ProductInfo.h"
#include "i18n/OrvantaLanguages.h"
#include "settings/AppIniClass.h"
#include "ui/main/Accessibility.h"
#include "ui/main/AppActions.h"
#include "ui/main/LapListView.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// Windows calls the moment the entry starts the program its start-up; elsewhere it is the log-in.
#ifdef Q_OS_WIN
constexpr int AutostartText = 42;
#else
constexpr int AutostartText = 220;
#endif

// Falls back to defaultText while no language object exists, so captions can be set before Lang is
// created.
QString textOf(int number, const QString &defaultText)
{
    return Lang ? Lang->text(number, defaultText) : defaultText;
}

} // namespace

// Sets the captions first and then runs the steps that depend on them. The message bar, the lap
// list and the start button may still be missing and are checked for. The actions, the menus and
// the tool bar must already exist, because they are used without a check.
void MainWindow::applyLanguage()
{
    OrvantaForm::applyLanguage();
    setWindowTitle(productName() + u' ' + appVersion());
    translateAction(m_actions->save(), 101);
    translateAction(m_actions->load(), 103);
    translateAction(m_actions->copy(), 102);
    translateAction(m_actions->print(), 115);
    translateAction(m_actions->start(), 64);
    translateAction(m_actions->stop(), 65);
    translateAction(m_actions->reset(), 67);
    translateAction(m_actions->lap(), 99);
    translateMenuItem(m_optionsMenu, 104);
    translateAction(m_actions->fullScreen(), 123);
    translateMenuItem(m_stayOnTopItem, 59);
    translateMenuItem(m_languageMenu, 105);
    translateMenuItem(m_metronomeItem, 114);
    translateMenuItem(m_floatingItem, 108);
    translateAction(m_actions->edit(), 2);
    translateAction(m_actions->deleteLap(), 3);
    translateAction(m_actions->webSite(), 7);
    translateAction(m_actions->exit(), 9);
    // Text 12 serves three places: the Help menu, the short tips of the help action, and the start
    // of its longer caption with the product name and version.
    const QString help = textOf(12, u"Help"_s);
    m_actions->help()->setText(captionText(help + u": "_s + productName() + u" Portable "_s + appVersion()));
    m_actions->help()->setToolTip(help);
    m_actions->help()->setStatusTip(help);
    translateMenuItem(m_fileMenu, 13);
    translateMenuItem(m_stopwatchMenu, 57);
    translateMenuItem(m_helpMenu, 12);
    // The action's present caption is the fallback here, so a language without this text leaves
    // the wording as it is.
    m_actions->autostart()->setText(
        captionText(OrvantaLang::formatText(textOf(AutostartText, m_actions->autostart()->text()), {productName()})));
    translateAction(m_actions->donate(), 116);
    m_actions->about()->setText(captionText(OrvantaLang::formatText(textOf(221, u"About %1"_s), {productName()})));
    m_actions->shortcuts()->setText(captionText(textOf(222, u"Keyboard Shortcuts"_s)));
    if (m_messageBar)
        m_messageBar->setCloseText(textOf(8, u"Close"_s));
    // The lap labels take the caption as the language file has it.
    m_lapPrefix = textOf(99, u"Lap"_s) + u' ';
    // The prefix ends in a space so that a lap number can follow it directly. The same member goes
    // into the saved, copied and printed results, so they match the list.
    if (m_lapList)
        m_lapList->setLapPrefix(m_lapPrefix);
    // The dialogs' filters are built from texts 111 and 110 each time a dialog opens.
    if (m_startButton)
        setRunningButtons(m_session->isRunning());
    // Must come after the captions, as the tool bar is measured and fitted to the window with the
    // texts it holds now.
    prepareToolBar();
    applyAccessibleTexts(this);
}

// Loads the stored language before building the menu, so that the tick lands on the right entry.
// Items are added to whatever the menu holds, so this is meant to run once.
void MainWindow::buildLanguageMenu()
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
        // A skipped entry still uses up its index: if entry 1 is left out, the items are named
        // miLanguage0 and miLanguage2.
        if (entry.name.startsWith(u"??"_s))
            continue;
        auto *item = new QAction(captionText(entry.name), group);
        item->setObjectName(u"miLanguage"_s + QString::number(i));
        item->setCheckable(true);
        item->setData(entry.langId);
        item->setChecked(entry.langId == LangId);
        // triggered comes from a user's choice and not from setChecked(), so ticking the current
        // language above does not load it again.
        connect(item, &QAction::triggered, this, [this, item] { onLanguageChosen(item); });
        m_languageMenu->addAction(item);
    }
    m_languageMenu->menuAction()->setVisible(!LangList.isEmpty());
}

void MainWindow::onLanguageChosen(QAction *item)
{
    if (!item)
        return;
    item->setChecked(true);
    LangId = item->data().toInt();
    // findLanguage() takes no argument, so LangId has to hold the new choice before this call. A
    // negative result loads English.
    const int found = findLanguage();
    if (Lang)
        Lang->loadLanguage(found >= 0 ? LangList.at(found).code : u"en"_s, true);
    updateForms();
    if (appIni)
        reportOptionWrite(appIni->writeInteger(u"Language"_s, LangId));
}

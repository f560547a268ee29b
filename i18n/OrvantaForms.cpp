/*
 * Puts texts from a language catalog on windows, actions and menus. Callers reach the catalog
 * through languagesOf, and the translate functions look a number up in it and pass the text
 * through captionText, which settles what an "&" means. After a language change updateForms has
 * each top-level OrvantaForm apply the language again.
 */
#include "i18n/OrvantaForms.h"

#include "i18n/OrvantaLanguages.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

using namespace Qt::StringLiterals;

OrvantaForm::OrvantaForm(LanguageCatalog *languages, QWidget *parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
    , m_languages(languages)
{
}

LanguageCatalog *languagesOf(const QObject *object)
{
    // The walk starts with object itself, so a window yields its own catalog. It stops at the
    // first form even when that form's catalog is nullptr.
    for (; object; object = object->parent()) {
        if (const auto *form = qobject_cast<const OrvantaForm *>(object))
            return form->languages();
    }
    return nullptr;
}

void OrvantaForm::applyLanguage()
{
    // The font needs no character set of the language: the toolkit takes the glyphs of any
    // script from the fonts that have them.
}

bool accessKeysAutomatic(const LanguageCatalog *languages)
{
    return !languages || !languages->isCjkOrRtlLanguage();
}

QString captionText(const LanguageCatalog *languages, const QString &caption)
{
    if (accessKeysAutomatic(languages))
        return caption;
    QString shown = caption;
    // Qt draws "&&" as one "&" and takes a single one as the access key mark, so "R&D" must become
    // "R&&D" to be shown unchanged.
    return shown.replace(u'&', u"&&"_s);
}

void translateAction(const LanguageCatalog *languages, QAction *action, int number)
{
    if (!action || !languages || languages->indexOfText(number) < 0)
        return;
    const QString caption = captionText(languages, languages->text(number, action->text()));
    action->setText(caption);
    QString hint = caption;
    // The doubling is only for captions; the hint gets "R&D" back from "R&&D".
    action->setToolTip(hint.replace(u"&&"_s, u"&"_s));
    action->setStatusTip(action->toolTip());
}

void translateMenuItem(const LanguageCatalog *languages, QAction *item, int number)
{
    if (item && languages && languages->indexOfText(number) >= 0)
        item->setText(captionText(languages, languages->text(number, item->text())));
}

void translateMenuItem(const LanguageCatalog *languages, QMenu *menu, int number)
{
    if (menu)
        translateMenuItem(languages, menu->menuAction(), number);
}

void updateForms()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (auto *form = qobject_cast<OrvantaForm *>(window)) {
            form->applyLanguage();
            form->update();
        }
    }
}

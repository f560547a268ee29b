#include "i18n/OrvantaForms.h"

#include "i18n/OrvantaLanguages.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

using namespace Qt::StringLiterals;

OrvantaForm::OrvantaForm(QWidget *parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
{
}

void OrvantaForm::applyLanguage()
{
    // The font needs no character set of the language: the toolkit takes the glyphs of any
    // script from the fonts that have them.
}

bool accessKeysAutomatic()
{
    return !isCjkOrRtlLanguage(LangId);
}

QString captionText(const QString &caption)
{
    if (accessKeysAutomatic())
        return caption;
    QString shown = caption;
    return shown.replace(u'&', u"&&"_s);
}

void translateAction(QAction *action, int number)
{
    if (!action || !Lang || Lang->indexOfText(number) < 0)
        return;
    const QString caption = captionText(Lang->text(number, action->text()));
    action->setText(caption);
    QString hint = caption;
    action->setToolTip(hint.replace(u"&&"_s, u"&"_s));
    action->setStatusTip(action->toolTip());
}

void translateMenuItem(QAction *item, int number)
{
    if (item && Lang && Lang->indexOfText(number) >= 0)
        item->setText(captionText(Lang->text(number, item->text())));
}

void translateMenuItem(QMenu *menu, int number)
{
    if (menu)
        translateMenuItem(menu->menuAction(), number);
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

/*
 * Chooses between the painted look and the desktop's own, and applies it as style sheets to the
 * menu bar, the menus and the tool bar. Two palette tests tell whether the painted colours suit
 * the system; the caller combines them into the standard flag of applyMenuLook(), which picks the
 * sheets. The colours tested and the colours in the sheets are written out separately and have to
 * be changed together.
 */
#include "ui/main/MenuLook.h"

#include "ui/widgets/OrvantaTheme.h"

#include "common/OrvantaLib.h"

#include <QMenu>
#include <QMenuBar>

using namespace Qt::StringLiterals;

// Tests for equal colours only, with alpha ignored by rgb(). Black text on a white window
// therefore gives false, however strong its contrast.
bool isHighContrast(const QPalette &palette)
{
    const QColor text = palette.color(QPalette::Active, QPalette::WindowText).toRgb();
    const QColor window = palette.color(QPalette::Active, QPalette::Window).toRgb();
    return text.rgb() == window.rgb();
}

bool paintedMenusReadable(const QPalette &palette)
{
    // The colours below are those of the style sheets here that the palette's text is drawn on.
    const QColor painted[] = {QColor(0xEF, 0xF5, 0xFE), QColor(0xDD, 0xEC, 0xFD), QColor(0xF0, 0xF0, 0xF0),
                              QColor(0xF8, 0xF8, 0xF8), QColor(0xE5, 0xE5, 0xE5)};
    // Both text roles are tried on all five backgrounds, and one poor pair is enough to fail. The
    // gradient is represented by its two end colours.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText}) {
        const QColor text = palette.color(QPalette::Active, role);
        for (const QColor &background : painted) {
            // A translucent text colour is first blended with the background, since the blend is
            // what the eye sees.
            if (contrastRatio(compositeOver(text, background), background) < MinimumTextContrast)
                return false;
        }
    }
    return true;
}

// The transparent border on a plain item takes the same pixel as the selection frame, so the text
// does not shift when an item is selected.
QString paintedMenuStyleSheet()
{
    return u"QMenu { background-color: #FCFCFC; border: 1px solid #B0B0B0; padding: 2px; }"
           "QMenu::item { padding: 4px 24px 4px 30px; border: 1px solid transparent; color: #000000; }"
           "QMenu::item:selected { background-color: #EFF5FE; border: 1px solid #AECFF7; border-radius: 2px; }"
           "QMenu::item:disabled { color: #8D8D8D; }"
           "QMenu::icon { padding-left: 4px; }"
           "QMenu::icon:checked { background-color: #E5E5E5; border: 1px solid #AECFF7; }"
           "QMenu::icon:checked:selected { background-color: #D0D0D0; }"
           "QMenu::separator { height: 1px; background-color: #E0E0E0; margin: 3px 2px 3px 30px; }"
           "QMenuBar::item:selected { background-color: #EFF5FE; border: 1px solid #AECFF7; }"_s;
}

// The order of the rules matters: hover, pressed and focus weigh the same, so the later one wins
// and the focus frame stays visible.
QString toolBarStyleSheet(bool flat)
{
    const QString background = flat ? u"#F0F0F0"_s
                                    : u"qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #F8F8F8, stop:1 #E5E5E5)"_s;
    return u"QToolBar { border: none; background: %1; spacing: 2px; padding: 1px; }"
           "QToolBar QToolButton { border: 1px solid transparent; border-radius: 2px; padding: 2px 4px; }"
           "QToolBar QToolButton:hover { background-color: #EFF5FE; border: 1px solid #AECFF7; }"
           "QToolBar QToolButton:pressed { background-color: #DDECFD; border: 1px solid #7DA2CE; }"
           // The button with the keyboard focus: a dark frame that neither the hover nor the
           // pressed look uses, also while the pointer rests on it.
           "QToolBar QToolButton:focus { border: 1px solid #3C6E9F; }"_s.arg(background);
}

QString standardToolBarStyleSheet()
{
    return u"QToolBar QToolButton:focus { border: 1px solid palette(window-text); border-radius: 2px; }"_s;
}

void applyMenuLook(bool standard, QMenuBar *bar, const QList<QMenu *> &menus, QWidget *toolBar)
{
    // An empty sheet removes one set earlier, so the look can be switched in both directions
    // during a run.
    const QString menuLook = standard ? QString() : paintedMenuStyleSheet();
    bar->setStyleSheet(menuLook);
    for (QMenu *menu : menus)
        menu->setStyleSheet(menuLook);
    toolBar->setStyleSheet(standard ? standardToolBarStyleSheet() : toolBarStyleSheet(isWin8OrLater()));
}

/*
 * Moves the main window's options between the store and the window. The laps height passed to the
 * reader is also its default, so a missing entry leaves it unchanged.
 */
#include "ui/main/WindowOptions.h"

#include "settings/AppIniClass.h"
#include "settings/FormPlacement.h"

#include <QAction>
#include <QWidget>

using namespace Qt::StringLiterals;

void readWindowOptions(const AppIni *store, QWidget *window, int *lapsHeight, QAction *floatingItem)
{
    if (!store)
        return;
    restoreFormPlacement(*store, window, u"TMainForm"_s, true);
    *lapsHeight = store->readInteger(u"LapsHeight"_s, *lapsHeight);
    floatingItem->setChecked(store->readBool(u"ShowFloatingWindow"_s, false));
}

void writeWindowOptions(AppIni *store, QWidget *window, int lapsHeight, bool floatingShown)
{
    if (!store)
        return;
    // Opened before the first write, so that the placement and both values go out together at
    // commit().
    AppIni::Batch batch(*store);
    store->writeBool(u"ShowFloatingWindow"_s, floatingShown);
    // In full screen this stores the placement the window returns to.
    saveFormPlacement(*store, window, u"TMainForm"_s);
    store->writeInteger(u"LapsHeight"_s, lapsHeight);
    (void)batch.commit();
}

/*
 * Refills the lap list's context menu in place, so repeated calls add no duplicates and no
 * separator stands without options after it.
 */
#include "ui/main/LapMenu.h"

#include "ui/widgets/StopwatchActions.h"

#include <QAction>
#include <QMenu>

QList<QAction *> lapMenuCommands(const StopwatchActions &stopwatch)
{
    return {stopwatch.editNote(), stopwatch.deleteLap()};
}

void fillLapMenu(QMenu *menu, const StopwatchActions &stopwatch, const QList<QAction *> &options)
{
    if (!menu)
        return;
    menu->clear();
    menu->addActions(lapMenuCommands(stopwatch));
    if (!options.isEmpty()) {
        menu->addSeparator();
        menu->addActions(options);
    }
}

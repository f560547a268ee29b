#pragma once

#include <QList>

class QAction;
class QMenu;
class StopwatchActions;

// The lap list's context menu (pmMain), built in one place: first the commands on the selected
// lap, then, after a line, the list's options.

// The commands on the selected lap of a stopwatch, in the menu's order. A new command on a lap
// (editing its note) is one more entry here.
QList<QAction *> lapMenuCommands(const StopwatchActions &stopwatch);

// Fills menu anew with the commands of stopwatch and the options' items.
void fillLapMenu(QMenu *menu, const StopwatchActions &stopwatch, const QList<QAction *> &options);

#pragma once

class AppIni;
class QAction;
class QWidget;

// The main window's own options in the store: its placement ("TMainForm"), the laps pane height
// ("LapsHeight") and whether the floating window shows ("ShowFloatingWindow"). Nothing is done
// without a store.

// Restores the placement and reads the other two into lapsHeight and the floating item's tick.
void readWindowOptions(const AppIni *store, QWidget *window, int *lapsHeight, QAction *floatingItem);
// Writes all three in one batch; failures are not reported: they are written again at the next change.
void writeWindowOptions(AppIni *store, QWidget *window, int lapsHeight, bool floatingShown);

#pragma once

// A Data.ini of several stopwatches for the benchmarks, written through the set as the program
// writes it.

#include "settings/AppIniClass.h"
#include "stopwatch/StopwatchSession.h"
#include "stopwatch/StopwatchSet.h"

#include <QString>

// stopwatches stopwatches of laps laps each at path; every second one is left stopped.
inline void makeStopwatchSetFile(const QString &path, int stopwatches, int laps)
{
    AppIni store;
    store.setDecimalSeparator(u'.');
    store.setIniFileName(path);
    StopwatchSet set;
    set.setStore(&store);
    set.setOwnsState(true);
    for (int i = 1; i < stopwatches; ++i)
        set.add();
    for (int i = 0; i < set.count(); ++i) {
        StopwatchSession *s = set.session(i);
        s->start();
        for (int lap = 0; lap < laps; ++lap)
            s->lap();
        if (i % 2)
            s->stop();
    }
    set.saveState(false);
    set.waitForSaves();
    set.setOwnsState(false);
}

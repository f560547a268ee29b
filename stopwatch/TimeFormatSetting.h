#pragma once

#include "stopwatch/TimeText.h"

class AppIni;

// The display's time format as kept in the store: "TimeFormat" among the options, as the word
// timeFormatName gives ("hundredths", "tenths", "seconds", "milliseconds").

// The stored format; hundredths when none is stored or the value is no format's word.
TimeFormat readTimeFormatSetting(const AppIni &store);
// Writes the format; false when the file could not be written.
bool writeTimeFormatSetting(AppIni &store, TimeFormat format);

/*
 * Stores the display's time format as a word; blanks around a stored word are ignored, and a
 * failed lookup falls back to hundredths.
 */
#include "stopwatch/TimeFormatSetting.h"

#include "settings/AppIniClass.h"

using namespace Qt::StringLiterals;

TimeFormat readTimeFormatSetting(const AppIni &store)
{
    TimeFormat format = TimeFormat::Hundredths;
    if (!timeFormatFromName(store.readString(u"TimeFormat"_s, QString()).trimmed(), &format))
        return TimeFormat::Hundredths;
    return format;
}

bool writeTimeFormatSetting(AppIni &store, TimeFormat format)
{
    return store.writeString(u"TimeFormat"_s, timeFormatName(format));
}

#pragma once

#include "common/DateTime.h"

#include <QChar>
#include <QLocale>
#include <QString>

// The time separator of a locale's time format (":" in most locales), one character.
QChar localeTimeSeparator(const QLocale &locale);

// The separator the time text uses; taken from the user's locale at start-up.
QChar timeSeparator();
void setTimeSeparator(QChar separator);

// Whole milliseconds of a duration, rounded to nearest; days and sign dropped (0 .. 86399999).
qint64 timeOfDayMSecs(DateTime duration);

// The seconds field (0 to 59) of a duration, as the time text shows it.
int secondsField(DateTime duration);

// A duration as "hh:nn:ss.zz": whole days and the sign dropped, the third digit of the
// milliseconds cut, not rounded. Only the separators between the two-digit groups follow the locale.
QString formatTimeText(DateTime duration, QChar separator);
QString formatTimeText(DateTime duration);

// How the display shows a time: to the hundredth ("hh:nn:ss.zz", the default and the only format
// of the results text and the report), the tenth ("hh:nn:ss.z"), the whole second ("hh:nn:ss") or
// the millisecond ("hh:nn:ss.zzz"). Every format cuts the digits it does not show, never rounds, so
// no format runs ahead of the time, and all of them roll their digits together.
enum class TimeFormat { Hundredths, Tenths, Seconds, Milliseconds };

// A duration given in whole milliseconds in a format; whole days and the sign dropped.
QString formatTimeTextMSecs(qint64 msecs, TimeFormat format, QChar separator);
// A duration in a format: its milliseconds rounded to nearest (timeOfDayMSecs), then cut.
// formatTimeText(d, TimeFormat::Hundredths, s) is formatTimeText(d, s).
QString formatTimeText(DateTime duration, TimeFormat format, QChar separator);
QString formatTimeText(DateTime duration, TimeFormat format);

// A signed difference of two durations in the shortest form that holds it: "+0.42", "-1:02.15",
// "+1:02:03.45" (the digits after the point as the format shows them, none for whole seconds),
// "+0.00" for none. The magnitude is cut like every time text; whole days are kept as hours.
QString formatDifferenceText(qint64 msecs, TimeFormat format, QChar separator);

// The shown unit of a format in milliseconds: 10, 100, 1000 or 1.
int timeFormatUnitMSecs(TimeFormat format);

// How long the refresh may wait after a clock reading that showed a time of shownMSecs in format,
// in milliseconds. Hundredths take plainPauseMSecs, the pause the display asks for by the size of
// its digits (10, 40 or 60 ms; 100 for a stopwatch shown only in its row), as they always did.
// Tenths and whole seconds wait until the shown digit next changes and 1 ms more, so the next
// reading (whole milliseconds, like the one before) already shows the new digit: the digit
// changes on time, with one wake-up per change (2 to 101 ms for tenths, 2 to 1001 ms for whole
// seconds). Milliseconds, whose last digit changes faster than any screen shows, take
// framePauseMSecs, one frame of the screen (at least 1 ms).
int refreshPauseMSecs(TimeFormat format, qint64 shownMSecs, int plainPauseMSecs = 10, int framePauseMSecs = 4);

// The names of the formats as stored and given on the command line: "hundredths", "tenths",
// "seconds", "milliseconds". timeFormatFromName gives false for any other name (case ignored).
QString timeFormatName(TimeFormat format);
bool timeFormatFromName(QStringView name, TimeFormat *format);

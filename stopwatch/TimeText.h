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

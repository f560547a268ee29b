#pragma once

#include "common/DateTime.h"

#include <QString>

// The text before the first occurrence of separator (case-sensitive); the whole text when it
// does not occur; empty for an empty text.
QString textBefore(const QString &text, const QString &separator);

// The text after the first occurrence of separator; empty when it does not occur or the text is empty.
QString textAfter(const QString &text, const QString &separator);

// "hh?nn?ss?zzz" to a time of day in days: hours from characters 1-2, minutes 4-5, seconds 7-8,
// milliseconds 10-12 (0 when they are no number). 0 when a field is no number or out of range.
DateTime parseTimeText(const QString &text);

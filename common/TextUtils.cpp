/*
 * Cuts text at a separator and turns fixed-position time text into a fraction of a day.
 * parseTimeText picks its fields by character position and hands each to toInteger, so the
 * characters between the fields are not looked at. Nothing here keeps state between calls.
 */
#include "common/TextUtils.h"

namespace {

// A decimal integer made of the whole of text, as a plain integer conversion reads it:
// an optional sign, then digits. False when text is empty or anything else.
bool toInteger(QStringView text, int &value)
{
    if (text.isEmpty())
        return false;
    qsizetype i = 0;
    bool negative = false;
    if (text[0] == u'+' || text[0] == u'-') {
        negative = text[0] == u'-';
        i = 1;
    }
    if (i >= text.size())
        return false;
    qint64 result = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9')
            return false;
        result = result * 10 + (c.unicode() - u'0');
        // Tested after each digit, so a long run of digits is refused before result can overflow;
        // the accepted range is -2147483647 to 2147483647.
        if (result > 0x7fffffff)
            return false;
    }
    value = int(negative ? -result : result);
    return true;
}

} // namespace

QString textBefore(const QString &text, const QString &separator)
{
    if (text.isEmpty())
        return QString();
    const qsizetype at = text.indexOf(separator);
    return at < 0 ? text : text.left(at);
}

QString textAfter(const QString &text, const QString &separator)
{
    if (text.isEmpty())
        return QString();
    const qsizetype at = text.indexOf(separator);
    return at < 0 ? QString() : text.mid(at + separator.size());
}

DateTime parseTimeText(const QString &text)
{
    const QStringView view(text);
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int msecs = 0;
    // mid() past the end gives an empty view, which toInteger refuses, so text that ends before
    // the seconds yields 0.
    if (!toInteger(view.mid(0, 2), hours) || !toInteger(view.mid(3, 2), minutes)
        || !toInteger(view.mid(6, 2), seconds))
        return 0;
    if (!toInteger(view.mid(9, 3), msecs))
        msecs = 0;
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59
        || msecs < 0 || msecs > 999)
        return 0;
    // "01:02:03.450" gives ((1 * 60 + 2) * 60 + 3) * 1000 + 450 = 3723450 ms.
    const qint64 total = ((qint64(hours) * 60 + minutes) * 60 + seconds) * 1000 + msecs;
    return double(total) / MSecsPerDay;
}

/*
 * Keeps the checked menu item, the format of the stopwatch set and the stored option in step. An
 * item's position in the list is the number of its format. restore() carries the stored value to
 * menu and set; chosen() carries a click to set and store.
 */
#include "ui/main/TimeFormatOption.h"

#include "stopwatch/StopwatchSet.h"
#include "stopwatch/TimeFormatSetting.h"

#include <QAction>

TimeFormatOption::TimeFormatOption(const QList<QAction *> &items, StopwatchSet *set, AppIni *store,
                                   std::function<void(bool)> reportWrite, QObject *parent)
    : QObject(parent)
    , m_items(items)
    , m_set(set)
    , m_store(store)
    , m_reportWrite(std::move(reportWrite))
{
    apply(m_set->timeFormat());
}

TimeFormat TimeFormatOption::format() const
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i) && m_items.at(i)->isChecked())
            return TimeFormat(i);
    }
    return TimeFormat::Hundredths;
}

void TimeFormatOption::apply(TimeFormat format)
{
    // value() gives null for a position outside the list; the ticks then stay, but the set still
    // takes the format.
    if (QAction *item = m_items.value(qsizetype(format)))
        item->setChecked(true);
    m_set->setTimeFormat(format);
}

void TimeFormatOption::restore()
{
    apply(m_store ? readTimeFormatSetting(*m_store) : TimeFormat::Hundredths);
}

void TimeFormatOption::chosen()
{
    const TimeFormat chosenFormat = format();
    // A click on the item already in effect ends here, without a write.
    if (chosenFormat == m_set->timeFormat())
        return;
    m_set->setTimeFormat(chosenFormat);
    if (m_store && m_reportWrite)
        m_reportWrite(writeTimeFormatSetting(*m_store, chosenFormat));
}

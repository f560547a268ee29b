#pragma once

#include "stopwatch/TimeText.h"

#include <QList>
#include <QObject>

#include <functional>

class AppIni;
class QAction;
class StopwatchSet;

// Options > Time Format: the four items (hundredths, tenths, whole seconds, milliseconds, one of
// them checked), the format of every stopwatch of the set, and the option "TimeFormat" in the store.
class TimeFormatOption : public QObject
{
    Q_OBJECT

public:
    // items: the items of the formats in the order of TimeFormat; reportWrite is told whether a
    // write of the option reached the file.
    TimeFormatOption(const QList<QAction *> &items, StopwatchSet *set, AppIni *store,
                     std::function<void(bool)> reportWrite, QObject *parent);

    // Takes the stored format (hundredths without a store or with a value that is none).
    void restore();
    // An item was clicked (it is checked now): every stopwatch shows the format, which is stored.
    void chosen();
    TimeFormat format() const;

private:
    void apply(TimeFormat format);

    QList<QAction *> m_items;
    StopwatchSet *m_set;
    AppIni *m_store;
    std::function<void(bool)> m_reportWrite;
};

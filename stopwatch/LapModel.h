#pragma once

#include "common/DateTime.h"
#include "stopwatch/TimeText.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>

class StopwatchSession;

// The laps of one stopwatch as a table, newest lap in row 0. The model keeps no copy of the laps:
// it reads the split list it is given and keeps only its row count, which it brings up to date
// when the owner of the list says it changed (a session is followed through its signals). Each
// cell shows the text a lap row shows; MSecsRole gives the exact milliseconds of a time, and
// Qt::AccessibleTextRole the row as it is read out ("Lap 3, 00:00:04.10, 00:00:15.52").
class LapModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // The columns, left to right.
    enum Column : int {
        LapColumn,        // "Lap 3"
        LapTimeColumn,    // the lap's own time
        TotalColumn,      // the total at the lap
        DifferenceColumn, // the lap time less the previous lap's ("+0.42"); empty for the first lap
        NoteColumn,       // the lap's note
        ColumnCount
    };
    enum Role : int {
        // The time of a cell in whole milliseconds (qint64), rounded to nearest; the lap's
        // number in the Lap column.
        MSecsRole = Qt::UserRole + 1,
        // The lap's number, 1 for the first lap taken, in every column.
        LapNumberRole,
    };

    // Follows a session's laps through its signals (the session must outlive the model or be
    // destroyed with it).
    explicit LapModel(const StopwatchSession *session, QObject *parent = nullptr);
    // Reads a split list its owner changes; the owner tells the model through lapAdded,
    // lapDeleted and lapsReset. A null list has no rows.
    explicit LapModel(const QList<DateTime> *laps, QObject *parent = nullptr);

    // The label's prefix, "Lap " in English.
    void setLapPrefix(const QString &prefix);
    QString lapPrefix() const { return m_lapPrefix; }
    // How the time columns show their times (hundredths unless set; a model of a session follows
    // the session's format). MSecsRole stays exact in every format.
    void setTimeFormat(TimeFormat format);
    TimeFormat timeFormat() const { return m_timeFormat; }
    // The column titles (English until the language gives others).
    void setColumnTitle(Column column, const QString &title);

    // The lap a row shows (index into the split list, oldest first), -1 when the row has none.
    int lapIndexOfRow(int row) const;
    // The row a lap is shown in, -1 when there is none.
    int rowOfLap(qsizetype lapIndex) const;
    const QList<DateTime> *laps() const { return m_laps; }

    // The texts of one row: label, lap time and total; empty when the row has no lap.
    QString cellText(int row, int column) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // What changed in the split list, after the change: one lap at its end, the lap at index
    // gone, or the list replaced. A change that does not fit the rows known makes a reset.
    void lapAdded();
    void lapDeleted(qsizetype index);
    void lapsReset();

private:
    int listSize() const;
    DateTime lapTimeOf(int lapIndex) const;

    const QList<DateTime> *m_laps = nullptr;
    int m_rows = 0;
    QString m_lapPrefix = QStringLiteral("Lap ");
    TimeFormat m_timeFormat = TimeFormat::Hundredths;
    QString m_titles[ColumnCount] = {QStringLiteral("Lap"), QStringLiteral("Lap time"), QStringLiteral("Total"),
                                      QStringLiteral("Difference"), QStringLiteral("Note")};
};

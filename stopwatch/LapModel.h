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
// Qt::AccessibleTextRole the row as it is read out ("Lap 3, 00:00:04.10, 00:00:15.52", then the
// note when the lap has one). Over a session the note column can be edited (setData).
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
        // The lap's mark in every column (a LapMark): whether its lap time is the fastest or the
        // slowest of all laps. Marks are given from three laps on, while the laps differ.
        LapMarkRole,
    };
    enum LapMark : int { NoMark = 0, FastestMark = 1, SlowestMark = 2 };

    // Follows a session's laps and notes through its signals (the session must outlive the model
    // or be destroyed with it); its notes are edited through setData on the note column.
    explicit LapModel(StopwatchSession *session, QObject *parent = nullptr);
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
    // The words the spoken row gives a marked lap ("fastest", "slowest" until set).
    void setMarkText(LapMark mark, const QString &text);
    // Which of the difference and the mark the spoken row reads (both until set): those the
    // view shows.
    void setSpokenParts(bool difference, bool mark);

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
    // Qt::EditRole on the note column gives the lap its note (StopwatchSession::setLapNote).
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // What changed in the split list, after the change: one lap at its end, the lap at index
    // gone, or the list replaced. A change that does not fit the rows known makes a reset.
    void lapAdded();
    void lapDeleted(qsizetype index);
    void lapsReset();
    // The note of the lap at lapIndex changed.
    void lapNoteChanged(qsizetype lapIndex);

    // The mark of a lap (index oldest first); NoMark outside the list.
    LapMark markOfLap(qsizetype lapIndex) const;
    // The lap time less the previous lap's in whole milliseconds; 0 for the first lap.
    qint64 differenceMSecs(int lapIndex) const;

private:
    QString noteOf(int lapIndex) const;

    int listSize() const;
    DateTime lapTimeOf(int lapIndex) const;
    qint64 lapMSecs(int lapIndex) const;
    QString spokenRow(int row) const;

    // The fastest and the slowest lap: kept as laps come (a new lap is compared with the two),
    // found anew after a deletion or a reset. The first of equal laps keeps its mark.
    struct Marks
    {
        int fastest = -1;
        int slowest = -1;
    };
    Marks shownMarks() const;
    void findMarks();
    // Takes one lap into the fastest and the slowest found so far.
    void weighLap(int lapIndex);
    // dataChanged for the rows whose mark differs from before (lap indices of now); skipLap has
    // no row to tell (a lap just added).
    void tellMarkChanges(const Marks &before, int skipLap = -1, int skipRowsAbove = 0);
    int m_fastest = -1;
    int m_slowest = -1;
    qint64 m_fastestMSecs = 0;
    qint64 m_slowestMSecs = 0;
    QString m_markTexts[3] = {QString(), QStringLiteral("fastest"), QStringLiteral("slowest")};
    bool m_speakDifference = true;
    bool m_speakMark = true;

    const QList<DateTime> *m_laps = nullptr;
    StopwatchSession *m_session = nullptr; // the notes' owner; null for a plain split list
    int m_rows = 0;
    QString m_lapPrefix = QStringLiteral("Lap ");
    TimeFormat m_timeFormat = TimeFormat::Hundredths;
    QString m_titles[ColumnCount] = {QStringLiteral("Lap"), QStringLiteral("Lap time"), QStringLiteral("Total"),
                                      QStringLiteral("Difference"), QStringLiteral("Note")};
};

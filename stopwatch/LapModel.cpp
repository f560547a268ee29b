/*
 * Shows a list of running totals, oldest first, as table rows with the newest lap on top; lap
 * times, differences and marks are worked out from neighbouring totals. m_rows is the count the
 * views have been told, while the list may already have changed, so rows and laps are mapped
 * through m_rows and checked against the list's size. The owner changes the list first and then
 * calls lapAdded, lapDeleted or lapsReset. These bring m_rows and the marks up to date between the
 * begin and end calls, and the first two then announce the older rows whose contents or marks
 * changed.
 */
#include "stopwatch/LapModel.h"

#include "stopwatch/StopwatchSession.h"
#include "stopwatch/TimeText.h"

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

// The delegated constructor has counted the rows and found the marks before any signal is
// connected. A null session leaves an empty model without notes.
LapModel::LapModel(StopwatchSession *session, QObject *parent)
    : LapModel(session ? &session->laps() : nullptr, parent)
{
    if (!session)
        return;
    m_session = session;
    connect(session, &StopwatchSession::lapNoteChanged, this, &LapModel::lapNoteChanged);
    connect(session, &StopwatchSession::lapAdded, this, &LapModel::lapAdded);
    connect(session, &StopwatchSession::lapDeleted, this, &LapModel::lapDeleted);
    connect(session, &StopwatchSession::lapsReset, this, &LapModel::lapsReset);
    m_timeFormat = session->timeFormat();
    connect(session, &StopwatchSession::timeFormatChanged, this, &LapModel::setTimeFormat);
    // destroyed is emitted from QObject's own destructor, when the session's part of the object is
    // already gone, so only the model's fields are touched here. The list pointer is cleared
    // before findMarks, which then sees an empty list and leaves no marks.
    connect(session, &QObject::destroyed, this, [this] {
        beginResetModel();
        m_laps = nullptr;
        m_session = nullptr;
        m_rows = 0;
        findMarks();
        endResetModel();
    });
}

// listSize() reads m_laps, so m_laps must stay declared before m_rows in the class: members are
// initialised in that order.
LapModel::LapModel(const QList<DateTime> *laps, QObject *parent)
    : QAbstractTableModel(parent)
    , m_laps(laps)
    , m_rows(listSize())
{
    findMarks();
}

// Differs from m_rows between a change to the list and the call that announces it; lapAdded and
// lapDeleted use that gap to check that exactly one lap came or went.
int LapModel::listSize() const
{
    if (!m_laps)
        return 0;
    // More rows than an int holds cannot be shown; the list is far below that in practice.
    return int(std::min<qsizetype>(m_laps->size(), std::numeric_limits<int>::max()));
}

void LapModel::setLapPrefix(const QString &prefix)
{
    if (prefix == m_lapPrefix)
        return;
    m_lapPrefix = prefix;
    if (m_rows > 0)
        // The spoken row holds the label too.
        emit dataChanged(index(0, 0), index(m_rows - 1, ColumnCount - 1), {Qt::DisplayRole, Qt::AccessibleTextRole});
}

void LapModel::setTimeFormat(TimeFormat format)
{
    if (format == m_timeFormat)
        return;
    m_timeFormat = format;
    // Every time text changes, and the spoken row with them.
    if (m_rows > 0)
        emit dataChanged(index(0, 0), index(m_rows - 1, ColumnCount - 1), {Qt::DisplayRole, Qt::AccessibleTextRole});
}

void LapModel::setColumnTitle(Column column, const QString &title)
{
    // ColumnCount is itself a Column value, so the upper bound is needed to stay inside m_titles.
    if (column < 0 || column >= ColumnCount || m_titles[column] == title)
        return;
    m_titles[column] = title;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void LapModel::setMarkText(LapMark mark, const QString &text)
{
    if (mark <= NoMark || mark > SlowestMark || m_markTexts[mark] == text)
        return;
    m_markTexts[mark] = text;
    const Marks marks = shownMarks();
    // At most two rows carry a mark, and only the one with this mark has new words. They occur in
    // the spoken text alone, so no other role is announced.
    for (const int lap : {marks.fastest, marks.slowest}) {
        if (lap >= 0 && markOfLap(lap) == mark)
            emit dataChanged(index(rowOfLap(lap), 0), index(rowOfLap(lap), ColumnCount - 1), {Qt::AccessibleTextRole});
    }
}

void LapModel::setSpokenParts(bool difference, bool mark)
{
    if (difference == m_speakDifference && mark == m_speakMark)
        return;
    m_speakDifference = difference;
    m_speakMark = mark;
    if (m_rows > 0)
        emit dataChanged(index(0, 0), index(m_rows - 1, ColumnCount - 1), {Qt::AccessibleTextRole});
}

int LapModel::lapIndexOfRow(int row) const
{
    if (row < 0 || row >= m_rows)
        return -1;
    // Row 0 is the newest lap: with 5 rows, row 0 gives lap 4 and row 4 gives lap 0.
    const int lapIndex = m_rows - 1 - row;
    // The list can be shorter than m_rows until a deletion has been announced; such a row has no
    // lap rather than a read past the end. Without a list the size is 0, so an index of 0 or more
    // also tells callers that m_laps is not null.
    return lapIndex < listSize() ? lapIndex : -1;
}

int LapModel::rowOfLap(qsizetype lapIndex) const
{
    if (lapIndex < 0 || lapIndex >= m_rows)
        return -1;
    return m_rows - 1 - int(lapIndex);
}

// The entries are totals, so a lap's own time is its total less the one before: totals of 10 s and
// 15.5 s give a second lap of 5.5 s. The index must lie inside the list; it is not checked here.
DateTime LapModel::lapTimeOf(int lapIndex) const
{
    const DateTime total = m_laps->at(lapIndex);
    return lapIndex > 0 ? total - m_laps->at(lapIndex - 1) : total;
}

// Marks and differences both rest on this whole-millisecond value, so laps that come to the same
// number of milliseconds count as equal.
qint64 LapModel::lapMSecs(int lapIndex) const
{
    return timeOfDayMSecs(lapTimeOf(lapIndex));
}

qint64 LapModel::differenceMSecs(int lapIndex) const
{
    // Callers that must tell "no previous lap" from "no difference" test the index themselves,
    // since both give 0 here.
    if (lapIndex <= 0 || lapIndex >= m_rows || lapIndex >= listSize())
        return 0;
    return lapMSecs(lapIndex) - lapMSecs(lapIndex - 1);
}

// m_fastest and m_slowest are set from the first lap on; this only decides whether they are shown.
// weighLap can therefore go on from them when the third lap arrives.
LapModel::Marks LapModel::shownMarks() const
{
    // Two laps have no middle to stand out from; laps that are all alike have no fastest.
    if (m_rows < 3 || m_fastest < 0 || m_slowest < 0 || m_fastestMSecs == m_slowestMSecs)
        return {};
    return {m_fastest, m_slowest};
}

LapModel::LapMark LapModel::markOfLap(qsizetype lapIndex) const
{
    if (lapIndex < 0 || lapIndex >= m_rows)
        return NoMark;
    const Marks marks = shownMarks();
    // lapIndex is not negative here, so it cannot match the -1 that stands for a mark not shown.
    return lapIndex == marks.fastest ? FastestMark : lapIndex == marks.slowest ? SlowestMark : NoMark;
}

void LapModel::findMarks()
{
    // With both indices at -1, weighLap takes the first lap for both marks and ignores the
    // milliseconds left from earlier.
    m_fastest = m_slowest = -1;
    const int laps = std::min(m_rows, listSize());
    for (int i = 0; i < laps; ++i)
        weighLap(i);
}

void LapModel::weighLap(int lapIndex)
{
    // Of equal laps, the one weighed first keeps its mark.
    const qint64 ms = lapMSecs(lapIndex);
    if (m_fastest < 0 || ms < m_fastestMSecs) {
        m_fastest = lapIndex;
        m_fastestMSecs = ms;
    }
    if (m_slowest < 0 || ms > m_slowestMSecs) {
        m_slowest = lapIndex;
        m_slowestMSecs = ms;
    }
}

void LapModel::tellMarkChanges(const Marks &before, int skipLap, int skipRowsAbove)
{
    const Marks now = shownMarks();
    // markOfLap knows only the present marks; the earlier ones need the same test on a set passed
    // in.
    auto markIn = [](const Marks &marks, int lap) {
        return lap == marks.fastest ? FastestMark : lap == marks.slowest ? SlowestMark : NoMark;
    };
    const int laps[] = {before.fastest, before.slowest, now.fastest, now.slowest};
    for (int i = 0; i < 4; ++i) {
        const int lap = laps[i];
        // The find looks for the lap among the entries before i, so each row is told once. With
        // marks 1 and 2 before and 3 and 2 now, the second 2 is skipped, the first is dropped
        // below as unchanged, and laps 1 and 3 are told.
        if (lap < 0 || lap >= m_rows || lap == skipLap || std::find(laps, laps + i, lap) != laps + i)
            continue;
        const int row = rowOfLap(lap);
        if (row < skipRowsAbove || markIn(before, lap) == markIn(now, lap))
            continue;
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1), {LapMarkRole, Qt::AccessibleTextRole});
    }
}

QString LapModel::spokenRow(int row) const
{
    const int lapIndex = lapIndexOfRow(row);
    QString text = cellText(row, LapColumn) + u", "_s + cellText(row, LapTimeColumn) + u", "_s + cellText(row, TotalColumn);
    // The first lap's difference is empty and would leave a bare comma in the spoken text.
    if (m_speakDifference && lapIndex > 0)
        text += u", "_s + cellText(row, DifferenceColumn);
    if (m_speakMark) {
        const LapMark mark = markOfLap(lapIndex);
        if (mark != NoMark && !m_markTexts[mark].isEmpty())
            text += u", "_s + m_markTexts[mark];
    }
    const QString note = noteOf(lapIndex);
    if (!note.isEmpty())
        text += u", "_s + note;
    return text;
}

QString LapModel::cellText(int row, int column) const
{
    const int lapIndex = lapIndexOfRow(row);
    if (lapIndex < 0)
        return QString();
    switch (column) {
    case LapColumn:
        return m_lapPrefix + QString::number(lapIndex + 1);
    case LapTimeColumn:
        return formatTimeText(lapTimeOf(lapIndex), m_timeFormat);
    case TotalColumn:
        return formatTimeText(m_laps->at(lapIndex), m_timeFormat);
    case DifferenceColumn:
        return lapIndex > 0 ? formatDifferenceText(differenceMSecs(lapIndex), m_timeFormat, timeSeparator())
                            : QString();
    case NoteColumn:
        return noteOf(lapIndex);
    default:
        return QString();
    }
}

QString LapModel::noteOf(int lapIndex) const
{
    return m_session ? m_session->lapNote(lapIndex) : QString();
}

int LapModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int LapModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant LapModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    // checkIndex goes by the row count; this second test covers a list that has already become
    // shorter.
    const int lapIndex = lapIndexOfRow(index.row());
    if (lapIndex < 0)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return cellText(index.row(), index.column());
    case Qt::EditRole:
        if (index.column() == NoteColumn)
            return noteOf(lapIndex);
        return QVariant();
    case Qt::AccessibleTextRole:
        return spokenRow(index.row());
    case MSecsRole:
        switch (index.column()) {
        case LapColumn:
            return qint64(lapIndex + 1);
        case LapTimeColumn:
            return timeOfDayMSecs(lapTimeOf(lapIndex));
        case TotalColumn:
            return timeOfDayMSecs(m_laps->at(lapIndex));
        case DifferenceColumn:
            // An empty value keeps the first lap apart from a lap exactly as long as the one
            // before it.
            return lapIndex > 0 ? QVariant(differenceMSecs(lapIndex)) : QVariant();
        default:
            return QVariant();
        }
    case LapNumberRole:
        return lapIndex + 1;
    case LapMarkRole:
        return int(markOfLap(lapIndex));
    default:
        return QVariant();
    }
}

QVariant LapModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return m_titles[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags LapModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // The same condition as in setData: without a session there is nowhere to keep a note.
    if (index.column() == NoteColumn && m_session)
        return flags | Qt::ItemIsEditable;
    return flags;
}

bool LapModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || index.column() != NoteColumn || !m_session
        || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    const int lapIndex = lapIndexOfRow(index.row());
    if (lapIndex < 0)
        return false;
    // The session tells the change back through lapNoteChanged, which the views follow.
    return m_session->setLapNote(lapIndex, value.toString());
}

void LapModel::lapNoteChanged(qsizetype lapIndex)
{
    const int row = rowOfLap(lapIndex);
    if (row < 0)
        return;
    // The spoken row holds the note too.
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1),
                     {Qt::DisplayRole, Qt::EditRole, Qt::AccessibleTextRole});
}

void LapModel::lapAdded()
{
    // The list already holds the new lap. If it grew by more than one, or not at all, a single
    // inserted row would not match it.
    if (listSize() != m_rows + 1) {
        lapsReset();
        return;
    }
    // The new lap is the newest: a row at the top.
    const Marks before = shownMarks();
    // The marks were taken above while m_rows still had the old count, on which shownMarks
    // depends. With the third lap the marks first appear, possibly on older rows.
    beginInsertRows(QModelIndex(), 0, 0);
    m_rows = listSize();
    // Only the new lap can take a mark from another; the laps before keep their times.
    const int newest = m_rows - 1;
    weighLap(newest);
    endInsertRows();
    // The lap time and the difference of no other row change; a row whose mark moved is told.
    tellMarkChanges(before, newest);
}

void LapModel::lapDeleted(qsizetype lapIndex)
{
    if (lapIndex < 0 || lapIndex >= m_rows || listSize() != m_rows - 1) {
        lapsReset();
        return;
    }
    // Must be worked out before m_rows changes, since rows are counted from the newest lap.
    const int row = rowOfLap(lapIndex);
    // The marks as they were, at the indices the laps have after the deletion.
    Marks before = shownMarks();
    // If lap 2 is deleted, a mark on lap 4 moves to index 3, and a mark on lap 2 itself becomes
    // -1. Without this shift tellMarkChanges would compare different laps.
    for (int *lap : {&before.fastest, &before.slowest}) {
        if (*lap == lapIndex)
            *lap = -1;
        else if (*lap > lapIndex)
            --*lap;
    }
    beginRemoveRows(QModelIndex(), row, row);
    m_rows = listSize();
    // The lap after the deleted one has a new lap time: the marks are found anew.
    findMarks();
    endRemoveRows();
    // The lap after the deleted one now counts from the lap before it, and every lap after it has
    // a new number: the rows above the removed one change.
    if (row > 0)
        emit dataChanged(index(0, 0), index(row - 1, ColumnCount - 1));
    // The rows above the removed one were just announced for every role, so only those from there
    // down can still need telling.
    tellMarkChanges(before, -1, row);
}

void LapModel::lapsReset()
{
    // The fallback for any change that is not a single lap added or deleted: it relies on nothing
    // known about the old rows.
    beginResetModel();
    m_rows = listSize();
    findMarks();
    endResetModel();
}

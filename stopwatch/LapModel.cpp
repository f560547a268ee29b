#include "stopwatch/LapModel.h"

#include "stopwatch/StopwatchSession.h"
#include "stopwatch/TimeText.h"

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

LapModel::LapModel(const StopwatchSession *session, QObject *parent)
    : LapModel(session ? &session->laps() : nullptr, parent)
{
    if (!session)
        return;
    connect(session, &StopwatchSession::lapAdded, this, &LapModel::lapAdded);
    connect(session, &StopwatchSession::lapDeleted, this, &LapModel::lapDeleted);
    connect(session, &StopwatchSession::lapsReset, this, &LapModel::lapsReset);
    m_timeFormat = session->timeFormat();
    connect(session, &StopwatchSession::timeFormatChanged, this, &LapModel::setTimeFormat);
    connect(session, &QObject::destroyed, this, [this] {
        beginResetModel();
        m_laps = nullptr;
        m_rows = 0;
        endResetModel();
    });
}

LapModel::LapModel(const QList<DateTime> *laps, QObject *parent)
    : QAbstractTableModel(parent)
    , m_laps(laps)
    , m_rows(listSize())
{
}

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
    if (column < 0 || column >= ColumnCount || m_titles[column] == title)
        return;
    m_titles[column] = title;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

int LapModel::lapIndexOfRow(int row) const
{
    if (row < 0 || row >= m_rows)
        return -1;
    const int lapIndex = m_rows - 1 - row;
    return lapIndex < listSize() ? lapIndex : -1;
}

int LapModel::rowOfLap(qsizetype lapIndex) const
{
    if (lapIndex < 0 || lapIndex >= m_rows)
        return -1;
    return m_rows - 1 - int(lapIndex);
}

DateTime LapModel::lapTimeOf(int lapIndex) const
{
    const DateTime total = m_laps->at(lapIndex);
    return lapIndex > 0 ? total - m_laps->at(lapIndex - 1) : total;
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
    default:
        return QString();
    }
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
    const int lapIndex = lapIndexOfRow(index.row());
    if (lapIndex < 0)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return cellText(index.row(), index.column());
    case Qt::AccessibleTextRole:
        return cellText(index.row(), LapColumn) + u", "_s + cellText(index.row(), LapTimeColumn) + u", "_s
            + cellText(index.row(), TotalColumn);
    case MSecsRole:
        switch (index.column()) {
        case LapColumn:
            return qint64(lapIndex + 1);
        case LapTimeColumn:
            return timeOfDayMSecs(lapTimeOf(lapIndex));
        case TotalColumn:
            return timeOfDayMSecs(m_laps->at(lapIndex));
        default:
            return QVariant();
        }
    case LapNumberRole:
        return lapIndex + 1;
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
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void LapModel::lapAdded()
{
    if (listSize() != m_rows + 1) {
        lapsReset();
        return;
    }
    // The new lap is the newest: a row at the top.
    beginInsertRows(QModelIndex(), 0, 0);
    m_rows = listSize();
    endInsertRows();
    // The lap time of no other row changes; every other row keeps its texts.
}

void LapModel::lapDeleted(qsizetype lapIndex)
{
    if (lapIndex < 0 || lapIndex >= m_rows || listSize() != m_rows - 1) {
        lapsReset();
        return;
    }
    const int row = rowOfLap(lapIndex);
    beginRemoveRows(QModelIndex(), row, row);
    m_rows = listSize();
    endRemoveRows();
    // The lap after the deleted one now counts from the lap before it, and every lap after it has
    // a new number: the rows above the removed one change.
    if (row > 0)
        emit dataChanged(index(0, 0), index(row - 1, ColumnCount - 1));
}

void LapModel::lapsReset()
{
    beginResetModel();
    m_rows = listSize();
    endResetModel();
}

#include "ui/main/LapListView.h"
#include "ui/main/LapNoteEditor.h"

#include "i18n/OrvantaLanguages.h"
#include "stopwatch/LapModel.h"
#include "stopwatch/TimeText.h"
#include "ui/widgets/Accessibility.h"
#include "ui/widgets/OrvantaTheme.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QIdentityProxyModel>
#include <QItemSelectionModel>
#include <QCursor>
#include <QFile>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

int truncToInt(double value)
{
    return static_cast<int>(std::trunc(value));
}

// The lap model as the list shows it: one item per row, the row's Lap column. The delegate draws
// every column of the row from the lap model itself; assistive technology reads one item per row,
// named by the row's spoken text, where a table model would give it a cell per column.
class LapRowsModel : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return sourceModel() && !parent.isValid() && sourceModel()->columnCount() > 0 ? 1 : 0;
    }
};

} // namespace

LapListView::LapListView(QWidget *parent)
    : LapItemView(parent)
    , m_theme(&shadedOrvantaTheme())
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // One row per lap, all of one height, scrolled by whole rows; the list's own code selects,
    // and nothing is edited in place.
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAutoScroll(false);
    setItemDelegate(makeLapRowDelegate(this));
    m_rows = new LapRowsModel(this);
    QListView::setModel(m_rows);
    // A row selected from outside the list's code (a screen reader selects a row) becomes the
    // list's selected row.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &LapListView::takeOutsideSelection);
    viewport()->setMouseTracking(true);
    m_repaintTimer = new QTimer(this);
    m_repaintTimer->setSingleShot(true);
    connect(m_repaintTimer, &QTimer::timeout, this, &LapListView::repaintAllRows);
    viewport()->setBackgroundRole(QPalette::Base);
    verticalScrollBar()->setSingleStep(1);
    updateScrollBar();
    installAccessibleInterfaces();
    attachLapListFocusFrame(this);
}

void LapListView::setTheme(const OrvantaTheme *theme)
{
    m_theme = theme ? theme : &shadedOrvantaTheme();
    viewport()->update();
    emit headerChanged();
}

QString LapListView::fontFace() const
{
    return m_theme->fontFace;
}

void LapListView::setColumns(const LapListColumns &columns)
{
    if (columns == m_columns)
        return;
    m_columns = columns;
    if (m_model)
        m_model->setSpokenParts(columns.difference, columns.marks);
    viewport()->update();
    emit headerChanged();
}

void LapListView::applyLanguage(const LanguageCatalog *languages)
{
    // The titles of the header and the words a screen reader gives the marked laps.
    const int titleTexts[LapModel::ColumnCount] = {282, 283, 284, 285, 286};
    const char16_t *englishTitles[LapModel::ColumnCount] = {u"Lap", u"Lap time", u"Total", u"Difference", u"Note"};
    for (int c = 0; c < LapModel::ColumnCount; ++c)
        m_titles[c] = catalogText(languages, titleTexts[c], QString::fromUtf16(englishTitles[c]));
    m_markTexts[0] = catalogText(languages, 287, u"fastest"_s);
    m_markTexts[1] = catalogText(languages, 288, u"slowest"_s);
    giveModelTexts();
    emit headerChanged();
}

void LapListView::giveModelTexts()
{
    if (!m_model)
        return;
    for (int c = 0; c < LapModel::ColumnCount; ++c)
        m_model->setColumnTitle(LapModel::Column(c), m_titles[c]);
    m_model->setMarkText(LapModel::FastestMark, m_markTexts[0]);
    m_model->setMarkText(LapModel::SlowestMark, m_markTexts[1]);
    m_model->setSpokenParts(m_columns.difference, m_columns.marks);
}

LapListView::~LapListView()
{
    // An editor over the rows watches the list and its viewport: it goes while the list is still
    // whole, before the widgets it watches send their last events.
    qDeleteAll(findChildren<LapNoteEditor *>(Qt::FindDirectChildrenOnly));
    // The list's own model goes with the list's children, after the list itself.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
}

void LapListView::setModel(QAbstractItemModel *itemModel)
{
    LapModel *model = qobject_cast<LapModel *>(itemModel);
    if (model == m_model)
        return;
    LapModel *old = m_model;
    m_model = model;
    if (old)
        disconnect(old, nullptr, this, nullptr);
    // While the model changes, the item view and its selection model move their current and
    // selected rows by their own rules; the list's rule decides once the change is done. These
    // run before the rows' model passes the change on, the ones below after it.
    if (model) {
        for (auto signal : {&QAbstractItemModel::rowsAboutToBeInserted, &QAbstractItemModel::rowsAboutToBeRemoved})
            connect(model, signal, this, [this] { m_followingSelection = true; });
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_followingSelection = true; });
        connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { m_followingSelection = true; });
    }
    m_rows->setSourceModel(model);
    if (m_ownModel && m_ownModel != model) {
        delete m_ownModel;
        m_ownModel = nullptr;
    }
    if (m_model) {
        m_model->setLapPrefix(m_lapPrefix);
        giveModelTexts();
        connect(m_model, &QAbstractItemModel::headerDataChanged, this, &LapListView::headerChanged);
        connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] {
            m_followingSelection = false;
            countChanged();
        });
        connect(m_model, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex &, int first, int last) { onRowsRemoved(first, last); });
        connect(m_model, &QAbstractItemModel::modelReset, this, &LapListView::onModelReset);
        connect(m_model, &QAbstractItemModel::layoutChanged, this, &LapListView::onModelReset);
        connect(m_model, &QAbstractItemModel::dataChanged, this, [this] { viewport()->update(); });
        connect(m_model, &QObject::destroyed, this, [this, model] {
            m_model = nullptr;
            if (m_ownModel == model)
                m_ownModel = nullptr;
            onModelReset();
        });
    }
    onModelReset();
    emit headerChanged();
}

void LapListView::setLaps(const QList<DateTime> *laps)
{
    LapModel *model = new LapModel(laps, this);
    setModel(model);
    m_ownModel = model;
}

const QList<DateTime> *LapListView::laps() const
{
    return m_model ? m_model->laps() : nullptr;
}

int LapListView::count() const
{
    return m_model ? m_model->rowCount() : 0;
}

void LapListView::setLapPrefix(const QString &prefix)
{
    if (prefix == m_lapPrefix)
        return;
    m_lapPrefix = prefix;
    if (m_model)
        m_model->setLapPrefix(prefix);
    viewport()->update();
}

void LapListView::setScale(double s)
{
    m_scale = s;
    setItemHeight(truncToInt(36 * s));
    viewport()->update();
    emit headerChanged();
}

void LapListView::setItemHeight(int height)
{
    height = std::max(1, height);
    if (height == m_itemHeight)
        return;
    m_itemHeight = height;
    if (m_model)
        doItemsLayout();   // the rows' places follow the new height
    updateScrollBar();
    if (m_itemIndex >= 0)
        ensureVisible(m_itemIndex);
    viewport()->update();
}

void LapListView::lapAdded()
{
    if (ownsModel())
        m_ownModel->lapAdded();
}

void LapListView::lapsReset()
{
    if (ownsModel())
        m_ownModel->lapsReset();
}

void LapListView::lapRemoved(int row)
{
    // The row is one of the rows the model still has: the list has lost its lap already.
    if (ownsModel() && row >= 0 && row < count())
        m_ownModel->lapDeleted(count() - 1 - row);
}

void LapListView::onModelReset()
{
    m_followingSelection = false;
    if (count() == 0)
        m_topIndex = 0;
    if (m_itemIndex >= count())
        setItemIndex(-1);
    setTopIndex(m_topIndex);
    countChanged();
}

void LapListView::onRowsRemoved(int first, int last)
{
    m_followingSelection = false;
    int selection = m_itemIndex;
    if (selection > last)
        selection -= last - first + 1;
    else if (selection >= first)
        selection = std::min(first, count() - 1);
    countChanged();
    if (selection != m_itemIndex) {
        m_itemIndex = selection;
        followSelection();
        if (selection >= 0)
            ensureVisible(selection);
        emit selectionChanged(selection);
    }
}

void LapListView::countChanged()
{
    followSelection();
    updateScrollBar();
    // The right-hand line of every row depends on the number of rows.
    repaintAllRows();
}

void LapListView::repaintAllRows()
{
    const qint64 since = m_lastFullRepaint.isValid() ? m_lastFullRepaint.elapsed() : kRepaintSpacingMs;
    if (since < kRepaintSpacingMs) {
        if (!m_repaintTimer->isActive())
            m_repaintTimer->start(int(kRepaintSpacingMs - since));
        return;
    }
    m_repaintTimer->stop();
    m_lastFullRepaint.start();
    viewport()->update();
}

void LapListView::setItemIndex(int row)
{
    if (row < 0 || row >= count())
        row = -1;
    if (row == m_itemIndex) {
        if (row >= 0)
            ensureVisible(row);
        return;
    }
    const int old = m_itemIndex;
    m_itemIndex = row;
    followSelection();
    updateRow(old);
    if (row >= 0)
        ensureVisible(row);
    updateRow(row);
    emit selectionChanged(row);
}

void LapListView::setTopIndex(int row)
{
    if (m_scrollBarDirty)
        updateScrollBar();
    row = std::clamp(row, 0, std::max(0, count() - visibleRowCount()));
    if (row == m_topIndex)
        return;
    if (m_scrollBarDirty) {
        m_topIndex = row;   // still inside beginUpdate: the scroll bar follows at endUpdate
        return;
    }
    verticalScrollBar()->setValue(row);   // scrollContentsBy takes the new value
}

int LapListView::visibleRowCount() const
{
    return std::max(1, viewport()->height() / m_itemHeight);
}

void LapListView::ensureVisible(int row)
{
    if (row < 0 || row >= count())
        return;
    const int visible = visibleRowCount();
    if (row < m_topIndex)
        setTopIndex(row);
    else if (row >= m_topIndex + visible)
        setTopIndex(row - visible + 1);
}

void LapListView::beginUpdate()
{
    if (m_updateLock++ == 0)
        viewport()->setUpdatesEnabled(false);
}

void LapListView::endUpdate()
{
    if (m_updateLock == 0)
        return;
    if (--m_updateLock == 0) {
        updateScrollBar();
        viewport()->setUpdatesEnabled(true);
        viewport()->update();
    }
}

void LapListView::updateScrollBar()
{
    if (m_updateLock > 0) {
        m_scrollBarDirty = true;
        return;
    }
    m_scrollBarDirty = false;
    const int visible = visibleRowCount();
    const int maxTop = std::max(0, count() - visible);
    m_topIndex = std::clamp(m_topIndex, 0, maxTop);
    QScrollBar *bar = verticalScrollBar();
    bar->setPageStep(visible);
    bar->setRange(0, maxTop);
    bar->setValue(m_topIndex);
    // Showing or hiding the bar may have changed the height and run this again; keep its result.
    m_topIndex = bar->value();
}

void LapListView::followSelection()
{
    // The selected row is the selection model's; its current row (where assistive technology
    // puts the focus) only while the list has the keyboard focus.
    QItemSelectionModel *selection = selectionModel();
    if (!selection)
        return;
    const QModelIndex selected = m_model && m_itemIndex >= 0 ? m_rows->index(m_itemIndex, 0) : QModelIndex();
    const QModelIndex current = hasFocus() ? selected : QModelIndex();
    const QModelIndexList now = selection->selectedIndexes();
    const bool selectionRight = selected.isValid() ? now.size() == 1 && now.first() == selected : now.isEmpty();
    if (selectionRight && selection->currentIndex() == current)
        return;
    m_followingSelection = true;
    if (!selected.isValid())
        selection->clear();
    else if (current.isValid())
        selection->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
    else {
        selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        selection->select(selected, QItemSelectionModel::ClearAndSelect);
    }
    m_followingSelection = false;
}

void LapListView::takeOutsideSelection()
{
    if (m_followingSelection || !selectionModel())
        return;
    // Rows the model removes leave the selection model on their own; the list then follows its
    // own rule (onRowsRemoved) and gives the selection model its row again.
    const QModelIndexList rows = selectionModel()->selectedIndexes();
    if (!rows.isEmpty() && rows.first().row() != m_itemIndex)
        setItemIndex(rows.first().row());
}

void LapListView::updateGeometries()
{
    // The scroll bar counts whole rows as the list's own code sets it, not the item view's.
    QAbstractItemView::updateGeometries();
    updateScrollBar();
}

int LapListView::verticalOffset() const
{
    return m_topIndex * m_itemHeight;
}

int LapListView::horizontalOffset() const
{
    return 0;
}

void LapListView::doItemsLayout()
{
    // The rows' places follow from their numbers: only the scroll bar and the picture follow a
    // change. (The list view's own layout would visit every row after every new lap.)
    QAbstractItemView::doItemsLayout();
}

void LapListView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    // The list view's own would clear its layout and lay out every row again.
    QAbstractItemView::rowsInserted(parent, start, end);
}

void LapListView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
}

QRect LapListView::visualRect(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != m_rows || index.column() != 0)
        return QRect();
    return itemRect(index.row());
}

QModelIndex LapListView::indexAt(const QPoint &point) const
{
    const int row = itemAtPos(point);
    return row >= 0 ? m_rows->index(row, 0) : QModelIndex();
}

void LapListView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid() || index.model() != m_rows)
        return;
    const int row = index.row();
    const int visible = visibleRowCount();
    switch (hint) {
    case PositionAtTop:
        setTopIndex(row);
        break;
    case PositionAtBottom:
        setTopIndex(row - visible + 1);
        break;
    case PositionAtCenter:
        setTopIndex(row - visible / 2);
        break;
    case EnsureVisible:
        ensureVisible(row);
        break;
    }
}

QModelIndex LapListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    const int rows = count();
    if (rows == 0)
        return QModelIndex();
    const int from = m_itemIndex;
    const int page = std::max(1, visibleRowCount() - 1);
    int row = from;
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        row = from < 0 ? 0 : from - 1;
        break;
    case MoveDown:
    case MoveNext:
        row = from < 0 ? 0 : from + 1;
        break;
    case MovePageUp:
        row = from < 0 ? 0 : from - page;
        break;
    case MovePageDown:
        row = from < 0 ? 0 : from + page;
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = rows - 1;
        break;
    case MoveLeft:
    case MoveRight:
        break;
    }
    return row < 0 && from < 0 ? QModelIndex() : m_rows->index(std::clamp(row, 0, rows - 1), 0);
}

void LapListView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    QItemSelectionModel *selection = selectionModel();
    if (!selection)
        return;
    // The rows the rectangle (viewport coordinates) touches.
    const QRect area = rect.normalized() & QRect(0, 0, viewport()->width(), viewport()->height());
    const int rows = count();
    if (area.isEmpty() || rows == 0) {
        selection->select(QItemSelection(), command);
        return;
    }
    const int first = int(std::clamp<qint64>(qint64(m_topIndex) + area.top() / m_itemHeight, 0, rows - 1));
    const int last = int(std::clamp<qint64>(qint64(m_topIndex) + area.bottom() / m_itemHeight, 0, rows - 1));
    selection->select(QItemSelection(m_rows->index(first, 0), m_rows->index(last, 0)), command);
}

QRegion LapListView::visualRegionForSelection(const QItemSelection &selection) const
{
    // Only the visible part of each range: a range may hold every row of a long list.
    const int firstVisible = m_topIndex;
    const int lastVisible = std::min(count() - 1, m_topIndex + viewport()->height() / m_itemHeight);
    QRegion region;
    for (const QItemSelectionRange &range : selection) {
        if (!range.isValid() || range.model() != m_rows || range.left() > 0)
            continue;
        const int top = std::max(range.top(), firstVisible);
        const int bottom = std::min(range.bottom(), lastVisible);
        if (top <= bottom)
            region += itemRect(top).united(itemRect(bottom));
    }
    return region;
}

bool LapListView::isIndexHidden(const QModelIndex &) const
{
    return false;
}

void LapItemView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
#if QT_CONFIG(accessibility)
    if (QAccessible::isActive()) {
        const QModelIndex added = selected.indexes().value(0);
        if (added.isValid()) {
            QAccessibleEvent event(this, QAccessible::SelectionAdd);
            event.setChild(added.row());
            QAccessible::updateAccessibility(&event);
        }
        const QModelIndex removed = deselected.indexes().value(0);
        if (removed.isValid()) {
            QAccessibleEvent event(this, QAccessible::SelectionRemove);
            event.setChild(removed.row());
            QAccessible::updateAccessibility(&event);
        }
    }
#endif
    QAbstractItemView::selectionChanged(selected, deselected);
}

void LapItemView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
#if QT_CONFIG(accessibility)
    if (QAccessible::isActive() && current.isValid() && hasFocus()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(current.row());
        QAccessible::updateAccessibility(&event);
    }
#endif
    QAbstractItemView::currentChanged(current, previous);
}

void LapListView::focusInEvent(QFocusEvent *event)
{
    // The focus goes to the selected row, if any: the focus picks no row by itself.
    QAbstractScrollArea::focusInEvent(event);
    followSelection();
}

void LapListView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    followSelection();
}

void LapListView::scrollContentsBy(int, int)
{
    m_topIndex = verticalScrollBar()->value();
    viewport()->update();
}

QRect LapListView::itemRect(int row) const
{
    return QRect(0, (row - m_topIndex) * m_itemHeight, viewport()->width(), m_itemHeight);
}

int LapListView::itemAtPos(const QPoint &pos) const
{
    if (pos.x() < 0 || pos.y() < 0 || pos.x() >= viewport()->width())
        return -1;
    const qint64 row = qint64(m_topIndex) + pos.y() / m_itemHeight;
    return row < count() ? int(row) : -1;
}

int LapListView::lapIndexOfRow(int row) const
{
    return count() - 1 - row;
}

bool LapListView::rowsFillList() const
{
    return qint64(count()) * m_itemHeight >= viewport()->height();
}

void LapListView::updateRow(int row)
{
    if (row < 0 || row >= count())
        return;
    const QRect rect = itemRect(row) & viewport()->rect();
    if (!rect.isEmpty())
        viewport()->update(rect);
}

void LapListView::repaintRow(int row)
{
    if (row < 0 || row >= count())
        return;
    const QRect rect = itemRect(row) & viewport()->rect();
    if (!rect.isEmpty())
        viewport()->repaint(rect);
}

QSize LapListView::sizeHint() const
{
    return QSize(556, 268);
}

#include "ui/main/LapListView.h"

#include "stopwatch/TimeText.h"
#include "ui/main/OrvantaTheme.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QFile>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

int Trunc(double value)
{
    return static_cast<int>(std::trunc(value));
}

const QString DeleteImagePath = u":/icons/img02.svg"_s;
constexpr int TextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;

} // namespace

TLapListView::TLapListView(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setMouseTracking(true);
    // Every pixel is painted by the rows or by the empty area's fill.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setBackgroundRole(QPalette::Base);
    verticalScrollBar()->setSingleStep(1);
    updateScrollBar();
}

TLapListView::~TLapListView() = default;

void TLapListView::setLaps(const QList<TDateTime> *laps)
{
    m_laps = laps;
    viewport()->update();
}

void TLapListView::setLapPrefix(const QString &prefix)
{
    if (prefix == m_lapPrefix)
        return;
    m_lapPrefix = prefix;
    viewport()->update();
}

void TLapListView::setScale(double s)
{
    m_scale = s;
    setItemHeight(Trunc(36 * s));
    viewport()->update();
}

void TLapListView::setItemHeight(int height)
{
    height = std::max(1, height);
    if (height == m_itemHeight)
        return;
    m_itemHeight = height;
    updateScrollBar();
    if (m_itemIndex >= 0)
        ensureVisible(m_itemIndex);
    viewport()->update();
}

void TLapListView::addItem()
{
    ++m_count;
    countChanged();
}

void TLapListView::setCount(int count)
{
    count = std::max(0, count);
    if (count == m_count)
        return;
    m_count = count;
    if (m_itemIndex >= m_count)
        setItemIndex(-1);
    countChanged();
}

void TLapListView::clear()
{
    m_count = 0;
    m_topIndex = 0;
    setItemIndex(-1);
    countChanged();
}

void TLapListView::deleteItem(int row)
{
    if (row < 0 || row >= m_count)
        return;
    --m_count;
    int selection = m_itemIndex;
    if (selection > row)
        --selection;
    else if (selection == row)
        selection = std::min(selection, m_count - 1);
    countChanged();
    if (selection != m_itemIndex) {
        m_itemIndex = selection;
        if (selection >= 0)
            ensureVisible(selection);
        emit selectionChanged(selection);
    }
}

void TLapListView::countChanged()
{
    updateScrollBar();
    // The right-hand line of every row depends on the number of rows.
    viewport()->update();
}

void TLapListView::setItemIndex(int row)
{
    if (row < 0 || row >= m_count)
        row = -1;
    if (row == m_itemIndex) {
        if (row >= 0)
            ensureVisible(row);
        return;
    }
    const int old = m_itemIndex;
    m_itemIndex = row;
    updateRow(old);
    if (row >= 0)
        ensureVisible(row);
    updateRow(row);
    emit selectionChanged(row);
}

void TLapListView::setTopIndex(int row)
{
    if (m_scrollBarDirty)
        updateScrollBar();
    row = std::clamp(row, 0, std::max(0, m_count - visibleRowCount()));
    if (row == m_topIndex)
        return;
    if (m_scrollBarDirty) {
        m_topIndex = row;   // still inside beginUpdate: the scroll bar follows at endUpdate
        return;
    }
    verticalScrollBar()->setValue(row);   // scrollContentsBy takes the new value
}

int TLapListView::visibleRowCount() const
{
    return std::max(1, viewport()->height() / m_itemHeight);
}

void TLapListView::ensureVisible(int row)
{
    if (row < 0 || row >= m_count)
        return;
    const int visible = visibleRowCount();
    if (row < m_topIndex)
        setTopIndex(row);
    else if (row >= m_topIndex + visible)
        setTopIndex(row - visible + 1);
}

void TLapListView::beginUpdate()
{
    if (m_updateLock++ == 0)
        viewport()->setUpdatesEnabled(false);
}

void TLapListView::endUpdate()
{
    if (m_updateLock == 0)
        return;
    if (--m_updateLock == 0) {
        updateScrollBar();
        viewport()->setUpdatesEnabled(true);
        viewport()->update();
    }
}

void TLapListView::updateScrollBar()
{
    if (m_updateLock > 0) {
        m_scrollBarDirty = true;
        return;
    }
    m_scrollBarDirty = false;
    const int visible = visibleRowCount();
    const int maxTop = std::max(0, m_count - visible);
    m_topIndex = std::clamp(m_topIndex, 0, maxTop);
    QScrollBar *bar = verticalScrollBar();
    bar->setPageStep(visible);
    bar->setRange(0, maxTop);
    bar->setValue(m_topIndex);
    // Showing or hiding the bar may have changed the height and run this again; keep its result.
    m_topIndex = bar->value();
}

void TLapListView::scrollContentsBy(int, int)
{
    m_topIndex = verticalScrollBar()->value();
    viewport()->update();
}

QRect TLapListView::itemRect(int row) const
{
    return QRect(0, (row - m_topIndex) * m_itemHeight, viewport()->width(), m_itemHeight);
}

int TLapListView::itemAtPos(const QPoint &pos) const
{
    if (pos.x() < 0 || pos.y() < 0 || pos.x() >= viewport()->width())
        return -1;
    const qint64 row = qint64(m_topIndex) + pos.y() / m_itemHeight;
    return row < m_count ? int(row) : -1;
}

int TLapListView::LapIndexOfRow(int row) const
{
    const int laps = m_laps ? int(m_laps->size()) : 0;
    return laps - 1 - row;
}

bool TLapListView::rowsFillList() const
{
    return qint64(m_count) * m_itemHeight >= viewport()->height();
}

void TLapListView::updateRow(int row)
{
    if (row < 0 || row >= m_count)
        return;
    const QRect rect = itemRect(row) & viewport()->rect();
    if (!rect.isEmpty())
        viewport()->update(rect);
}

void TLapListView::RepaintRow(int row)
{
    if (row < 0 || row >= m_count)
        return;
    const QRect rect = itemRect(row) & viewport()->rect();
    if (!rect.isEmpty())
        viewport()->repaint(rect);
}

QRect TLapListView::DeleteButtonRect(const QRect &rowRect, QSize imageSize)
{
    // Edges as left, top, right, bottom with right and bottom outside.
    const int rowRight = rowRect.left() + rowRect.width();
    const int rowBottom = rowRect.top() + rowRect.height();
    const int right = rowRight - 4;
    const int left = right - imageSize.width() - 4;
    const int top = (rowRect.top() + rowBottom - imageSize.height()) / 2 - 2;
    const int bottom = top + imageSize.height() + 4;
    return QRect(left, top, right - left, bottom - top);
}

QPoint TLapListView::globalCursorPos() const
{
    return QCursor::pos();
}

bool TLapListView::DeleteButtonHit(const QRect &rowRect) const
{
    return DeleteButtonRect(rowRect).contains(viewport()->mapFromGlobal(globalCursorPos()));
}

TLapRowTexts TLapListView::LapRowTexts(const QList<TDateTime> &laps, int lapIndex, const QString &prefix)
{
    if (lapIndex < 0 || lapIndex >= laps.size())
        return {};
    const TDateTime total = laps.at(lapIndex);
    const TDateTime lap = lapIndex > 0 ? total - laps.at(lapIndex - 1) : total;
    return {prefix + QString::number(lapIndex + 1), FormatTimeText(lap), FormatTimeText(total)};
}

TLapRowTexts TLapListView::RowTexts(int row) const
{
    if (!m_laps || row < 0)
        return {};
    return LapRowTexts(*m_laps, LapIndexOfRow(row), m_lapPrefix);
}

std::array<QRect, 3> TLapListView::TextRects(const QSize &rowSize, double scale)
{
    const int right = rowSize.width() - 6;
    const int top = 3;
    const int bottom = rowSize.height() - 3;
    auto column = [&](int left) { return QRect(left, top, right - left, bottom - top); };
    return {column(14), column(Trunc(90 * scale)), column(Trunc(240 * scale))};
}

const QPixmap &TLapListView::deleteImage(qreal devicePixelRatio)
{
    if (m_deleteImageRatio != devicePixelRatio) {
        m_deleteImageRatio = devicePixelRatio;
        m_deleteImage = QPixmap();
        if (QFile::exists(DeleteImagePath))
            m_deleteImage = QIcon(DeleteImagePath).pixmap(QSize(16, 16), devicePixelRatio);
    }
    return m_deleteImage;
}

void TLapListView::drawRowTexts(QPainter &painter, int lapIndex, const QSize &rowSize)
{
    const TLapRowTexts texts = LapRowTexts(*m_laps, lapIndex, m_lapPrefix);
    if (m_fontFace != OrvantaTheme.fontFace) {
        m_fontFace = OrvantaTheme.fontFace;
        m_labelFont = QFont(m_fontFace, 10, QFont::Bold);
        m_timeFont = QFont(m_fontFace, 14, QFont::Bold);
    }
    const std::array<QRect, 3> rects = TextRects(rowSize, m_scale);
    const QPalette &pal = palette();
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setFont(m_labelFont);
    // The grey text colour; Fusion's disabled text is too pale to read on the rows.
    painter.setPen(pal.color(QPalette::Active, QPalette::PlaceholderText));
    DrawTextInRect(painter, rects[0], texts.label, TextFlags);
    painter.setFont(m_timeFont);
    painter.setPen(pal.color(QPalette::Active, QPalette::Text));
    DrawTextInRect(painter, rects[1], texts.lapTime, TextFlags);
    DrawTextInRect(painter, rects[2], texts.total, TextFlags);
}

void TLapListView::lbAlarmViewDrawItem(QPainter &painter, int row, const QRect &rowRect, bool selected)
{
    const int w = rowRect.width();
    const int h = rowRect.height();
    if (w <= 0 || h <= 0)
        return;
    try {
        // The row buffer, in device pixels of the target.
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const QSize pixels(int(std::ceil(w * ratio)), int(std::ceil(h * ratio)));
        if (m_rowBuffer.size() != pixels)
            m_rowBuffer = QImage(pixels, QImage::Format_RGB32);
        m_rowBuffer.setDevicePixelRatio(ratio);

        QPainter buffer(&m_rowBuffer);
        buffer.fillRect(QRect(0, 0, w, h), selected ? QColor(0xEB, 0xF4, 0xFD) : QColor(0xFF, 0xFF, 0xFF));

        const TOrvantaThemeState &state = selected ? OrvantaTheme.selected
            : row == m_hotRow                      ? OrvantaTheme.hot
                                                   : OrvantaTheme.normal;
        // Bottom line, and the right line when the rows fill the list.
        buffer.fillRect(QRect(0, h - 1, w, 1), state.line);
        int f = 0;
        if (rowsFillList()) {
            buffer.fillRect(QRect(w - 1, 0, 1, h), state.line);
            f = 1;
        }
        FillGradientBox(buffer, 1, 1, w - 1 - f, h - 2, state.gradientTop, state.gradientBottom);

        const int lapIndex = LapIndexOfRow(row);
        if (lapIndex >= 0) {
            try {
                drawRowTexts(buffer, lapIndex, QSize(w, h));
            } catch (...) {
                // The row is finished without its texts.
            }
        }

        if (row == m_hotRow) {
            const QRect button = DeleteButtonRect(rowRect).translated(-rowRect.topLeft());
            if (DeleteButtonHit(rowRect)) {
                buffer.fillRect(button, OrvantaTheme.normal.gradientTop);
                buffer.setPen(QPen(OrvantaTheme.hot.line, 1));
                buffer.setBrush(Qt::NoBrush);
                buffer.drawRect(button.adjusted(0, 0, -1, -1));
            }
            const QPixmap &image = deleteImage(ratio);
            if (!image.isNull())
                buffer.drawPixmap(QRect(button.topLeft() + QPoint(2, 2), QSize(16, 16)), image);
        }
        buffer.end();

        painter.drawImage(rowRect.topLeft(), m_rowBuffer);
    } catch (...) {
        // A row that fails to draw is left as it was.
    }
}

void TLapListView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QRegion &region = event->region();
    const int height = viewport()->height();
    const int lastVisible = std::min(m_count - 1, m_topIndex + (height + m_itemHeight - 1) / m_itemHeight - 1);
    for (int row = m_topIndex; row <= lastVisible; ++row) {
        const QRect rect = itemRect(row);
        if (region.intersects(rect))
            lbAlarmViewDrawItem(painter, row, rect, row == m_itemIndex);
    }
    // The empty area below the last row.
    const int rowsBottom = (std::max(lastVisible, m_topIndex - 1) - m_topIndex + 1) * m_itemHeight;
    if (rowsBottom < height) {
        const QRect empty(0, rowsBottom, viewport()->width(), height - rowsBottom);
        if (region.intersects(empty))
            painter.fillRect(empty, palette().color(QPalette::Base));
    }
}

void TLapListView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBar();
    viewport()->update();
}

bool TLapListView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Leave)
        lbAlarmViewMouseLeave();
    return QAbstractScrollArea::viewportEvent(event);
}

void TLapListView::lbAlarmViewMouseMove(const QPoint &pos)
{
    const int row = itemAtPos(pos);
    if (m_hotRow == -1 || m_hotRow != row) {
        const int old = m_hotRow;
        m_hotRow = row;
        if (old != -1)
            RepaintRow(old);
        RepaintRow(row);
    } else {
        // Still over the same row: the delete button's outline follows the pointer.
        RepaintRow(m_hotRow);
    }
}

void TLapListView::lbAlarmViewMouseLeave()
{
    const int old = m_hotRow;
    m_hotRow = -1;
    if (old != -1)
        RepaintRow(old);
}

bool TLapListView::lbAlarmViewMouseDown()
{
    if (m_hotRow < 0 || m_hotRow > m_count - 1 || !DeleteButtonHit(itemRect(m_hotRow)))
        return false;
    setItemIndex(m_hotRow);
    emit deleteRequested();
    return true;
}

void TLapListView::lbAlarmViewDblClick()
{
    if (m_hotRow >= 0 && m_hotRow <= m_count - 1 && DeleteButtonHit(itemRect(m_hotRow)))
        return;
    // Edit acts on the selected row only.
    if (m_itemIndex >= 0)
        emit editRequested();
}

void TLapListView::mousePressEvent(QMouseEvent *event)
{
    m_dragSelecting = false;
    if (event->button() == Qt::LeftButton) {
        const int row = itemAtPos(event->position().toPoint());
        if (row >= 0)
            setItemIndex(row);
    }
    const bool deleted = lbAlarmViewMouseDown();
    m_dragSelecting = event->button() == Qt::LeftButton && !deleted;
    event->accept();
}

void TLapListView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (m_dragSelecting && (event->buttons() & Qt::LeftButton)) {
        const int row = itemAtPos(pos);
        if (row >= 0)
            setItemIndex(row);
    }
    lbAlarmViewMouseMove(pos);
    event->accept();
}

void TLapListView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragSelecting = false;
    event->accept();
}

void TLapListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A quick second click on the delete button would delete the lap that has just moved into
    // its place; a double-click there deletes one lap only. Elsewhere the second press selects
    // as a press does, then the double-click runs.
    if (m_hotRow >= 0 && m_hotRow < m_count && DeleteButtonHit(itemRect(m_hotRow))) {
        event->accept();
        return;
    }
    mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        lbAlarmViewDblClick();
}

bool TLapListView::lbAlarmViewKeyDown(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_itemIndex >= 0)
            emit editRequested();
        return true;
    case Qt::Key_Delete:
        if (m_itemIndex >= 0)
            emit deleteRequested();
        return true;
    default:
        return false;
    }
}

void TLapListView::moveSelection(int row)
{
    if (m_count == 0)
        return;
    setItemIndex(std::clamp(row, 0, m_count - 1));
}

void TLapListView::keyPressEvent(QKeyEvent *event)
{
    if (lbAlarmViewKeyDown(event->key())) {
        event->accept();
        return;
    }
    const int page = std::max(1, visibleRowCount() - 1);
    const int sel = m_itemIndex;
    switch (event->key()) {
    case Qt::Key_Up:
        moveSelection(sel < 0 ? 0 : sel - 1);
        break;
    case Qt::Key_Down:
        moveSelection(sel < 0 ? 0 : sel + 1);
        break;
    case Qt::Key_PageUp:
        moveSelection(sel < 0 ? 0 : sel - page);
        break;
    case Qt::Key_PageDown:
        moveSelection(sel < 0 ? 0 : sel + page);
        break;
    case Qt::Key_Home:
        moveSelection(0);
        break;
    case Qt::Key_End:
        moveSelection(m_count - 1);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TLapListView::lbAlarmViewContextPopup(const QPoint &pos, bool fromMouse, const QPoint &globalPos)
{
    if (fromMouse) {
        const int row = itemAtPos(pos);
        if (row >= 0 && row <= m_count - 1)
            setItemIndex(row);
    }
    emit contextMenuRequestedAt(globalPos);
}

void TLapListView::contextMenuEvent(QContextMenuEvent *event)
{
    lbAlarmViewContextPopup(event->pos(), event->reason() == QContextMenuEvent::Mouse, event->globalPos());
    event->accept();
}

QSize TLapListView::sizeHint() const
{
    return QSize(556, 268);
}

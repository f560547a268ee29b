// Drawing of the lap rows: the row buffer, fills, lines, texts and the delete button.

#include "ui/main/LapListView.h"

#include "stopwatch/LapModel.h"
#include "stopwatch/TimeText.h"
#include "ui/widgets/OrvantaTheme.h"
#include "ui/widgets/SvgIcon.h"

#include <QAbstractItemDelegate>
#include <QAbstractProxyModel>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFile>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionViewItem>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

int truncToInt(double value)
{
    return static_cast<int>(std::trunc(value));
}

const QString DeleteImagePath = u":/icons/img02.svg"_s;
constexpr int TextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;

// Paints a row of the list from all the columns of its row, through the list's row drawing: the
// list knows the hot row, the selected row, the scale and whether the rows fill it.
class LapRowDelegate : public QAbstractItemDelegate
{
public:
    explicit LapRowDelegate(LapListView *list)
        : QAbstractItemDelegate(list)
        , m_list(list)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const int row = index.row();
        m_list->drawRow(*painter, row, m_list->itemRect(row), row == m_list->itemIndex());
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // As wide as the list makes it; as high as its rows.
        return QSize(0, m_list->itemHeight());
    }

private:
    LapListView *m_list;
};

} // namespace

QAbstractItemDelegate *LapListView::makeLapRowDelegate(LapListView *list)
{
    return new LapRowDelegate(list);
}

QRect LapListView::deleteButtonRect(const QRect &rowRect, QSize imageSize)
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

QPoint LapListView::globalCursorPos() const
{
    return QCursor::pos();
}

bool LapListView::deleteButtonHit(const QRect &rowRect) const
{
    return deleteButtonRect(rowRect).contains(viewport()->mapFromGlobal(globalCursorPos()));
}

LapRowTexts LapListView::lapRowTexts(const QList<DateTime> &laps, int lapIndex, const QString &prefix)
{
    if (lapIndex < 0 || lapIndex >= laps.size())
        return {};
    const DateTime total = laps.at(lapIndex);
    const DateTime lap = lapIndex > 0 ? total - laps.at(lapIndex - 1) : total;
    return {prefix + QString::number(lapIndex + 1), formatTimeText(lap), formatTimeText(total)};
}

LapRowTexts LapListView::rowTexts(int row) const
{
    if (!m_model || m_model->lapIndexOfRow(row) < 0)
        return {};
    return {m_model->cellText(row, LapModel::LapColumn), m_model->cellText(row, LapModel::LapTimeColumn),
            m_model->cellText(row, LapModel::TotalColumn)};
}

std::array<QRect, 3> LapListView::textRects(const QSize &rowSize, double scale)
{
    const int right = rowSize.width() - 6;
    const int top = 3;
    const int bottom = rowSize.height() - 3;
    auto column = [&](int left) { return QRect(left, top, right - left, bottom - top); };
    return {column(14), column(truncToInt(90 * scale)), column(truncToInt(240 * scale))};
}

const QPixmap &LapListView::deleteImage(qreal devicePixelRatio)
{
    if (m_deleteImageRatio != devicePixelRatio) {
        m_deleteImageRatio = devicePixelRatio;
        m_deleteImage = QPixmap();
        if (QFile::exists(DeleteImagePath))
            m_deleteImage = svgFileIcon(DeleteImagePath).pixmap(QSize(16, 16), devicePixelRatio);
    }
    return m_deleteImage;
}

void LapListView::drawRowTexts(QPainter &painter, int row, const QSize &rowSize, const OrvantaLookState &look)
{
    const LapRowTexts texts = rowTexts(row);
    if (m_fontFace != m_theme->fontFace) {
        m_fontFace = m_theme->fontFace;
        m_labelFont = QFont(m_fontFace, 10, QFont::Bold);
        m_timeFont = QFont(m_fontFace, 14, QFont::Bold);
    }
    const std::array<QRect, 3> rects = textRects(rowSize, m_scale);
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setFont(m_labelFont);
    // The grey text colour (the palette's placeholder text: Fusion's disabled text is too pale),
    // and the text colour, both as the row's look makes them readable on it.
    painter.setPen(look.grayText);
    drawTextInRect(painter, rects[0], texts.label, TextFlags);
    painter.setFont(m_timeFont);
    painter.setPen(look.text);
    drawTextInRect(painter, rects[1], texts.lapTime, TextFlags);
    drawTextInRect(painter, rects[2], texts.total, TextFlags);
}

void LapListView::drawRow(QPainter &painter, int row, const QRect &rowRect, bool selected)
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

        // The row palette's colours, or the desktop palette's where text would not read on them.
        const OrvantaLook look = orvantaLook(*m_theme, palette());
        const OrvantaLookState &state = selected ? look.selected : row == m_hotRow ? look.hot : look.normal;

        QPainter buffer(&m_rowBuffer);
        buffer.fillRect(QRect(0, 0, w, h), state.margin);
        // Bottom line, and the right line when the rows fill the list.
        buffer.fillRect(QRect(0, h - 1, w, 1), state.line);
        int f = 0;
        if (rowsFillList()) {
            buffer.fillRect(QRect(w - 1, 0, 1, h), state.line);
            f = 1;
        }
        fillGradientBox(buffer, 1, 1, w - 1 - f, h - 2, state.gradientTop, state.gradientBottom);

        const int lapIndex = lapIndexOfRow(row);
        if (lapIndex >= 0) {
            try {
                drawRowTexts(buffer, row, QSize(w, h), state);
            } catch (...) {
                // The row is finished without its texts.
            }
        }

        if (row == m_hotRow) {
            const QRect button = deleteButtonRect(rowRect).translated(-rowRect.topLeft());
            if (deleteButtonHit(rowRect)) {
                buffer.fillRect(button, look.normal.gradientTop);
                buffer.setPen(QPen(look.hot.line, 1));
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

void LapListView::resizeEvent(QResizeEvent *event)
{
    QAbstractItemView::resizeEvent(event);
    updateScrollBar();
    viewport()->update();
}

void LapListView::paintEvent(QPaintEvent *event)
{
    // The visible rows the event touches, top to bottom, through the delegate; the viewport's
    // base colour stays below the last row.
    const int rows = count();
    if (rows == 0)
        return;
    const QRect area = event->rect() & viewport()->rect();
    if (area.isEmpty())
        return;
    const int first = m_topIndex + area.top() / m_itemHeight;
    const int last = std::min(rows - 1, m_topIndex + area.bottom() / m_itemHeight);
    if (first > last)
        return;
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    QAbstractItemDelegate *delegate = itemDelegate();
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = m_rows->index(row, 0);
        option.rect = itemRect(row);
        delegate->paint(&painter, option, index);
    }
}

bool LapListView::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Leave:
        onPointerLeft();
        break;
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::HoverLeave:
        // The hot row is the list's own, followed by mouse moves: the item view's hover would
        // repaint rows a second time.
        return QAbstractScrollArea::viewportEvent(event);
    default:
        break;
    }
    return QListView::viewportEvent(event);
}

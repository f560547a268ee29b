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

#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainterPath>
#include <QRawFont>

#include <algorithm>
#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

int truncToInt(double value)
{
    return static_cast<int>(std::trunc(value));
}

const QString DeleteImagePath = u":/icons/img02.svg"_s;
constexpr int TextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;

// The left edges of the difference and of the note at a scale of 1, right of the widest total.
constexpr int DifferenceLeft = 386;
constexpr int NoteLeft = 462;
// The mark: a triangle MarkWidth pixels wide in the row's margin left of the label (at 14),
// clear of the margin's first pixels.
constexpr int MarkLeft = 6;
constexpr int MarkWidth = 7;
constexpr int MarkHeight = 8;

// The colours a slower and a faster lap start from: for light rows (dark ink) and dark rows
// (light ink).
const QColor SlowerOnLight(0xB7, 0x1C, 0x1C);
const QColor FasterOnLight(0x1B, 0x6E, 0x20);
const QColor SlowerOnDark(0xFF, 0x8A, 0x80);
const QColor FasterOnDark(0x7C, 0xE0, 0x8A);

// wanted, made darker or lighter in its own hue (towards black or white, whichever reads better
// on the row) until it reads on every colour of the row's gradient; the row's text colour should
// none do.
QColor readableHue(const QColor &wanted, const OrvantaLookState &state)
{
    constexpr double Wanted = MinimumTextContrast + 0.05; // a little room over the least
    if (gradientContrast(wanted, state.gradientTop, state.gradientBottom) >= Wanted)
        return wanted;
    const bool darker = gradientContrast(Qt::black, state.gradientTop, state.gradientBottom)
        >= gradientContrast(Qt::white, state.gradientTop, state.gradientBottom);
    float h = 0, sat = 0, l = 0;
    wanted.getHslF(&h, &sat, &l);
    constexpr int Steps = 64;
    for (int i = 1; i <= Steps; ++i) {
        const float t = float(i) / Steps;
        const QColor tried = QColor::fromHslF(h, sat, darker ? l * (1 - t) : l + (1 - l) * t);
        if (gradientContrast(tried, state.gradientTop, state.gradientBottom) >= Wanted)
            return tried;
    }
    return state.text;
}

// The triangle of a mark in rect: pointing up for the fastest lap, down for the slowest.
QPainterPath markPath(const QRectF &rect, bool fastest)
{
    QPainterPath path;
    if (fastest) {
        path.moveTo(rect.left(), rect.bottom());
        path.lineTo(rect.right(), rect.bottom());
        path.lineTo(rect.center().x(), rect.top());
    } else {
        path.moveTo(rect.left(), rect.top());
        path.lineTo(rect.right(), rect.top());
        path.lineTo(rect.center().x(), rect.bottom());
    }
    path.closeSubpath();
    return path;
}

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

void LapRowTextPainter::drawTimeGlyphs(QPainter &painter, const QPointF &baseline, const QString &text)
{
    // A time or a difference is digits and a few signs, each always the same glyph with the
    // same advance: drawn from a table of them, without shaping. Anything else is shaped.
    const QString Signs = QStringLiteral("0123456789:.+-");
    for (const QChar c : text) {
        if (c.unicode() >= 128 || !Signs.contains(c)) {
            painter.drawText(baseline, text);
            return;
        }
    }
    GlyphTable *table = nullptr;
    for (GlyphTable &t : m_tables) {
        if (t.raw.isValid() && t.font == painter.font()) {
            table = &t;
            break;
        }
    }
    if (!table) {
        GlyphTable &t = m_tables[m_nextTable];
        m_nextTable = (m_nextTable + 1) % m_tables.size();
        t.font = painter.font();
        t.raw = QRawFont::fromFont(t.font);
        const QList<quint32> glyphs = t.raw.glyphIndexesForString(Signs);
        const QList<QPointF> advances = t.raw.advancesForGlyphIndexes(glyphs);
        if (glyphs.size() != Signs.size() || advances.size() != Signs.size() || glyphs.contains(0u)) {
            t.raw = QRawFont();
            painter.drawText(baseline, text);
            return;
        }
        for (qsizetype i = 0; i < Signs.size(); ++i) {
            t.glyphs[Signs.at(i).unicode()] = glyphs.at(i);
            t.advances[Signs.at(i).unicode()] = advances.at(i).x();
        }
        table = &t;
    }
    QList<quint32> glyphs;
    QList<QPointF> positions;
    glyphs.reserve(text.size());
    positions.reserve(text.size());
    qreal x = 0;
    for (const QChar c : text) {
        glyphs.append(table->glyphs[c.unicode()]);
        positions.append(QPointF(x, 0));
        x += table->advances[c.unicode()];
    }
    QGlyphRun run;
    run.setRawFont(table->raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    painter.drawGlyphRun(baseline, run);
}

void LapRowTextPainter::draw(QPainter &painter, const QRect &rect, const QString &text)
{
    // As drawTextInRect with the rows' flags (left, vertically centred, one line, clipped to the
    // rectangle), pixel for pixel, without laying the text out in lines: the line's top is where
    // the text layout puts it, half the room above the line's height, and the baseline one
    // ascent below.
    if (painter.hasClipping()) {
        drawTextInRect(painter, rect, text, TextFlags);
        return;
    }
    // The font's ascent and descent, remembered for the last fonts and devices (the rows take
    // turns with two or three fonts, each looked up in the font cache again otherwise).
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const Metrics *metrics = nullptr;
    for (const Metrics &m : m_metrics) {
        if (m.ratio == ratio && m.font == painter.font()) {
            metrics = &m;
            break;
        }
    }
    if (!metrics) {
        const QFontMetricsF measured(painter.font(), painter.device());
        m_metrics[m_nextMetrics] = {painter.font(), ratio, measured.ascent(), measured.descent()};
        metrics = &m_metrics[m_nextMetrics];
        m_nextMetrics = (m_nextMetrics + 1) % m_metrics.size();
    }
    const qreal y = rect.top() + (rect.height() - (metrics->ascent + metrics->descent)) / 2 + metrics->ascent;
    painter.setClipRect(rect);
    drawTimeGlyphs(painter, QPointF(rect.left(), y), text);
    painter.setClipping(false);
}

LapColumnRects LapListView::columnRects(const QSize &rowSize, double scale, const LapListColumns &columns)
{
    const std::array<QRect, 3> texts = textRects(rowSize, scale);
    LapColumnRects rects{texts[0], texts[1], texts[2], QRect(), QRect(), QRect()};
    const int top = texts[0].top();
    const int bottom = texts[0].bottom() + 1;
    // The note ends left of the delete button of a hot row, so no row's note runs under it.
    const int noteRight = deleteButtonRect(QRect(QPoint(0, 0), rowSize)).left() - 2;
    const int differenceLeft = truncToInt(DifferenceLeft * scale);
    const int noteLeft = columns.difference ? truncToInt(NoteLeft * scale) : differenceLeft;
    if (columns.difference)
        rects.difference = QRect(differenceLeft, top, std::max(0, noteLeft - 4 - differenceLeft), bottom - top);
    rects.note = QRect(noteLeft, top, std::max(0, noteRight - noteLeft), bottom - top);
    rects.mark = QRect(MarkLeft, (rowSize.height() - MarkHeight) / 2, MarkWidth, MarkHeight);
    return rects;
}

LapSignalColors LapListView::signalColors(const OrvantaLookState &state)
{
    // Found by a search over the hue's lightness: worth remembering for the few row looks there are.
    struct Entry
    {
        std::array<QRgb, 3> key{};
        LapSignalColors colors;
    };
    static std::array<Entry, 6> cache;
    static std::size_t used = 0;
    static std::size_t next = 0;
    const std::array<QRgb, 3> key{state.gradientTop.rgba(), state.gradientBottom.rgba(), state.text.rgba()};
    for (std::size_t i = 0; i < used; ++i) {
        if (cache[i].key == key)
            return cache[i].colors;
    }
    // Light rows start from the dark ink, dark rows from the light one.
    const bool lightRow = gradientContrast(Qt::black, state.gradientTop, state.gradientBottom)
        >= gradientContrast(Qt::white, state.gradientTop, state.gradientBottom);
    const LapSignalColors colors{readableHue(lightRow ? SlowerOnLight : SlowerOnDark, state),
                                 readableHue(lightRow ? FasterOnLight : FasterOnDark, state)};
    cache[next] = {key, colors};
    next = (next + 1) % cache.size();
    if (used < cache.size())
        ++used;
    return colors;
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
        m_noteFont = QFont(m_fontFace, 10);
    }
    const std::array<QRect, 3> rects = textRects(rowSize, m_scale);
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setFont(m_labelFont);
    // The grey text colour (the palette's placeholder text: Fusion's disabled text is too pale),
    // and the text colour, both as the row's look makes them readable on it.
    painter.setPen(look.grayText);
    m_textPainter.draw(painter, rects[0], texts.label);
    painter.setFont(m_timeFont);
    painter.setPen(look.text);
    m_textPainter.draw(painter, rects[1], texts.lapTime);
    m_textPainter.draw(painter, rects[2], texts.total);
    drawRowExtras(painter, row, rowSize, look);
}

void LapListView::drawRowExtras(QPainter &painter, int row, const QSize &rowSize, const OrvantaLookState &look)
{
    if (!m_model)
        return;
    const int lapIndex = m_model->lapIndexOfRow(row);
    const LapColumnRects rects = columnRects(rowSize, m_scale, m_columns);
    const LapModel::LapMark mark = m_columns.marks ? m_model->markOfLap(lapIndex) : LapModel::NoMark;
    if (!m_columns.difference && mark == LapModel::NoMark && rects.note.isEmpty())
        return;
    const LapSignalColors colors = signalColors(look);
    if (m_columns.difference && lapIndex > 0) {
        const qint64 difference = m_model->differenceMSecs(lapIndex);
        painter.setFont(m_labelFont);
        painter.setPen(difference > 0 ? colors.slower : difference < 0 ? colors.faster : look.grayText);
        m_textPainter.draw(painter, rects.difference, m_model->cellText(row, LapModel::DifferenceColumn));
    }
    if (mark != LapModel::NoMark) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(mark == LapModel::FastestMark ? colors.faster : colors.slower);
        painter.drawPath(markPath(QRectF(rects.mark), mark == LapModel::FastestMark));
        painter.restore();
    }
    if (!rects.note.isEmpty()) {
        // One line: line breaks and tabs read as spaces, a long note ends in an ellipsis.
        QString note = m_model->index(row, LapModel::NoteColumn).data().toString();
        if (!note.isEmpty()) {
            for (QChar &c : note) {
                if (c == u'\n' || c == u'\r' || c == u'\t')
                    c = u' ';
            }
            painter.setFont(m_noteFont);
            painter.setPen(look.text);
            const QString shown = QFontMetrics(m_noteFont, painter.device()).elidedText(note, Qt::ElideRight, rects.note.width());
            m_textPainter.draw(painter, rects.note, shown);
        }
    }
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

        // The fill and the lines are the same in every row of a look: composed once, then copied
        // into the row buffer (a gradient is a fill per pixel row).
        const bool fills = rowsFillList();
        RowBackground &background = m_backgrounds[selected ? 1 : row == m_hotRow ? 2 : 0][fills ? 1 : 0];
        const std::array<QRgb, 4> colors{state.margin.rgba(), state.line.rgba(), state.gradientTop.rgba(),
                                         state.gradientBottom.rgba()};
        if (background.image.size() != pixels || background.image.devicePixelRatio() != ratio
            || background.colors != colors) {
            background.colors = colors;
            background.image = QImage(pixels, QImage::Format_RGB32);
            background.image.setDevicePixelRatio(ratio);
            QPainter fill(&background.image);
            fill.fillRect(QRect(0, 0, w, h), state.margin);
            // Bottom line, and the right line when the rows fill the list.
            fill.fillRect(QRect(0, h - 1, w, 1), state.line);
            int f = 0;
            if (fills) {
                fill.fillRect(QRect(w - 1, 0, 1, h), state.line);
                f = 1;
            }
            fillGradientBox(fill, 1, 1, w - 1 - f, h - 2, state.gradientTop, state.gradientBottom);
        }

        QPainter buffer(&m_rowBuffer);
        buffer.setCompositionMode(QPainter::CompositionMode_Source);
        buffer.drawImage(QPoint(0, 0), background.image);
        buffer.setCompositionMode(QPainter::CompositionMode_SourceOver);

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

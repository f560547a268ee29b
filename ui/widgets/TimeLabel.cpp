/*
 * Draws one line of text from cached character images and repaints as little of it as it can. A
 * new text goes through changeText, which stores it and returns the rectangle to repaint; that is
 * either left to update() or painted at once into the window's backing store, and both ways end in
 * paintArea. Origins and baseline are kept between paints, so whatever they depend on (text, font,
 * alignment, widget size) must lead to relayout before the next paint.
 */
#include "ui/widgets/TimeLabel.h"

#include "ui/widgets/OrvantaTheme.h"

#include "ui/widgets/Accessibility.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QVarLengthArray>
#include <QWindow>

#include <cmath>

TimeLabel::TimeLabel(QWidget *parent)
    : QWidget(parent)
{
    // Qt does not erase the background for such a widget, so paintArea has to fill the whole
    // exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    installAccessibleInterfaces();
}

// Measures a character on first use. The reference points into the hash, and looking up a new
// character can move its entries, so callers copy what they need before the next lookup.
const TimeLabel::Glyph &TimeLabel::glyph(QChar c) const
{
    const auto it = m_glyphs.constFind(c.unicode());
    if (it != m_glyphs.constEnd())
        return it.value();

    const QFontMetricsF metrics(font());
    Glyph g;
    g.advance = metrics.horizontalAdvance(c);
    // The image covers the ink of the character and its advance box, with a pixel to spare for
    // anti-aliasing.
    const QRectF ink = metrics.boundingRect(c);
    const QRectF box(0, -metrics.ascent(), g.advance, metrics.ascent() + metrics.descent());
    // Relative to the origin on the baseline, so the top is negative. With advance 7.2, ascent 11,
    // descent 3 and the ink inside that box, the area is 10x16 at (-1, -12).
    g.area = ink.united(box).toAlignedRect().adjusted(-1, -1, 1, 1);
    return m_glyphs.insert(c.unicode(), g).value();
}

const QPixmap &TimeLabel::glyphImage(QChar c) const
{
    // Makes sure the entry exists and is measured; operator[] alone would insert an empty Glyph
    // with no area.
    glyph(c);
    Glyph &g = m_glyphs[c.unicode()];
    if (g.rendered)
        return g.image;
    const qreal ratio = devicePixelRatioF();
    // The pixmap is sized in device pixels, but with its ratio set the painter works in logical
    // ones: a 10x16 area at ratio 2 gives 20x32 pixels.
    QPixmap image(g.area.size() * ratio);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setFont(font());
        // A grey text role too pale for the background (Fusion's placeholder text) is darkened.
        painter.setPen(readableTextColor(palette().color(foregroundRole()), palette().color(backgroundRole()),
                                         palette().color(QPalette::WindowText)));
        // Puts the character's origin where the area expects it, at (1, 12) for an area starting
        // at (-1, -12).
        painter.drawText(QPointF(-g.area.left(), -g.area.top()), QString(c));
    }
    g.image = image;
    g.rendered = true;
    return g.image;
}

void TimeLabel::invalidate()
{
    m_glyphs.clear();
    // A negative ascent makes relayout measure the font again, so it must be reset before that
    // call.
    m_ascent = -1;
    relayout();
    update();
}

qreal TimeLabel::textWidth(const QString &text) const
{
    qreal width = 0;
    for (const QChar c : text)
        width += glyph(c).advance;
    return width;
}

// Works out the origin of each character and the shared baseline. Text wider than the label gets a
// negative start when centred or right-aligned and is cut off at the edge.
void TimeLabel::relayout()
{
    if (m_ascent < 0) {
        const QFontMetricsF metrics(font());
        m_ascent = metrics.ascent();
        m_descent = metrics.descent();
    }
    const qreal width = textWidth(m_text);
    qreal x = 0;
    if (m_alignment & Qt::AlignHCenter)
        x = (this->width() - width) / 2;
    else if (m_alignment & Qt::AlignRight)
        x = this->width() - width;
    m_origins.clear();
    for (const QChar c : m_text) {
        // Images are placed on whole pixels, while x keeps its fraction so that rounding does not
        // add up: 8 characters of 7.2 centred in 100 start at 21.2 and get origins 21, 28, 35 and
        // so on.
        m_origins.append(int(std::floor(x)));
        x += glyph(c).advance;
    }
    const qreal textHeight = m_ascent + m_descent;
    if (m_alignment & Qt::AlignVCenter)
        m_baseline = int(std::floor((height() - textHeight) / 2 + m_ascent));
    else if (m_alignment & Qt::AlignBottom)
        m_baseline = int(height() - m_descent);
    else
        m_baseline = int(std::ceil(m_ascent));
}

// Reads m_text and m_origins together, so the index must be valid in both and the two must belong
// to the same layout.
QRect TimeLabel::cellRect(qsizetype index) const
{
    const Glyph &g = glyph(m_text.at(index));
    return g.area.translated(m_origins.at(index), m_baseline);
}

void TimeLabel::setText(const QString &text)
{
    const QRect dirty = changeText(text);
    if (!dirty.isEmpty())
        update(dirty);
}

// Stores the text and returns the bounding rectangle of what changed, empty if the text is the
// same. From "09:59" to "10:00" the colon lies inside that rectangle and is repainted too.
QRect TimeLabel::changeText(const QString &text)
{
    if (text == m_text)
        return {};
    if (text.size() == m_text.size() && m_origins.size() == m_text.size()) {
        // Characters of the same advances (the digits of a face with tabular figures) leave every
        // other character where it is: only the changed cells are repainted, without a new layout.
        bool sameAdvances = true;
        for (qsizetype i = 0; i < text.size() && sameAdvances; ++i) {
            if (text.at(i) == m_text.at(i))
                continue;
            const qreal before = glyph(m_text.at(i)).advance;
            sameAdvances = glyph(text.at(i)).advance == before;
        }
        if (sameAdvances) {
            QRect dirty;
            for (qsizetype i = 0; i < text.size(); ++i) {
                if (text.at(i) == m_text.at(i))
                    continue;
                // Both areas are needed: the old one to erase its ink, the new one because its ink
                // may reach further. cellRect still sees the old text here, so m_text is replaced
                // only after the loop.
                dirty |= cellRect(i);
                dirty |= glyph(text.at(i)).area.translated(m_origins.at(i), m_baseline);
            }
            m_text = text;
            m_lastUpdate = dirty & rect();
            return m_lastUpdate;
        }
    }
    // The old cells must be taken before the text and origins are replaced, or the place of the
    // ink to erase is lost.
    const QString old = m_text;
    QList<QRect> oldCells;
    oldCells.reserve(old.size());
    for (qsizetype i = 0; i < old.size(); ++i)
        oldCells.append(cellRect(i));
    const QList<int> oldOrigins = m_origins;

    m_text = text;
    relayout();

    QRect dirty;
    if (old.size() != text.size()) {
        dirty = rect();
    } else {
        for (qsizetype i = 0; i < text.size(); ++i) {
            // A character that stayed the same can still have moved, since a changed width shifts
            // centred text. The baseline does not depend on the text and needs no check.
            if (text.at(i) == old.at(i) && m_origins.at(i) == oldOrigins.at(i))
                continue;
            dirty |= oldCells.at(i);
            dirty |= cellRect(i);
        }
    }
    m_lastUpdate = dirty & rect();
    return m_lastUpdate;
}

void TimeLabel::showTexts(std::initializer_list<std::pair<TimeLabel *, QString>> texts, bool now)
{
    // All texts are changed before anything is painted, so labels of one window can share a pass.
    // Labels with nothing to repaint are left out.
    QVarLengthArray<std::pair<TimeLabel *, QRect>, 4> changed;
    for (const auto &[label, text] : texts) {
        if (const QRect r = label->changeText(text); !r.isEmpty())
            changed.append({label, r});
    }
    if (now) {
        paintAtOnce(std::span<const std::pair<TimeLabel *, QRect>>(changed.data(), std::size_t(changed.size())));
        return;
    }
    for (const auto &[label, r] : changed)
        label->update(r);
}

bool TimeLabel::canPaintAtOnce() const
{
    // Straight into the window's backing store only while that holds the window as it is on
    // screen, and this label is drawn into it without a native window of its own.
    const QWidget *tlw = window();
    const QWindow *handle = tlw->windowHandle();
    const QBackingStore *store = tlw->backingStore();
    // The nearest native ancestor must be the window itself; a native widget in between would have
    // a surface of its own.
    return isVisible() && updatesEnabled() && handle && handle->isExposed() && store
        && store->size() == tlw->size() && nativeParentWidget() == tlw
        && !tlw->testAttribute(Qt::WA_DontShowOnScreen);
}

// Carries the area up from parent to parent as far as the window, then back to label coordinates.
// visible is written only when the result is true, and an empty one means that nothing of the area
// shows.
bool TimeLabel::shownAlone(const QRect &area, QRect *visible) const
{
    // The area as the ancestors clip it, and whether a widget stacked above the label or above
    // one of its ancestors covers any of it; r is in the coordinates of w.
    QRect r = area & rect();
    const QWidget *w = this;
    while (!w->isWindow() && !r.isEmpty()) {
        const QWidget *parent = w->parentWidget();
        // For a label at (10, 5), an area 20 wide at (40, 0) moves to (50, 5); a parent 60 wide
        // cuts it to a width of 10.
        r = r.translated(w->pos()) & parent->rect();
        const QObjectList &siblings = parent->children();
        // Qt keeps child widgets in stacking order, so only the siblings after w can lie above it.
        for (qsizetype i = siblings.indexOf(const_cast<QWidget *>(w)) + 1; i < siblings.size(); ++i) {
            const QObject *sibling = siblings.at(i);
            if (!sibling->isWidgetType())
                continue;
            const auto *widget = static_cast<const QWidget *>(sibling);
            if (!widget->isWindow() && widget->isVisible() && widget->geometry().intersects(r))
                return false;
        }
        w = parent;
    }
    *visible = r.isEmpty() ? QRect() : r.translated(-mapTo(w, QPoint()));
    return true;
}

void TimeLabel::paintAtOnce(std::span<const std::pair<TimeLabel *, QRect>> areas)
{
    // Each window is painted in one pass and flushed once. A label that cannot be painted so
    // (its window not shown, a size change not painted yet) is repainted by the window's own
    // repaint, also at once.
    struct Part
    {
        TimeLabel *label;
        QPoint offset;
        QRect area;
    };
    QVarLengthArray<bool, 8> taken(qsizetype(areas.size()), false);
    // Each area not yet taken opens a group for its window and the inner loop collects the rest of
    // it. With windows A, B, A the first round takes areas 0 and 2, the second area 1.
    for (std::size_t first = 0; first < areas.size(); ++first) {
        if (taken[qsizetype(first)])
            continue;
        QWidget *tlw = areas[first].first->window();
        QVarLengthArray<Part, 8> parts;
        QRegion region;
        bool viaRepaint = false;
        for (std::size_t i = first; i < areas.size(); ++i) {
            const auto &[label, area] = areas[i];
            if (taken[qsizetype(i)] || label->window() != tlw)
                continue;
            taken[qsizetype(i)] = true;
            if (!label->canPaintAtOnce()) {
                // A hidden label needs no repaint now: its new text is already stored and is drawn
                // when it is shown.
                if (label->isVisible()) {
                    label->update(area);
                    viaRepaint = true;
                }
                continue;
            }
            QRect visible;
            if (!label->shownAlone(area, &visible)) {
                // Another widget lies over the digits there: the window's repaint paints both.
                label->update(area);
                viaRepaint = true;
                continue;
            }
            if (visible.isEmpty())
                continue;
            const QPoint offset = label->mapTo(tlw, QPoint());
            parts.append({label, offset, visible});
            region += visible.translated(offset);
        }
        if (!region.isEmpty()) {
            QBackingStore *store = tlw->backingStore();
            // The paint device may be used only between beginPaint and endPaint, and the inner
            // block ends the painter before endPaint.
            store->beginPaint(region);
            {
                QPainter painter(store->paintDevice());
                for (const Part &part : parts) {
                    // Replaces the transform of the previous part instead of adding to it. The
                    // clip is set afterwards, so it is taken in the label's own coordinates.
                    painter.setTransform(QTransform::fromTranslate(part.offset.x(), part.offset.y()));
                    painter.setClipRect(part.area);
                    part.label->paintArea(painter, part.area);
                }
            }
            store->endPaint();
            store->flush(region, tlw->windowHandle());
        }
        // Delivers the window's pending update request now, without waiting for the event loop.
        if (viaRepaint)
            QCoreApplication::sendPostedEvents(tlw, QEvent::UpdateRequest);
    }
}

void TimeLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    relayout();
    update();
}

// An empty label asks for the width of a full time, so a layout has room for it before the first
// text arrives.
QSize TimeLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(m_text.isEmpty() ? QStringLiteral("00:00:00.00") : m_text),
                 metrics.height());
}

// Expects a painter in label coordinates. Cells overlap by their spare pixels, so unchanged
// neighbours that touch the exposed area are drawn again over the fresh background; the caller's
// clip keeps them inside it.
void TimeLabel::paintArea(QPainter &painter, const QRect &exposed) const
{
    painter.fillRect(exposed, palette().color(backgroundRole()));
    for (qsizetype i = 0; i < m_text.size(); ++i) {
        const QRect cell = cellRect(i);
        if (cell.intersects(exposed))
            painter.drawPixmap(cell.topLeft(), glyphImage(m_text.at(i)));
    }
}

void TimeLabel::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    paintArea(painter, event->rect());
}

void TimeLabel::mousePressEvent(QMouseEvent *event)
{
    // The signal comes on the press, not on the release.
    if (event->button() == Qt::LeftButton)
        emit clicked();
    QWidget::mousePressEvent(event);
}

void TimeLabel::changeEvent(QEvent *event)
{
    // A palette change counts as well, because the text colour is part of the cached images.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange
        || event->type() == QEvent::StyleChange)
        invalidate();
    QWidget::changeEvent(event);
}

void TimeLabel::resizeEvent(QResizeEvent *event)
{
    // Origins and baseline come from the widget's size. The character images do not, so they are
    // kept.
    relayout();
    QWidget::resizeEvent(event);
}

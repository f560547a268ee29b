#include "ui/widgets/TimeLabel.h"

#include "ui/widgets/OrvantaTheme.h"

#include "ui/widgets/Accessibility.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>

#include <cmath>

TimeLabel::TimeLabel(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    installAccessibleInterfaces();
}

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
    g.area = ink.united(box).toAlignedRect().adjusted(-1, -1, 1, 1);
    return m_glyphs.insert(c.unicode(), g).value();
}

const QPixmap &TimeLabel::glyphImage(QChar c) const
{
    glyph(c);
    Glyph &g = m_glyphs[c.unicode()];
    if (g.rendered)
        return g.image;
    const qreal ratio = devicePixelRatioF();
    QPixmap image(g.area.size() * ratio);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setFont(font());
        // A grey text role too pale for the background (Fusion's placeholder text) is darkened.
        painter.setPen(readableTextColor(palette().color(foregroundRole()), palette().color(backgroundRole()),
                                         palette().color(QPalette::WindowText)));
        painter.drawText(QPointF(-g.area.left(), -g.area.top()), QString(c));
    }
    g.image = image;
    g.rendered = true;
    return g.image;
}

void TimeLabel::invalidate()
{
    m_glyphs.clear();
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

QRect TimeLabel::changeText(const QString &text)
{
    if (text == m_text)
        return {};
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
            if (text.at(i) == old.at(i) && m_origins.at(i) == oldOrigins.at(i))
                continue;
            dirty |= oldCells.at(i);
            dirty |= cellRect(i);
        }
    }
    m_lastUpdate = dirty & rect();
    return m_lastUpdate;
}

void TimeLabel::showTexts(QWidget *common, std::initializer_list<std::pair<TimeLabel *, QString>> texts,
                          bool now)
{
    bool changed = false;
    for (const auto &[label, text] : texts) {
        if (const QRect r = label->changeText(text); !r.isEmpty()) {
            label->update(r);
            changed = true;
        }
    }
    // The window paints what is marked at once, in one pass with one flush to the screen, instead
    // of when the event loop comes to it.
    if (now && changed)
        QCoreApplication::sendPostedEvents(common->window(), QEvent::UpdateRequest);
}

void TimeLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    relayout();
    update();
}

QSize TimeLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(m_text.isEmpty() ? QStringLiteral("00:00:00.00") : m_text),
                 metrics.height());
}

void TimeLabel::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect exposed = event->rect();
    painter.fillRect(exposed, palette().color(backgroundRole()));
    for (qsizetype i = 0; i < m_text.size(); ++i) {
        const QRect cell = cellRect(i);
        if (cell.intersects(exposed))
            painter.drawPixmap(cell.topLeft(), glyphImage(m_text.at(i)));
    }
}

void TimeLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
    QWidget::mousePressEvent(event);
}

void TimeLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange
        || event->type() == QEvent::StyleChange)
        invalidate();
    QWidget::changeEvent(event);
}

void TimeLabel::resizeEvent(QResizeEvent *event)
{
    relayout();
    QWidget::resizeEvent(event);
}

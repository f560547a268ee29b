/*
 * Draws a line of text from a cached layout of character edges and a baseline. setText() compares
 * the new layout with the cached one and asks Qt to repaint only the strip that differs;
 * paintEvent() then draws the whole text, clipped to that strip. The cache depends on text, font,
 * alignment and size, so a change to one of these must rebuild it before the next paint.
 */
#include "ui/main/TimeLabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>

#include <cmath>

TTimeLabel::TTimeLabel(QWidget *parent)
    : QWidget(parent)
{
    // Qt does not erase the background of an opaque widget, so paintEvent() has to fill the whole
    // exposed rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
}

TTimeLabel::Layout TTimeLabel::layoutFor(const QString &text) const
{
    Layout layout;
    const QFontMetricsF metrics(font());
    layout.edges.reserve(text.size() + 1);
    qreal width = metrics.horizontalAdvance(text);
    qreal x = 0;
    if (m_alignment & Qt::AlignHCenter)
        x = (this->width() - width) / 2;
    else if (m_alignment & Qt::AlignRight)
        x = this->width() - width;
    // Starts the text on a whole pixel: in a label 200 wide, text 87 wide would be centred at 56.5
    // and is drawn from 56.
    x = std::floor(x);
    // Measures each prefix, so n characters give n + 1 edges and setText() can read edge i + 1 of
    // the last character.
    for (qsizetype i = 0; i <= text.size(); ++i)
        layout.edges.append(x + metrics.horizontalAdvance(text.left(i)));
    const qreal textHeight = metrics.ascent() + metrics.descent();
    if (m_alignment & Qt::AlignVCenter)
        layout.baseline = std::floor((height() - textHeight) / 2 + metrics.ascent());
    else if (m_alignment & Qt::AlignBottom)
        layout.baseline = height() - metrics.descent();
    else
        layout.baseline = metrics.ascent();
    return layout;
}

void TTimeLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    const Layout next = layoutFor(text);
    if (text.size() != m_text.size() || m_layout.edges.size() != next.edges.size()) {
        m_text = text;
        m_layout = next;
        update();
        return;
    }
    // Union of the cells whose character or position changed, old and new. Glyphs may reach a
    // little beyond their advance, so each cell is widened by a margin.
    qreal left = 0;
    // right < left marks the union as still empty; an unchanged text area leaves it so and nothing
    // is repainted.
    qreal right = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == m_text.at(i) && next.edges.at(i) == m_layout.edges.at(i)
            && next.edges.at(i + 1) == m_layout.edges.at(i + 1))
            continue;
        const qreal l = std::min(next.edges.at(i), m_layout.edges.at(i));
        const qreal r = std::max(next.edges.at(i + 1), m_layout.edges.at(i + 1));
        if (right < left) {
            left = l;
            right = r;
        } else {
            left = std::min(left, l);
            right = std::max(right, r);
        }
    }
    m_text = text;
    m_layout = next;
    if (right < left)
        return;
    // Integer division: a 24-point font gives a margin of 4. A font sized in pixels has point size
    // -1, which adds 0 and leaves 2.
    const int margin = 2 + font().pointSize() / 12;
    update(QRect(int(std::floor(left)) - margin, 0, int(std::ceil(right - left)) + 2 * margin, height()));
}

void TTimeLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    m_layout = layoutFor(m_text);
    update();
}

QSize TTimeLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(m_text.isEmpty() ? QStringLiteral("00:00:00.00") : m_text),
                 metrics.height());
}

void TTimeLabel::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().color(backgroundRole()));
    if (m_text.isEmpty() || m_layout.edges.isEmpty())
        return;
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(QPointF(m_layout.edges.first(), m_layout.baseline), m_text);
}

void TTimeLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
    QWidget::mousePressEvent(event);
}

void TTimeLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
        m_layout = layoutFor(m_text);
        update();
    }
    QWidget::changeEvent(event);
}

void TTimeLabel::resizeEvent(QResizeEvent *event)
{
    // The alignment offsets come from width and height, so they are computed again; Qt itself
    // repaints after a resize.
    m_layout = layoutFor(m_text);
    QWidget::resizeEvent(event);
}

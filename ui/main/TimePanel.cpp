/*
 * Fills itself with its background colour, draws the two edge lines and turns resizes and left
 * clicks into signals.
 */
#include "ui/main/TimePanel.h"

#include <QMouseEvent>
#include <QPainter>

TimePanel::TimePanel(QWidget *parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
}

void TimePanel::setLineColor(const QColor &color)
{
    m_lineColor = color;
    update();
}

void TimePanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(m_lineColor);
    // The last pixel is at width() - 1 and height() - 1; a line at height() would fall outside the
    // panel.
    painter.drawLine(0, 0, width() - 1, 0);
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
}

void TimePanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    emit resized();
}

void TimePanel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
    QWidget::mousePressEvent(event);
}

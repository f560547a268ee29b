#include "ui/main/TimePanel.h"

#include <QMouseEvent>
#include <QPainter>

TTimePanel::TTimePanel(QWidget *parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
}

void TTimePanel::setLineColor(const QColor &color)
{
    m_lineColor = color;
    update();
}

void TTimePanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(m_lineColor);
    painter.drawLine(0, 0, width() - 1, 0);
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
}

void TTimePanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    emit resized();
}

void TTimePanel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
    QWidget::mousePressEvent(event);
}

#pragma once

#include <QColor>
#include <QWidget>

// The panel behind the time labels and the two large buttons, with a one-pixel line along its
// top and bottom edges. It places nothing itself: the main window lays it out on resize.
class TimePanel : public QWidget
{
    Q_OBJECT

public:
    explicit TimePanel(QWidget *parent = nullptr);
    void setLineColor(const QColor &color);

signals:
    void resized();
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QColor m_lineColor{0x7D, 0xA2, 0xCE};
};

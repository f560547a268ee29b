#pragma once

#include <QWidget>

// A label for running time digits. It draws one line of text, opaque, and when the text changes
// it repaints only the characters that changed, so a display refreshed a hundred times a second
// redraws a digit or two instead of the whole line.
class TTimeLabel : public QWidget
{
    Q_OBJECT

public:
    explicit TTimeLabel(QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);

    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);

    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Layout
    {
        QList<qreal> edges; // left edge of each character, then the right edge of the last
        qreal baseline = 0;
    };
    Layout layoutFor(const QString &text) const;

    QString m_text;
    Layout m_layout;
    Qt::Alignment m_alignment = Qt::AlignCenter;
};

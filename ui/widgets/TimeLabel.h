#pragma once

#include <QHash>
#include <QPixmap>
#include <QWidget>

#include <initializer_list>
#include <span>
#include <utility>

// A label for running time digits. It draws one line of text, opaque. Each character is
// rendered once into a cached image and then only copied, and when the text changes only the
// characters that changed are repainted: a display refreshed a hundred times a second copies a
// digit or two instead of rasterising the whole line.
class QPainter;

class TimeLabel : public QWidget
{
    Q_OBJECT

public:
    explicit TimeLabel(QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    // Changes the text without scheduling a repaint: returns the area that needs one, for a
    // caller that repaints several labels at once.
    QRect changeText(const QString &text);
    // Changes the texts of labels. With now, what changed is painted straight away, each window in
    // one pass and one flush; otherwise each repaint waits for the event loop.
    static void showTexts(std::initializer_list<std::pair<TimeLabel *, QString>> texts, bool now);
    // Paints the given areas of labels (each in the label's coordinates) at once, straight into
    // each window's backing store, in one pass and one flush per window; the pixels are those
    // the label's own paint event gives.
    static void paintAtOnce(std::span<const std::pair<TimeLabel *, QRect>> areas);

    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);

    QSize sizeHint() const override;

    // The area that changing the text repainted last; for tests.
    QRect lastUpdateRect() const { return m_lastUpdate; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // A character's measures, taken from the font, and its image, rendered only when the
    // character is first painted: fitting the digits to the window sets many fonts in a row.
    struct Glyph
    {
        QRect area; // of the image, from the character's origin on the baseline
        qreal advance = 0;
        QPixmap image;
        bool rendered = false;
    };
    const Glyph &glyph(QChar c) const;
    const QPixmap &glyphImage(QChar c) const;
    void invalidate();
    bool canPaintAtOnce() const;
    // Whether no other widget of the window lies over the area (label coordinates); visible is
    // the part of it the ancestors leave shown.
    bool shownAlone(const QRect &area, QRect *visible) const;
    void paintArea(QPainter &painter, const QRect &exposed) const;
    void relayout();
    qreal textWidth(const QString &text) const;
    QRect cellRect(qsizetype index) const;

    QString m_text;
    QList<int> m_origins; // x of each character's origin
    int m_baseline = 0;
    qreal m_ascent = -1; // of the font, measured once per font
    qreal m_descent = 0;
    Qt::Alignment m_alignment = Qt::AlignCenter;
    QRect m_lastUpdate;
    mutable QHash<char16_t, Glyph> m_glyphs;
};

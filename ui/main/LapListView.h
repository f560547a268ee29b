#pragma once

#include "common/DateTime.h"
#include "stopwatch/LapModel.h"

#include <QListView>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QRawFont>
#include <QRect>
#include <QString>

#include <array>

class LanguageCatalog;
class QAbstractProxyModel;
class QTimer;

struct OrvantaLookState;
struct OrvantaTheme;

// The three texts of a lap row: "Lap 3", the lap's own time and the total at the lap.
struct LapRowTexts
{
    QString label;
    QString lapTime;
    QString total;

    bool isEmpty() const { return label.isEmpty() && lapTime.isEmpty() && total.isEmpty(); }
    friend bool operator==(const LapRowTexts &, const LapRowTexts &) = default;
};

// The parts of the lap list a user may hide (the options "LapListHeader", "LapDifference" and
// "LapMarks" of the window; all shown by default).
struct LapListColumns
{
    bool header = true;      // the line of column titles above the rows
    bool difference = true;  // the difference to the lap before, coloured slower or faster
    bool marks = true;       // the marks on the fastest and the slowest lap

    friend bool operator==(const LapListColumns &, const LapListColumns &) = default;
};

// Where a row's parts lie inside a row of a given size: the three texts of the row as they always
// were, then the difference and the note (the note takes the difference's place while that is
// hidden) and the mark in the margin left of the label.
struct LapColumnRects
{
    QRect label;
    QRect lapTime;
    QRect total;
    QRect difference; // empty while hidden
    QRect note;
    QRect mark;
};

// The colours a row's difference and marks take on a row state: red-ish for slower, green-ish for
// faster, each with at least MinimumTextContrast against every colour of the row's gradient.
struct LapSignalColors
{
    QColor slower;
    QColor faster;
};

// Draws the rows' texts: one line each, left-aligned and vertically centred in its rectangle and
// clipped to it, exactly as drawTextInRect with those flags does, at less cost: without a line
// layout, and times and differences (digits and a few signs) from a table of their glyphs,
// without shaping. Remembers the metrics and glyphs of the last few fonts.
class LapRowTextPainter
{
public:
    void draw(QPainter &painter, const QRect &rect, const QString &text);

private:
    void drawTimeGlyphs(QPainter &painter, const QPointF &baseline, const QString &text);

    struct Metrics
    {
        QFont font;
        qreal ratio = 0;
        qreal ascent = 0;
        qreal descent = 0;
    };
    std::array<Metrics, 4> m_metrics;
    std::size_t m_nextMetrics = 0;
    struct GlyphTable
    {
        QFont font;
        QRawFont raw;
        std::array<quint32, 128> glyphs{};
        std::array<qreal, 128> advances{};
    };
    std::array<GlyphTable, 3> m_tables;
    std::size_t m_nextTable = 0;
};

// The list view under the lap list: tells assistive technology of a new selection and of the
// focus with the row as the child, as the list view does from its own layout, which the lap list
// does not keep (one item per row, no hidden rows). Apart from the lap list because its name
// would clash with the lap list's selectionChanged(int) signal.
class LapItemView : public QListView
{
public:
    using QListView::QListView;

protected:
    // The lap list's selectionChanged(int) signal hides this on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
#pragma GCC diagnostic pop
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
};

// The lap list, newest lap at the top: a list view of a lap model, one item per row of the model,
// each row drawn by the list's delegate from all the columns of its row. The list follows the
// model's row changes by itself. Only the visible rows are painted, each composed in one reused
// row buffer and copied in one step. The row under the pointer (the hot row) is highlighted and
// shows a delete button at its right end. Scrolling goes by whole rows, as in a list box.
//
// The selected row is the list's own (itemIndex); the selection model follows it, so assistive
// technology reads the rows, the selected one and the focus through Qt's item-view interfaces.
class LapListView : public LapItemView
{
    Q_OBJECT

public:
    explicit LapListView(QWidget *parent = nullptr);
    ~LapListView() override;

    // The row palette (kept by its owner; nullptr: the shaded one).
    void setTheme(const OrvantaTheme *theme);

    // The model the rows show: a LapModel (kept by the caller; may be null; another model counts
    // as none). The list's lap prefix is given to it.
    void setModel(QAbstractItemModel *model) override;
    LapModel *model() const { return m_model; }
    // Shows a split list through a model of the list's own, which lapAdded, lapsReset and
    // lapRemoved tell of the list's changes (may be null).
    void setLaps(const QList<DateTime> *laps);
    const QList<DateTime> *laps() const;
    // The optional parts shown; the model reads out what is shown.
    void setColumns(const LapListColumns &columns);
    LapListColumns columns() const { return m_columns; }
    // The column titles and the spoken marks in the catalog's language (English without one).
    void applyLanguage(const LanguageCatalog *languages);
    // The row palette, the display scale and the theme's font face, for the header's drawing.
    const OrvantaTheme *theme() const { return m_theme; }
    QString fontFace() const;
    // The label's prefix, "Lap " in English; the model's labels take it.
    void setLapPrefix(const QString &prefix);
    QString lapPrefix() const { return m_lapPrefix; }
    // The display scale (pixels per inch / 96); also sets the row height to truncToInt(36 * s).
    void setScale(double s);
    double scale() const { return m_scale; }
    void setItemHeight(int height);
    int itemHeight() const { return m_itemHeight; }

    // The rows: one per row of the model.
    int count() const;
    // The changes of a list given by setLaps, after the change; with a model given by setModel
    // they do nothing (the model tells the list itself).
    // A lap was taken: a new row at the top.
    void lapAdded();
    // The laps were replaced as a whole (reset, restore, load).
    void lapsReset();
    // The lap of a row was removed. A selection below it moves up with its row; when the selected
    // row itself went, the row now in its place (or the new last row) is selected, none when the
    // list is empty. Removed rows of the model follow the same rule.
    void lapRemoved(int row);

    // The selected row, -1 for none. Setting it scrolls the row into view; a row outside the
    // list clears the selection.
    int itemIndex() const { return m_itemIndex; }
    void setItemIndex(int row);
    // The first visible row.
    int topIndex() const { return m_topIndex; }
    void setTopIndex(int row);
    // The number of rows that fit the list's height completely (at least 1).
    int visibleRowCount() const;
    // The row under the pointer, -1 for none. Changed by mouse moves and the pointer leaving only.
    int hotRow() const { return m_hotRow; }

    // Bulk changes: no repainting between the outermost begin and end.
    void beginUpdate();
    void endUpdate();

    // A row's rectangle in the list (viewport) coordinates; the row at a point, -1 below the last.
    QRect itemRect(int row) const;
    int itemAtPos(const QPoint &pos) const;

    // The lap a row shows: number of laps - 1 - row, negative when the row shows no lap.
    int lapIndexOfRow(int row) const;
    // Draws a row at once when it exists and is visible, selected exactly when it is the
    // selected row; otherwise does nothing.
    void repaintRow(int row);

    // The delete button of a row: a 20 x 20 box 4 pixels from the row's right edge, vertically centred.
    static QRect deleteButtonRect(const QRect &rowRect, QSize imageSize = {16, 16});
    // Whether the pointer lies on the delete button of the row at rowRect.
    bool deleteButtonHit(const QRect &rowRect) const;

    // Draws one row: composes it in the row buffer and copies that to painter at rowRect's top left.
    virtual void drawRow(QPainter &painter, int row, const QRect &rowRect, bool selected);

    // The texts a row shows; empty when the row has no lap.
    LapRowTexts rowTexts(int row) const;
    static LapRowTexts lapRowTexts(const QList<DateTime> &laps, int lapIndex, const QString &prefix);
    // The label, lap-time and total rectangles inside a row of rowSize, for a display scale.
    static std::array<QRect, 3> textRects(const QSize &rowSize, double scale);
    // Every part of a row of rowSize with the parts shown.
    static LapColumnRects columnRects(const QSize &rowSize, double scale, const LapListColumns &columns);
    // The difference's and marks' colours on a row state's colours (remembered for the last looks).
    static LapSignalColors signalColors(const OrvantaLookState &state);
    // Whether the rows reach the list's height; rows then get a line at their right edge.
    bool rowsFillList() const;

    QSize sizeHint() const override;

    // The item view's geometry is the list's own: every row has the same height, so a row's
    // place follows from its number and the first visible row, and nothing is laid out.
    QRect visualRect(const QModelIndex &index) const override;
    QModelIndex indexAt(const QPoint &point) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    void doItemsLayout() override;

signals:
    // Hides the item view's selectionChanged (on purpose: see LapItemView).
    void selectionChanged(int row);
    void deleteRequested();
    void editRequested();
    void contextMenuRequestedAt(const QPoint &globalPos);
    // The columns shown, their titles, the scale, the palette or the model changed: what the
    // header shows follows.
    void headerChanged();

protected:
    // The pointer position in global coordinates; tests put the pointer where they need it.
    virtual QPoint globalCursorPos() const;

    bool viewportEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void updateGeometries() override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    bool isIndexHidden(const QModelIndex &index) const override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void onPointerMoved(const QPoint &pos);
    void onPointerLeft();
    bool onPressed();
    void onDoubleClicked();
    bool handleKey(int key);
    void showContextMenu(const QPoint &pos, bool fromMouse, const QPoint &globalPos);

    void onRowsRemoved(int first, int last);
    void onModelReset();
    bool ownsModel() const { return m_model && m_model == m_ownModel; }

    void followSelection();
    void takeOutsideSelection();
    void moveSelection(int row);
    void ensureVisible(int row);
    void updateRow(int row);
    void updateScrollBar();
    void countChanged();
    // Repaints every row, at most once per kRepaintSpacingMs: laps may come faster than a screen
    // shows them (a key held down, a script), and each moves every row.
    void repaintAllRows();
    static constexpr int kRepaintSpacingMs = 15;
    void drawRowTexts(QPainter &painter, int row, const QSize &rowSize, const OrvantaLookState &look);
    void drawRowExtras(QPainter &painter, int row, const QSize &rowSize, const OrvantaLookState &look);
    void giveModelTexts();
    const QPixmap &deleteImage(qreal devicePixelRatio);
    static QAbstractItemDelegate *makeLapRowDelegate(LapListView *list);

    QPointer<LapModel> m_model;
    QAbstractProxyModel *m_rows = nullptr;   // the lap model's rows as the item view shows them
    LapModel *m_ownModel = nullptr;   // the model of a list given by setLaps
    QString m_lapPrefix = QStringLiteral("Lap ");
    double m_scale = 1.0;
    int m_itemHeight = 36;
    int m_itemIndex = -1;
    int m_topIndex = 0;
    QElapsedTimer m_lastFullRepaint;
    QTimer *m_repaintTimer = nullptr;
    int m_hotRow = -1;
    int m_updateLock = 0;
    bool m_scrollBarDirty = false;
    bool m_dragSelecting = false;
    // The selection model is being set from itemIndex, or moved by a change of the model.
    bool m_followingSelection = false;

    QImage m_rowBuffer;
    LapRowTextPainter m_textPainter;
    // A row's fill and lines as composed for a look (normal, selected, hot) and with or without
    // the right-hand line, with the colours they were made of.
    struct RowBackground
    {
        QImage image;
        std::array<QRgb, 4> colors{};
    };
    RowBackground m_backgrounds[3][2];
    const OrvantaTheme *m_theme;
    QString m_fontFace;
    QFont m_labelFont;
    QFont m_timeFont;
    QFont m_noteFont;
    LapListColumns m_columns;
    QString m_titles[LapModel::ColumnCount] = {QStringLiteral("Lap"), QStringLiteral("Lap time"), QStringLiteral("Total"),
                                               QStringLiteral("Difference"), QStringLiteral("Note")};
    QString m_markTexts[2] = {QStringLiteral("fastest"), QStringLiteral("slowest")};
    QPixmap m_deleteImage;
    qreal m_deleteImageRatio = 0;
};

// Draws a focus indication on the lap list while it has the keyboard focus from the keyboard:
// around the selected row, or around the whole list when no row is selected. The rows' painting
// stays as it is.
void attachLapListFocusFrame(LapListView *list);

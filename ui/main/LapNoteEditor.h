#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

class LapListView;
struct LapListColumns;
class QLineEdit;

// Edits the note of a lap in place: a line editor over the row's note area, the right part of
// the row between the total and the delete button. It opens on a double-click in the note area,
// on Enter on the selected row, and when asked (the lap menu's Edit Note...). Enter keeps the
// text, Escape drops it, and leaving the editor (a click elsewhere, another window) keeps it. The
// text goes to the lap it was opened on, through the lap model's note column, even when laps are
// taken meanwhile; it is dropped when that lap goes or the laps are replaced. The list keeps every
// other key and click as it is.
class LapNoteEditor : public QObject
{
    Q_OBJECT

public:
    // Attached to the list for its life; the editor is a child of the list's viewport.
    explicit LapNoteEditor(LapListView *list);

    // Opens the editor on a row of the list (selecting it); false when the row shows no lap or
    // the list has no model whose notes can be edited.
    bool open(int row);
    // The selected row, as Enter opens it.
    bool openSelected();
    bool isOpen() const { return m_lapIndex >= 0; }
    // The lap being edited (index into the laps, oldest first), -1 while closed.
    qsizetype lapIndex() const { return m_lapIndex; }
    // Keeps the text as the lap's note and closes; drops it and closes.
    void commit();
    void cancel();
    QLineEdit *lineEdit() const { return m_edit; }

    // The note area of a row at rowRect, for a display scale and the columns shown: the row's note
    // column, 3 pixels inside the row's top and bottom; empty when the row is too narrow to leave
    // it 60 pixels (scaled).
    static QRect noteArea(const QRect &rowRect, double scale, const LapListColumns &columns);
    // Where the editor stands on a row: its note area, or, on a row too narrow for one, the row
    // from its label to the delete button.
    static QRect editorRect(const QRect &rowRect, double scale, const LapListColumns &columns);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void close(bool keep);
    void place();
    void followRemovedRows(int first, int last);
    void followModel();

    LapListView *m_list;
    QLineEdit *m_edit;
    QPointer<QObject> m_model; // the model the signals below come from
    qsizetype m_lapIndex = -1;
    bool m_closing = false;
};

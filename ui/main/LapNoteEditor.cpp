/*
 * Edits a lap's note in place with a single line edit laid over the lap's row. The lap is
 * remembered by its index, m_lapIndex, and its row is looked up again whenever the editor is
 * placed or the note stored. Event filters on the edit, the list and its viewport open the editor
 * and end it, while signals from the model and the scroll bar adjust the index, move the editor or
 * cancel it. Both commit and cancel end in close, the one place where the text is written to the
 * model.
 */
#include "ui/main/LapNoteEditor.h"

#include "i18n/OrvantaForms.h"
#include "i18n/OrvantaLanguages.h"
#include "stopwatch/LapModel.h"
#include "stopwatch/Stopwatch.h"
#include "ui/main/LapListView.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

int scaled(int pixels, double scale)
{
    return static_cast<int>(std::trunc(pixels * scale));
}

// The keypad's Enter carries KeypadModifier, so that one is masked out; with Shift, Ctrl or Alt
// held the key does not count.
bool isEnter(const QKeyEvent *key)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

// The edit is a child of the viewport, so the rectangles from itemRect serve as its geometry
// unchanged and it is clipped with the rows.
LapNoteEditor::LapNoteEditor(LapListView *list)
    : QObject(list)
    , m_list(list)
    , m_edit(new QLineEdit(list->viewport()))
{
    setObjectName(u"lapNoteEditor"_s);
    m_edit->setObjectName(u"edtLapNote"_s);
    m_edit->setMaxLength(int(kMaxLapNoteLength));
    m_edit->setFrame(true);
    m_edit->hide();
    m_edit->installEventFilter(this);
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
    connect(list->verticalScrollBar(), &QScrollBar::valueChanged, this, &LapNoteEditor::place);
}

QRect LapNoteEditor::noteArea(const QRect &rowRect, double scale, const LapListColumns &columns)
{
    // The row's note column, as the list paints it.
    const QRect note = LapListView::columnRects(rowRect.size(), scale, columns).note;
    const int left = rowRect.left() + note.left();
    // QRect::right() is the last pixel inside, hence the 1: a note at 462 that is 100 wide has
    // right() 561 and ends at 562.
    const int right = rowRect.left() + note.right() + 1;
    // An empty result means the column is too narrow to type in: at a scale of 1.5, anything under
    // 90 pixels.
    if (right - left < scaled(60, scale))
        return QRect();
    return QRect(left, rowRect.top() + 3, right - left, rowRect.height() - 6);
}

// Without a usable note column the editor covers the row from the label to the delete button, at
// least one pixel wide.
QRect LapNoteEditor::editorRect(const QRect &rowRect, double scale, const LapListColumns &columns)
{
    const QRect area = noteArea(rowRect, scale, columns);
    if (!area.isEmpty())
        return area;
    const int left = rowRect.left() + 14;
    const int right = LapListView::deleteButtonRect(rowRect).left() - 4;
    return QRect(left, rowRect.top() + 3, qMax(right - left, 1), rowRect.height() - 6);
}

void LapNoteEditor::followModel()
{
    LapModel *model = m_list->model();
    // Returning for the same model keeps each signal connected once; a second connection would
    // shift m_lapIndex twice for one removal.
    if (m_model == model)
        return;
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (!model)
        return;
    // Heard before the removal, while rowOfLap still answers in the same row numbers as first and
    // last.
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int last) { followRemovedRows(first, last); });
    connect(model, &QAbstractItemModel::rowsInserted, this, &LapNoteEditor::place);
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &LapNoteEditor::cancel);
    connect(model, &QAbstractItemModel::layoutChanged, this, &LapNoteEditor::place);
}

bool LapNoteEditor::open(int row)
{
    LapModel *model = m_list->model();
    const int lapIndex = m_list->lapIndexOfRow(row);
    // Refused before anything changes, so an editor already open on another lap stays as it is.
    if (!model || lapIndex < 0 || !(model->flags(model->index(row, LapModel::NoteColumn)) & Qt::ItemIsEditable))
        return false;
    // The earlier note has to be stored before m_lapIndex changes, as close takes the lap to write
    // from it.
    if (isOpen())
        commit();
    followModel();
    m_list->setItemIndex(row);
    m_lapIndex = lapIndex;
    m_edit->setAccessibleName(catalogText(languagesOf(m_list), 295, u"Note"_s));
    m_edit->setText(model->data(model->index(row, LapModel::NoteColumn), Qt::EditRole).toString());
    m_edit->selectAll();
    // Needs m_lapIndex set above, and runs before show so that the editor does not appear at its
    // previous place.
    place();
    m_edit->show();
    m_edit->raise();
    m_edit->setFocus(Qt::OtherFocusReason);
    return true;
}

bool LapNoteEditor::openSelected()
{
    return m_list->itemIndex() >= 0 && open(m_list->itemIndex());
}

void LapNoteEditor::place()
{
    if (!isOpen() || !m_list->model())
        return;
    const int row = m_list->model()->rowOfLap(m_lapIndex);
    if (row < 0)
        return;
    m_edit->setGeometry(editorRect(m_list->itemRect(row), m_list->scale(), m_list->columns()));
}

// Keeps m_lapIndex on the same lap. With 8 laps, newest on top, lap index 5 is in row 2; removing
// rows 4 to 5 takes two older laps, so the index becomes 3. Removing rows 0 to 1 takes newer laps
// and leaves it at 5.
void LapNoteEditor::followRemovedRows(int first, int last)
{
    if (!isOpen() || !m_list->model())
        return;
    const LapModel *model = m_list->model();
    const int row = model->rowOfLap(m_lapIndex);
    if (row >= first && row <= last) {
        // The lap being noted goes: so does what was typed for it.
        cancel();
        return;
    }
    // Rows below ours hold older laps; the laps after a removed older one move down by one each.
    if (row < first)
        m_lapIndex -= last - first + 1;
}

void LapNoteEditor::commit()
{
    close(true);
}

void LapNoteEditor::cancel()
{
    close(false);
}

void LapNoteEditor::close(bool keep)
{
    // Hiding a focused edit sends it a FocusOut, whose handler calls commit; m_closing makes that
    // nested call return, so a cancelled text is not stored.
    if (!isOpen() || m_closing)
        return;
    m_closing = true;
    const qsizetype lapIndex = m_lapIndex;
    m_lapIndex = -1;
    LapModel *model = m_list->model();
    if (keep && model) {
        // The lap is looked up anew, and if it has no row the text is dropped.
        const int row = model->rowOfLap(lapIndex);
        if (row >= 0)
            model->setData(model->index(row, LapModel::NoteColumn), m_edit->text(), Qt::EditRole);
    }
    // Read before hide, which takes the focus away. The list gets the focus only if the editor
    // still had it, so a click into another widget keeps its focus there.
    const bool hadFocus = m_edit->hasFocus();
    m_edit->hide();
    if (hadFocus)
        m_list->setFocus(Qt::OtherFocusReason);
    m_closing = false;
}

bool LapNoteEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            if (isEnter(key)) {
                commit();
                // The key is used up here; passed on, it could climb to the list, where the branch
                // below would open the editor again.
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                cancel();
                return true;
            }
            break;
        }
        case QEvent::FocusOut:
            // A click elsewhere or another window keeps what was typed; a menu or a pop-up that
            // opens over the editor does not end it.
            if (static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
                commit();
            break;
        default:
            break;
        }
        return false;
    }
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        // Enter on the selected row opens the editor; the list still sees the key.
        if (isEnter(static_cast<QKeyEvent *>(event)) && !isOpen())
            openSelected();
        return false;
    }
    if (watched == m_list->viewport()) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            const QPoint pos = mouse->position().toPoint();
            const int row = m_list->itemAtPos(pos);
            // Tests noteArea and not editorRect, whose fallback also covers the label and times.
            // Once opened, the event stops here and the list's own double-click does not run;
            // elsewhere it goes on to the list.
            if (mouse->button() == Qt::LeftButton && row >= 0
                && noteArea(m_list->itemRect(row), m_list->scale(), m_list->columns()).contains(pos) && open(row)) {
                return true;
            }
        } else if (event->type() == QEvent::Resize) {
            // The note column ends at the delete button, so its width changes with that of the
            // row.
            place();
        }
    }
    return false;
}

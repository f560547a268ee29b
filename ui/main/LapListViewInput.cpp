// Mouse and keys of the lap list: hot-row tracking, the delete button, selection moves.

#include "ui/main/LapListView.h"

#include "stopwatch/TimeText.h"
#include "ui/widgets/OrvantaTheme.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QFile>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

// Turns the pointer, key and context-menu events of the lap list into a hot row, a selected row
// and signals. Moves set m_hotRow and leaving clears it; presses and double-clicks then test the
// delete button of that row, not of the row under the event. A left press selects before the
// button is tested, and m_dragSelecting lets later moves carry the selection along. Deleting,
// editing and the menu are only requested by signal here, and the delete and edit signals carry no
// row, so the selection has to be right before they go out.
void LapListView::onPointerMoved(const QPoint &pos)
{
    const int row = itemAtPos(pos);
    if (m_hotRow == -1 || m_hotRow != row) {
        const int old = m_hotRow;
        m_hotRow = row;
        if (old != -1)
            repaintRow(old);
        repaintRow(row);
    } else {
        // Still over the same row: the delete button's outline follows the pointer.
        repaintRow(m_hotRow);
    }
}

void LapListView::onPointerLeft()
{
    const int old = m_hotRow;
    // Cleared before the repaint, because drawRow picks the hot look and the delete button by
    // comparing its row with m_hotRow.
    m_hotRow = -1;
    if (old != -1)
        repaintRow(old);
}

bool LapListView::onPressed()
{
    // The range test covers a hot row that no longer exists: with 3 rows left, a hot row of 3
    // fails 3 > 2 and nothing is deleted.
    if (m_hotRow < 0 || m_hotRow > count() - 1 || !deleteButtonHit(itemRect(m_hotRow)))
        return false;
    setItemIndex(m_hotRow);
    emit deleteRequested();
    return true;
}

void LapListView::onDoubleClicked()
{
    if (m_hotRow >= 0 && m_hotRow <= count() - 1 && deleteButtonHit(itemRect(m_hotRow)))
        return;
    // Edit acts on the selected row only.
    if (m_itemIndex >= 0)
        emit editRequested();
}

void LapListView::mousePressEvent(QMouseEvent *event)
{
    m_dragSelecting = false;
    if (event->button() == Qt::LeftButton) {
        const int row = itemAtPos(event->position().toPoint());
        if (row >= 0)
            setItemIndex(row);
    }
    const bool deleted = onPressed();
    // A press that hit the delete button starts no drag, or the next move with the button held
    // would change the selection.
    m_dragSelecting = event->button() == Qt::LeftButton && !deleted;
    event->accept();
}

void LapListView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // The button state is tested too, so a release that never reached the list does not leave
    // plain moves selecting rows.
    if (m_dragSelecting && (event->buttons() & Qt::LeftButton)) {
        const int row = itemAtPos(pos);
        if (row >= 0)
            setItemIndex(row);
    }
    onPointerMoved(pos);
    event->accept();
}

void LapListView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragSelecting = false;
    event->accept();
}

void LapListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A quick second click on the delete button would delete the lap that has just moved into
    // its place; a double-click there deletes one lap only. Elsewhere the second press selects
    // as a press does, then the double-click runs.
    if (m_hotRow >= 0 && m_hotRow < count() && deleteButtonHit(itemRect(m_hotRow))) {
        event->accept();
        return;
    }
    mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        onDoubleClicked();
}

// Returns true for its keys even with no row selected, so keyPressEvent accepts them and passes
// them no further.
bool LapListView::handleKey(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_itemIndex >= 0)
            emit editRequested();
        return true;
    case Qt::Key_Delete:
        if (m_itemIndex >= 0)
            emit deleteRequested();
        return true;
    default:
        return false;
    }
}

void LapListView::moveSelection(int row)
{
    // With no rows the upper bound below would be -1, under the lower one, which std::clamp does
    // not allow. With 5 rows, 7 becomes 4 and -1 becomes 0.
    if (count() == 0)
        return;
    setItemIndex(std::clamp(row, 0, count() - 1));
}

void LapListView::keyPressEvent(QKeyEvent *event)
{
    if (handleKey(event->key())) {
        event->accept();
        return;
    }
    // One row less than fits, so a row stays in sight across a page step: 8 visible rows step by
    // 7, and a single one still steps by 1.
    const int page = std::max(1, visibleRowCount() - 1);
    const int sel = m_itemIndex;
    switch (event->key()) {
    case Qt::Key_Up:
        moveSelection(sel < 0 ? 0 : sel - 1);
        break;
    case Qt::Key_Down:
        moveSelection(sel < 0 ? 0 : sel + 1);
        break;
    case Qt::Key_PageUp:
        moveSelection(sel < 0 ? 0 : sel - page);
        break;
    case Qt::Key_PageDown:
        moveSelection(sel < 0 ? 0 : sel + page);
        break;
    case Qt::Key_Home:
        moveSelection(0);
        break;
    case Qt::Key_End:
        moveSelection(count() - 1);
        break;
    default:
        // Goes past QListView on purpose of its own key handling, such as search by typing, which
        // does not run here.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void LapListView::showContextMenu(const QPoint &pos, bool fromMouse, const QPoint &globalPos)
{
    // A click selects the row under it so that the menu's commands act on that lap; a menu opened
    // by key keeps the selection.
    if (fromMouse) {
        const int row = itemAtPos(pos);
        if (row >= 0 && row <= count() - 1)
            setItemIndex(row);
    }
    emit contextMenuRequestedAt(globalPos);
}

void LapListView::contextMenuEvent(QContextMenuEvent *event)
{
    showContextMenu(event->pos(), event->reason() == QContextMenuEvent::Mouse, event->globalPos());
    event->accept();
}

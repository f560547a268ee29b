#include "ui/main/LapListView.h"

#include <QFocusEvent>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

// The focus indication over the lap list's rows, in a layer of its own above them.
class LapListFocusFrame : public QWidget
{
public:
    explicit LapListFocusFrame(LapListView *list)
        : QWidget(list->viewport())
        , m_list(list)
        , m_viewport(list->viewport())
    {
        setObjectName(u"focusFrame"_s);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(list->viewport()->rect());
        list->viewport()->installEventFilter(this);
        list->installEventFilter(this);
        connect(list, &LapListView::selectionChanged, this, qOverload<>(&QWidget::update));
        raise();
        show();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The list may be on its way out here (it loses the focus in its destruction): only the
        // pointers are compared.
        if (watched == m_viewport && event->type() == QEvent::Resize)
            setGeometry(m_viewport->rect());
        else if (watched == m_list && event->type() == QEvent::FocusIn) {
            // The frame is for whoever works the list from the keyboard: a click that focuses the
            // list shows the rows as they always look, without it. Focus coming back with the
            // window keeps what it was.
            switch (static_cast<QFocusEvent *>(event)->reason()) {
            case Qt::MouseFocusReason:
                m_fromKeyboard = false;
                break;
            case Qt::ActiveWindowFocusReason:
            case Qt::PopupFocusReason:
                break;
            default:
                m_fromKeyboard = true;
                break;
            }
            update();
        } else if (watched == m_list && event->type() == QEvent::KeyPress && !m_fromKeyboard) {
            m_fromKeyboard = true;
            update();
        } else if (watched == m_list && event->type() == QEvent::FocusOut) {
            update();
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        if (!m_list->hasFocus() || !m_fromKeyboard)
            return;
        const int row = m_list->itemIndex();
        const QRect frame = (row >= 0 ? m_list->itemRect(row) : rect()).adjusted(2, 2, -2, -2);
        if (!frame.intersects(rect()))
            return;
        // A dotted line on the frame's outermost pixels, in the colour of the window's text.
        QPainter painter(this);
        painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(frame.adjusted(0, 0, -1, -1));
    }

private:
    LapListView *m_list;
    QWidget *m_viewport;
    bool m_fromKeyboard = false;
};

} // namespace

void attachLapListFocusFrame(LapListView *list)
{
    if (list && !list->viewport()->findChild<QWidget *>(u"focusFrame"_s, Qt::FindDirectChildrenOnly))
        new LapListFocusFrame(list);
}

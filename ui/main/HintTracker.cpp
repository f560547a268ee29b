#include "ui/main/HintTracker.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

#include <algorithm>

namespace {

constexpr int BelowPointer = 21; // the platform's hint offset below the pointer
constexpr int AbovePointer = 2;  // the gap between a hint above the pointer and the pointer

} // namespace

QPoint hintPosition(const QSize &hint, const QPoint &pointer, const QRect &workArea)
{
    if (workArea.isEmpty())
        return pointer + QPoint(0, BelowPointer);
    // Right and bottom edges outside the rectangle; 64 bits, whatever the sizes.
    const qint64 areaRight = qint64(workArea.x()) + workArea.width();
    const qint64 areaBottom = qint64(workArea.y()) + workArea.height();
    qint64 y = qint64(pointer.y()) + BelowPointer;
    if (y + hint.height() > areaBottom)
        y = qint64(pointer.y()) - AbovePointer - hint.height();
    y = std::max<qint64>(std::min<qint64>(y, areaBottom - hint.height()), workArea.y());
    const qint64 x = std::max<qint64>(std::min<qint64>(pointer.x(), areaRight - hint.width()), workArea.x());
    return QPoint(int(x), int(y));
}

TrackingTooltip::TrackingTooltip() = default;

TrackingTooltip::~TrackingTooltip()
{
    delete m_window;
}

void TrackingTooltip::show(const QString &text, const QPoint &pointerPos)
{
    if (!m_window) {
        m_window = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        m_window->setObjectName(QStringLiteral("trackingTooltip"));
        m_window->setTextFormat(Qt::PlainText);
        m_window->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_window->setAttribute(Qt::WA_ShowWithoutActivating);
        m_window->setForegroundRole(QPalette::ToolTipText);
        m_window->setBackgroundRole(QPalette::ToolTipBase);
        m_window->setAutoFillBackground(true);
        m_window->setPalette(QToolTip::palette());
        m_window->setMargin(3);
        m_window->setFrameStyle(QFrame::Box | QFrame::Plain);
    }
    m_text = text;
    m_window->setText(text);
    m_window->adjustSize();
    QScreen *screen = QGuiApplication::screenAt(pointerPos);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect workArea = screen ? screen->availableGeometry() : QRect();
    m_window->move(hintPosition(m_window->frameGeometry().size(), pointerPos, workArea));
    m_window->show();
    m_window->raise();
}

void TrackingTooltip::hide()
{
    m_text.clear();
    if (m_window)
        m_window->hide();
}

bool TrackingTooltip::isVisible() const
{
    return m_window && m_window->isVisible();
}

HintTracker::HintTracker(QObject *parent)
    : QObject(parent)
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &HintTracker::showHint);
    qApp->installEventFilter(this);
}

HintTracker::~HintTracker()
{
    qApp->removeEventFilter(this);
}

bool HintTracker::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ToolTip:
        // The platform's own hint window never shows.
        return true;
    case QEvent::Enter:
        // A window entered as a whole (shown or uncovered under the pointer) changes no hint.
        if (auto *widget = qobject_cast<QWidget *>(watched); widget && !(widget->isWindow() && widget->toolTip().isEmpty())) {
            m_leaving = false;
            hintChanged(widget);
        }
        break;
    case QEvent::Leave:
        // Moving straight onto the next control brings its Enter right after this Leave: that is
        // one change of hint, from this control's to the next one's, not two.
        if (watched == m_control.data() && !m_leaving) {
            m_leaving = true;
            QTimer::singleShot(0, this, [this] {
                if (m_leaving) {
                    m_leaving = false;
                    hintChanged(nullptr);
                }
            });
        }
        break;
    case QEvent::StatusTip:
        // A menu item's hint only changes the current hint: a visible tooltip goes.
        if (qobject_cast<QMenu *>(watched))
            hintChanged(nullptr);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
        if (m_tooltip.isVisible() || m_timer->isActive())
            hintChanged(nullptr);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void HintTracker::hintChanged(QWidget *control)
{
    // The hint of a control without one of its own is its parent's, as a child of a button is.
    QWidget *owner = control;
    while (owner && owner->toolTip().isEmpty() && !owner->isWindow())
        owner = owner->parentWidget();
    const QString hint = owner ? owner->toolTip() : QString();
    if (owner == m_control.data() && hint == m_hint)
        return; // within the same control: neither moved nor shown again
    if (m_tooltip.isVisible()) {
        m_tooltip.hide();
        m_pause = ShortHintPause;
    } else {
        m_pause = HintPause;
    }
    m_control = owner;
    m_hint = hint;
    m_timer->stop();
    if (!hint.isEmpty())
        m_timer->start(m_pause);
}

void HintTracker::showHint()
{
    if (m_hint.isEmpty() || !m_control || !m_control->isVisible())
        return;
    m_pause = HintPause;
    if (m_tooltip.isVisible() && m_tooltip.text() == m_hint)
        return;
    // Just below the pointer, where the platform would put its hint, where there is room.
    m_tooltip.show(m_hint, QCursor::pos());
}

#include "settings/FormPlacement.h"

#include "common/OrvantaLibGui.h"
#include "settings/AppIniClass.h"
#include "settings/WindowSystemPosition.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// The frame around the client area as the window system reports it; empty while the window has
// no native window yet.
QMargins frameMargins(const QWidget *window)
{
    if (!window->testAttribute(Qt::WA_WState_Created))
        return {};
    const QWindow *handle = window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

// Gives the window the outer frame `frame` around a frame of the given margins. Before the
// window exists its position is that of the frame and the margins are not known yet.
void placeOuterFrame(QWidget *window, const QRect &frame, const QMargins &margins)
{
    const QSize client(qMax(1, frame.width() - margins.left() - margins.right()),
                       qMax(1, frame.height() - margins.top() - margins.bottom()));
    if (!window->testAttribute(Qt::WA_WState_Created)) {
        window->move(frame.topLeft());
        window->resize(client);
        return;
    }
    window->setGeometry(QRect(frame.topLeft() + QPoint(margins.left(), margins.top()), client));
}

QRect workAreaNear(const QWidget *window, const QPoint &point)
{
    QScreen *screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// A stored size never exceeds the work area: a window larger than every screen cannot be used
// and would not even paint.
QSize boundToWorkArea(const QSize &size, const QRect &workArea)
{
    if (workArea.isEmpty())
        return size;
    return QSize(qBound(1, size.width(), workArea.width()), qBound(1, size.height(), workArea.height()));
}

// Stored positions and sizes may be anything a file holds. Before any rectangle is made they are
// brought, in 64 bits, into a range in which every edge and sum of a placement fits an int: a
// position within this many pixels of the origin, a size from 1 to this many pixels (Qt's own
// largest widget size). A window placed that far off is pulled into its work area when shown.
constexpr qint64 PlacementLimit = QWIDGETSIZE_MAX;

int clampedPosition(qint64 value)
{
    return int(std::clamp(value, -PlacementLimit, PlacementLimit));
}

int clampedSize(qint64 value)
{
    return int(std::clamp(value, qint64(1), PlacementLimit));
}

// The stored value, or nothing when the store has none that converts.
std::optional<int> storedInteger(const AppIni &ini, const QString &name)
{
    constexpr int low = std::numeric_limits<int>::min();
    constexpr int high = std::numeric_limits<int>::max();
    const int value = ini.readInteger(name, low);
    if (value != low)
        return value;
    if (ini.readInteger(name, high) != high)
        return low;
    return std::nullopt;
}

struct Placement
{
    QRect frame; // outer frame in the normal state
    bool maximized = false; // maximised or minimised: only the state is written
};

// Puts a window where its placement says once the window manager has framed it, and remembers
// the normal placement while the window is in full screen. Lives as a child of its window.
class FramePlacement : public QObject
{
    Q_OBJECT

public:
    static FramePlacement *of(QWidget *window)
    {
        if (auto *placement = window->findChild<FramePlacement *>(QString(), Qt::FindDirectChildrenOnly))
            return placement;
        return new FramePlacement(window);
    }

    // The outer frame the window gets in the normal state once its frame is known. Dimensions
    // that were not stored keep the client size; a position that was not stored is centred.
    void setPending(const QRect &frame, bool keepClientWidth, bool keepClientHeight, bool centreLeft, bool centreTop)
    {
        m_pending = frame;
        m_keepClientWidth = keepClientWidth;
        m_keepClientHeight = keepClientHeight;
        m_centreLeft = centreLeft;
        m_centreTop = centreTop;
        m_checkFrame.reset();
        if (m_framed)
            applyPending();
    }

    void keepInWorkAreaOnceFramed()
    {
        if (m_framed)
            keepInWorkArea(m_window);
        else
            m_keepInWorkArea = true;
    }

    void beginFullScreen()
    {
        if (m_fullScreen)
            return;
        m_normal = toStore();
        m_normalMargins = frameMargins(m_window);
        // A maximised window keeps what it still has to get in the normal state.
        if (!m_normal.maximized)
            m_pending.reset();
        m_checkFrame.reset();
        m_fullScreen = true;
    }

    void endFullScreen()
    {
        if (!m_fullScreen)
            return;
        m_fullScreen = false;
        if (m_normal.maximized || !isNormal())
            return;
        // The frame the window had before is put back at once, with the margins it had then (in
        // full screen there is no frame).
        placeAndCheck(m_normal.frame, m_normalMargins);
    }

    Placement toStore() const
    {
        if (m_fullScreen)
            return m_normal;
        if (m_window->isMaximized() || m_window->isMinimized())
            return {QRect(), true};
        if (m_pending)
            return {*m_pending, false};
        if (m_checkFrame)
            return {*m_checkFrame, false};
        return {outerFrame(m_window), false};
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window) {
            switch (event->type()) {
            case QEvent::Show:
                m_shown = true;
                watchNativeWindow();
                break;
            case QEvent::WindowStateChange:
                if (m_framed && !m_fullScreen && isNormal())
                    applyPending();
                break;
            case QEvent::Move:
            case QEvent::Resize:
                if (event->type() == QEvent::Move && !event->spontaneous())
                    programAskedPosition();
                if (m_shown && !m_placing && !event->spontaneous())
                    programMoved();
                if (m_shown)
                    m_verify.start();
                break;
            default:
                break;
            }
        } else if (watched == m_nativeWindow) {
            switch (event->type()) {
            case QEvent::Expose:
                if (!m_framed && m_nativeWindow->isExposed())
                    QMetaObject::invokeMethod(this, [this] { framed(); }, Qt::QueuedConnection);
                if (m_nativeWindow->isExposed())
                    m_verify.start();
                break;
            case QEvent::Move:
            case QEvent::Resize:
                m_verify.start();
                // The window manager's answer, also when the widget's geometry stays as it was
                // asked for. Where the window system sizes windows on its own (Wayland, as a
                // window leaves full screen) the widget takes the new size only after this event,
                // so the check waits until it has.
                if (windowPositionsKnown())
                    checkFrame();
                else
                    QMetaObject::invokeMethod(this, [this] { checkFrame(); }, Qt::QueuedConnection);
                break;
            default:
                break;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    explicit FramePlacement(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        // Once the window system's answers have stopped coming for a while, its position is
        // compared with Qt's.
        m_verify.setSingleShot(true);
        m_verify.setInterval(VerifyDelayMs);
        connect(&m_verify, &QTimer::timeout, this, &FramePlacement::verifyPosition);
        window->installEventFilter(this);
        if (window->isVisible())
            watchNativeWindow();
    }

    void watchNativeWindow()
    {
        QWindow *handle = m_window->windowHandle();
        if (!handle || handle == m_nativeWindow)
            return;
        m_nativeWindow = handle;
        handle->installEventFilter(this);
        if (handle->isExposed())
            framed();
    }

    bool isNormal() const
    {
        return !(m_window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    }

    // The window manager has framed the shown window: its frame margins are known now.
    void framed()
    {
        if (m_framed)
            return;
        m_framed = true;
        if (!m_fullScreen && isNormal())
            applyPending();
        if (m_keepInWorkArea) {
            m_keepInWorkArea = false;
            m_placing = true;
            keepInWorkArea(m_window);
            m_placing = false;
            if (m_checkFrame)
                m_checkFrame = outerFrame(m_window);
        }
    }

    void applyPending()
    {
        if (!m_pending)
            return;
        const QMargins margins = frameMargins(m_window);
        QRect frame = *m_pending;
        m_pending.reset();
        if (m_keepClientWidth)
            frame.setWidth(m_window->width() + margins.left() + margins.right());
        if (m_keepClientHeight)
            frame.setHeight(m_window->height() + margins.top() + margins.bottom());
        const QRect area = workAreaNear(m_window, frame.topLeft());
        frame.setSize(boundToWorkArea(frame.size(), area));
        const QPoint centred = centeredFramePosition(area, frame.width(), frame.height());
        if (m_centreLeft)
            frame.moveLeft(centred.x());
        if (m_centreTop)
            frame.moveTop(centred.y());
        placeAndCheck(frame, margins);
    }

    void programAskedPosition()
    {
        m_asked = m_window->geometry().topLeft();
        m_askedAt.start();
    }

    // A window manager that frames a window late can answer with a position the window does not
    // have, after its real one (openbox woken from a pause: the window stands at 0,631, Qt is
    // told 0,0, and no later answer puts it right), and the window would be stored at the wrong
    // place and jump at the next drag. So Qt's position is checked against the window system's
    // own once things have settled, and taken from the window system where they differ. While a
    // move the program asked for may still be on its way (the window system has the window
    // elsewhere, and the request is recent), or a button is held (a drag), the check waits.
    void verifyPosition()
    {
        if (!m_nativeWindow || !m_window->isVisible() || m_placing || m_fullScreen || !isNormal())
            return;
        if (QGuiApplication::mouseButtons() != Qt::NoButton) {
            m_verify.start();
            return;
        }
        const std::optional<QPoint> actual = windowSystemPosition(m_nativeWindow);
        if (!actual || *actual == m_window->geometry().topLeft())
            return;
        if (m_askedAt.isValid() && *actual != m_asked && m_askedAt.elapsed() < RequestAnswerMs) {
            m_verify.start();
            return;
        }
        m_placing = true;
        m_window->setGeometry(QRect(*actual, m_window->size()));
        m_placing = false;
        if (m_checkFrame)
            m_checkFrame = outerFrame(m_window);
    }

    // The program itself has moved or resized the shown window: that placement is the one that
    // counts, also before the window manager has framed the window.
    void programMoved()
    {
        m_pending.reset();
        m_checkFrame.reset();
        m_keepInWorkArea = false;
    }

    // The frame margins known when the window was placed can be out of date (the window manager
    // changes the frame as the window leaves full screen or the maximised state), so its answer
    // is checked: the window gets the frame it was given if it does not have it.
    void checkFrame()
    {
        if (!m_checkFrame || !m_nativeWindow || m_placing || m_fullScreen || !isNormal())
            return;
        const QMargins margins = frameMargins(m_window);
        if (margins.isNull() && !m_checkMargins.isNull())
            return; // not told yet
        const QRect wanted = *m_checkFrame;
        m_checkFrame.reset();
        const QRect actual = m_nativeWindow->geometry().marginsAdded(margins);
        // Where positions are not told, the size is all there is to check.
        if (windowPositionsKnown() ? actual != wanted : actual.size() != wanted.size())
            place(wanted, margins);
    }

    void place(const QRect &frame, const QMargins &margins)
    {
        m_placing = true;
        placeOuterFrame(m_window, frame, margins);
        m_placing = false;
    }

    void placeAndCheck(const QRect &frame, const QMargins &margins)
    {
        const QRect before = m_window->geometry();
        place(frame, margins);
        if (m_window->geometry() == before)
            return; // nothing asked of the window manager, no answer to wait for
        m_checkFrame = frame;
        m_checkMargins = margins;
    }

    QWidget *m_window;
    QPointer<QWindow> m_nativeWindow;
    bool m_shown = false;
    bool m_framed = false;
    bool m_placing = false;
    std::optional<QRect> m_pending;
    bool m_keepClientWidth = false;
    bool m_keepClientHeight = false;
    bool m_centreLeft = false;
    bool m_centreTop = false;
    bool m_keepInWorkArea = false;
    bool m_fullScreen = false;
    Placement m_normal;
    QMargins m_normalMargins;
    std::optional<QRect> m_checkFrame;
    QMargins m_checkMargins;
    static constexpr int VerifyDelayMs = 200;
    static constexpr int RequestAnswerMs = 1000;
    QTimer m_verify;
    QPoint m_asked; // the client position the program last gave the window
    QElapsedTimer m_askedAt;
};

} // namespace

QRect outerFrame(const QWidget *window)
{
    if (!window->testAttribute(Qt::WA_WState_Created))
        return window->frameGeometry();
    return window->geometry().marginsAdded(frameMargins(window));
}

QPoint centeredFramePosition(const QRect &workArea, int width, int height)
{
    // C++ integer division truncates toward zero, as the placement rule wants.
    const int top = (workArea.height() - height) / 2 + workArea.top();
    const int left = (workArea.width() - width) / 2 + workArea.left();
    return QPoint(left, top);
}

void centerFormOnMonitor(QWidget *window)
{
    QScreen *screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = outerFrame(window);
    frame.moveTopLeft(centeredFramePosition(screen->availableGeometry(), frame.width(), frame.height()));
    placeOuterFrame(window, frame, frameMargins(window));
}

bool saveFormPlacement(AppIni &ini, QWidget *window, const QString &className, bool hasMaximizeButton)
{
    const Placement placement = FramePlacement::of(window)->toStore();
    AppIni::Batch batch(ini);
    if (placement.maximized) {
        ini.writeInteger(className + QStringLiteral("State"), 1);
        return batch.commit();
    }
    const QRect &frame = placement.frame;
    ini.writeInteger(className + QStringLiteral("Top"), frame.top());
    ini.writeInteger(className + QStringLiteral("Left"), frame.left());
    if (hasMaximizeButton) {
        ini.writeInteger(className + QStringLiteral("Height"), frame.height());
        ini.writeInteger(className + QStringLiteral("Width"), frame.width());
    }
    ini.writeInteger(className + QStringLiteral("State"), 0);
    return batch.commit();
}

void restoreFormPlacement(const AppIni &ini, QWidget *window, const QString &className,
                          bool centerFirst, bool hasMaximizeButton)
{
    if (centerFirst)
        centerFormOnMonitor(window);
    const bool maximized = window->isMaximized();
    const int state = ini.readInteger(className + QStringLiteral("State"), maximized ? 1 : 0);
    if (!maximized) {
        const QRect current = outerFrame(window);
        const std::optional<int> top = storedInteger(ini, className + QStringLiteral("Top"));
        const std::optional<int> left = storedInteger(ini, className + QStringLiteral("Left"));
        const std::optional<int> height = storedInteger(ini, className + QStringLiteral("Height"));
        const std::optional<int> width = storedInteger(ini, className + QStringLiteral("Width"));
        QRect frame(clampedPosition(left.value_or(current.left())), clampedPosition(top.value_or(current.top())),
                    clampedSize(width.value_or(current.width())), clampedSize(height.value_or(current.height())));
        frame.setSize(boundToWorkArea(frame.size(), workAreaNear(window, frame.topLeft())));
        placeOuterFrame(window, frame, frameMargins(window));
        FramePlacement::of(window)->setPending(frame, !width, !height, centerFirst && !left, centerFirst && !top);
    }
    if (state != 0 && hasMaximizeButton)
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
    else
        window->setWindowState(window->windowState() & ~Qt::WindowMaximized);
}

void keepInWorkAreaOnceFramed(QWidget *window)
{
    FramePlacement::of(window)->keepInWorkAreaOnceFramed();
}

void beginFullScreenPlacement(QWidget *window)
{
    FramePlacement::of(window)->beginFullScreen();
}

void endFullScreenPlacement(QWidget *window)
{
    FramePlacement::of(window)->endFullScreen();
}

#include "FormPlacement.moc"

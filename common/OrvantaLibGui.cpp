#include "common/OrvantaLibGui.h"

#include "common/WindowFront.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QMessageBox>
#include <QScreen>
#include <QUrl>
#include <QWidget>
#include <QWindow>

namespace {

std::function<void(const QString &)> errorReportHandler;
std::function<void(const QString &)> openDocumentHandler;
int s_busyCursorCount = 0;

QRect workAreaOf(const QWidget *window)
{
    QScreen *screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

void setOpenDocumentHandler(std::function<void(const QString &)> handler)
{
    openDocumentHandler = std::move(handler);
}

void openDocument(const QString &target)
{
    if (openDocumentHandler) {
        openDocumentHandler(target);
        return;
    }
    const QUrl url = QUrl::fromUserInput(target);
    QDesktopServices::openUrl(url);
}

void keepInWorkArea(QWidget *window)
{
    if (!window || window->isMinimized() || window->isMaximized() || window->isFullScreen())
        return;
    // The bounds are those of the outer frame, title bar included, once the window system has
    // told the frame; before the window exists its position is already that of the frame.
    const bool created = window->testAttribute(Qt::WA_WState_Created);
    QMargins margins;
    if (created && window->windowHandle())
        margins = window->windowHandle()->frameMargins();
    QRect frame = created ? window->geometry().marginsAdded(margins) : window->frameGeometry();
    const QPoint before = frame.topLeft();
    QRect area = workAreaOf(window);
    if (area.isEmpty())
        return;
    // Right and bottom edges are outside the rectangles here; 64 bits, as stored positions and
    // sizes may be anything.
    auto right = [](const QRect &r) { return qint64(r.x()) + r.width(); };
    auto bottom = [](const QRect &r) { return qint64(r.y()) + r.height(); };
    if (right(frame) > right(area))
        frame.moveLeft(int(right(area) - frame.width()));
    area = workAreaOf(window);
    if (bottom(frame) > bottom(area))
        frame.moveTop(int(bottom(area) - frame.height()));
    area = workAreaOf(window);
    if (frame.left() < area.left())
        frame.moveLeft(area.left());
    area = workAreaOf(window);
    if (frame.top() < area.top())
        frame.moveTop(area.top());
    if (frame.topLeft() == before)
        return;
    if (created)
        window->setGeometry(QRect(frame.topLeft() + QPoint(margins.left(), margins.top()), window->size()));
    else
        window->move(frame.topLeft());
}

void setWindowFlagsInPlace(QWidget *window, Qt::WindowFlags flags)
{
    window->overrideWindowFlags(flags);
    if (QWindow *handle = window->windowHandle())
        handle->setFlags(flags);
}

bool windowPositionsKnown()
{
    return !QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
}

void bringWindowToFront(QWidget *window)
{
    if (!window)
        return;
    if (isFrontWindow(window)) {
        if (window->isMinimized())
            window->showNormal();
        return;
    }
    if (!window->isVisible())
        return;
    pushWindowToFront(window);
}

void showErrorReport(QWidget *window, const QString &message)
{
    if (errorReportHandler) {
        errorReportHandler(message);
        return;
    }
    // Not the active window: while a file dialog closes there is none, and a box without a parent
    // is stacked by the window manager as it likes, below a window that stays on top.
    QMessageBox::critical(window ? window->window() : nullptr, QStringLiteral("Lapsmith"), message);
}

void setErrorReportHandler(std::function<void(const QString &)> handler)
{
    errorReportHandler = std::move(handler);
}

void beginBusyCursor()
{
    ++s_busyCursorCount;
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void endBusyCursor()
{
    if (s_busyCursorCount == 0)
        return;
    --s_busyCursorCount;
    QApplication::restoreOverrideCursor();
}

int busyCursorCount()
{
    return s_busyCursorCount;
}

bool copyTextToClipboard(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(text);
    return true;
}

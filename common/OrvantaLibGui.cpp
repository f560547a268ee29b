#include "common/OrvantaLibGui.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QMessageBox>
#include <QScreen>
#include <QUrl>
#include <QWidget>

namespace {

std::function<void(const QString &)> errorReportHandler;
std::function<void(const QString &)> openDocumentHandler;
int busyCursorCount = 0;

QRect workAreaOf(const QWidget *window)
{
    QScreen *screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

void SetOpenDocumentHandler(std::function<void(const QString &)> handler)
{
    openDocumentHandler = std::move(handler);
}

void OpenDocument(const QString &target)
{
    if (openDocumentHandler) {
        openDocumentHandler(target);
        return;
    }
    const QUrl url = QUrl::fromUserInput(target);
    QDesktopServices::openUrl(url);
}

void KeepInWorkArea(QWidget *window)
{
    if (!window || window->isMinimized() || window->isMaximized() || window->isFullScreen())
        return;
    QRect frame = window->frameGeometry();
    QRect area = workAreaOf(window);
    if (area.isEmpty())
        return;
    // Rectangles here have right and bottom edges outside, as the window's own edges are compared.
    auto right = [](const QRect &r) { return r.x() + r.width(); };
    auto bottom = [](const QRect &r) { return r.y() + r.height(); };
    if (right(frame) > right(area))
        frame.moveLeft(right(area) - frame.width());
    area = workAreaOf(window);
    if (bottom(frame) > bottom(area))
        frame.moveTop(bottom(area) - frame.height());
    area = workAreaOf(window);
    if (frame.left() < area.left())
        frame.moveLeft(area.left());
    area = workAreaOf(window);
    if (frame.top() < area.top())
        frame.moveTop(area.top());
    if (frame.topLeft() != window->frameGeometry().topLeft())
        window->move(frame.topLeft());
}

void BringWindowToFront(QWidget *window)
{
    if (!window)
        return;
    if (window->isActiveWindow()) {
        if (window->isMinimized())
            window->showNormal();
        return;
    }
    if (!window->isVisible())
        return;
    if (window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
}

void ShowErrorReport(const QString &message)
{
    if (errorReportHandler) {
        errorReportHandler(message);
        return;
    }
    QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Lapsmith"), message);
}

void SetErrorReportHandler(std::function<void(const QString &)> handler)
{
    errorReportHandler = std::move(handler);
}

void BeginBusyCursor()
{
    ++busyCursorCount;
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void EndBusyCursor()
{
    if (busyCursorCount == 0)
        return;
    --busyCursorCount;
    QApplication::restoreOverrideCursor();
}

int BusyCursorCount()
{
    return busyCursorCount;
}

bool CopyTextToClipboard(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(text);
    return true;
}

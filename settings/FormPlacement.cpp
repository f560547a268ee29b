#include "settings/FormPlacement.h"

#include "settings/AppIniClass.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

// The frame's extra size around the client area, as the window system reports it.
QSize frameExtra(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return QSize(frame.width() - client.width(), frame.height() - client.height());
}

} // namespace

QPoint CenteredFramePosition(const QRect &workArea, int width, int height)
{
    // C++ integer division truncates toward zero, as the placement rule wants.
    const int top = (workArea.height() - height) / 2 + workArea.top();
    const int left = (workArea.width() - width) / 2 + workArea.left();
    return QPoint(left, top);
}

void CenterFormOnMonitor(QWidget *window)
{
    QScreen *screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect frame = window->frameGeometry();
    window->move(CenteredFramePosition(screen->availableGeometry(), frame.width(), frame.height()));
}

bool SaveFormPlacement(TAppIni &ini, QWidget *window, const QString &className, bool hasMaximizeButton)
{
    ini.BeginBatch();
    if (window->isMaximized() || window->isMinimized()) {
        ini.WriteInteger(className + QStringLiteral("State"), 1);
        return ini.CommitBatch();
    }
    const QRect frame = window->frameGeometry();
    ini.WriteInteger(className + QStringLiteral("Top"), frame.top());
    ini.WriteInteger(className + QStringLiteral("Left"), frame.left());
    if (hasMaximizeButton) {
        ini.WriteInteger(className + QStringLiteral("Height"), frame.height());
        ini.WriteInteger(className + QStringLiteral("Width"), frame.width());
    }
    ini.WriteInteger(className + QStringLiteral("State"), 0);
    return ini.CommitBatch();
}

void RestoreFormPlacement(const TAppIni &ini, QWidget *window, const QString &className,
                          bool centerFirst, bool hasMaximizeButton)
{
    if (centerFirst)
        CenterFormOnMonitor(window);
    const bool maximized = window->isMaximized();
    const int state = ini.ReadInteger(className + QStringLiteral("State"), maximized ? 1 : 0);
    if (!maximized) {
        const QRect frame = window->frameGeometry();
        const QSize extra = frameExtra(window);
        const int top = ini.ReadInteger(className + QStringLiteral("Top"), frame.top());
        const int left = ini.ReadInteger(className + QStringLiteral("Left"), frame.left());
        const int height = ini.ReadInteger(className + QStringLiteral("Height"), frame.height());
        const int width = ini.ReadInteger(className + QStringLiteral("Width"), frame.width());
        window->move(left, top);
        window->resize(qMax(1, width - extra.width()), qMax(1, height - extra.height()));
    }
    if (state != 0 && hasMaximizeButton)
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
    else
        window->setWindowState(window->windowState() & ~Qt::WindowMaximized);
}

void CorrectOuterSize(const TAppIni &ini, QWidget *window, const QString &className)
{
    if (!window->isVisible() || window->isMaximized() || window->isMinimized() || window->isFullScreen())
        return;
    const QSize extra = frameExtra(window);
    if (extra.isNull())
        return;
    const QRect frame = window->frameGeometry();
    const int height = ini.ReadInteger(className + QStringLiteral("Height"), frame.height());
    const int width = ini.ReadInteger(className + QStringLiteral("Width"), frame.width());
    if (width != frame.width() || height != frame.height())
        window->resize(qMax(1, width - extra.width()), qMax(1, height - extra.height()));
}

#include "common/WindowFront.h"

#include "common/OrvantaLib.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include <windows.h>

#include <shellapi.h>

using namespace Qt::StringLiterals;

namespace {

HWND handleOf(const QWidget *window)
{
    return reinterpret_cast<HWND>(window->winId());
}

// The maker's helper program, which Windows 8 and later let take the foreground for a window of
// another program. Started hidden, not waited for; that it cannot be started shows nowhere.
bool startBringWindowHelper(HWND handle)
{
    const QString helper = joinPath(QCoreApplication::applicationDirPath(), u"OrvantaBringWindow.exe"_s);
    if (!isWin8OrLater() || !QFileInfo(helper).isFile())
        return false;
    const QString parameter = QString::number(reinterpret_cast<quintptr>(handle));
    ShellExecuteW(nullptr, nullptr, reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(helper).utf16()),
                  reinterpret_cast<LPCWSTR>(parameter.utf16()), nullptr, SW_HIDE);
    return true;
}

} // namespace

bool isFrontWindow(const QWidget *window)
{
    // A window that has no system window yet is not in front, and is not given one here.
    const WId id = window->internalWinId();
    return id && GetForegroundWindow() == reinterpret_cast<HWND>(id);
}

void pushWindowToFront(QWidget *window)
{
    const HWND handle = handleOf(window);
    if (startBringWindowHelper(handle))
        return;
    // The system refuses the foreground to a program that has not had input lately, unless the
    // lock time-out is 0; it is set back afterwards. An input event of the program's own counts
    // as such input.
    DWORD timeout = 0;
    const bool timeoutRead = SystemParametersInfoW(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &timeout, 0) != FALSE;
    SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, nullptr, 0);
    if (GetForegroundWindow() != handle) {
        if (!SetForegroundWindow(handle)) {
            INPUT input = {};
            input.type = INPUT_MOUSE;
            SendInput(1, &input, sizeof(INPUT));
        }
        SetForegroundWindow(handle);
    }
    if (timeoutRead)
        SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, reinterpret_cast<PVOID>(quintptr(timeout)), 0);
    if (window->isMinimized())
        window->showNormal();
}

// Layout of the main window: the time panel, the fitted digits, the tool bar captions, the laps
// pane, full screen, stay on top and the delayed save of the layout options.

#include "ui/main/Main.h"

#include "settings/AppIniClass.h"
#include "settings/FormPlacement.h"
#include "common/OrvantaLibGui.h"
#include "ui/floating/Floating.h"
#include "ui/main/ActionButton.h"
#include "ui/main/LapListView.h"
#include "ui/main/TimeLabel.h"
#include "ui/main/TimePanel.h"

#include <QAction>
#include <QFontMetrics>
#include <QLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

namespace {

const QString DigitPattern = QStringLiteral("00:00:00.00");

// The font size in points at which the fixed pattern fills, but does not exceed, the given
// size: grown from the current size by whole points, then shrunk, within 4 to 1000 points.
int fittedPointSize(QFont font, const QSize &room)
{
    auto fits = [&font](int points, const QSize &limit, bool strict) {
        font.setPointSize(points);
        const QFontMetrics metrics(font);
        const int w = metrics.horizontalAdvance(DigitPattern);
        const int h = metrics.height();
        return strict ? (w < limit.width() && h < limit.height()) : (w <= limit.width() && h <= limit.height());
    };
    int size = qBound(4, font.pointSize(), 1000);
    while (fits(size, room, true)) {
        ++size;
        if (size > 1000) {
            size = 1000;
            break;
        }
    }
    while (!fits(size, room, false)) {
        --size;
        if (size < 4)
            return 4;
    }
    return size;
}

// Changes the flags of the shown window in place. QWidget::setWindowFlags would hide the window
// and create it anew: the window manager then forgets the size the window had before full
// screen, and the new window is never reported active, so its losing activation is not either.
void setWindowFlagsInPlace(QWidget *window, Qt::WindowFlags flags)
{
    window->overrideWindowFlags(flags);
    if (QWindow *handle = window->windowHandle())
        handle->setFlags(flags);
}

} // namespace

void TMainForm::pnlTopResize()
{
    const int w = pnlTop->width();
    const int h = pnlTop->height();
    const int b = (w - 48) / 2;
    lblTimeLap->setGeometry(16, 16, w - 32, 19);
    lblTime->setGeometry(16, 48, w - 32, h - 110);
    btnStart->setGeometry(16, h - 54, b, 41);
    btnReset->setGeometry(b + 32, h - 54, b, 41);

    QFont font = lblTime->font();
    font.setPointSize(fittedPointSize(font, lblTime->size()));
    if (font.pointSize() != lblTime->font().pointSize())
        lblTime->setFont(font);
    ChooseRefreshInterval();
}

void TMainForm::ChooseRefreshInterval()
{
    const int main = lblTime->font().pointSize();
    const int floating = m_floating ? m_floating->digitPointSize() : 0;
    if (main > 100 || floating > 100)
        m_session->setRefreshInterval(60);
    else if (main > 50 || floating > 50)
        m_session->setRefreshInterval(40);
    else
        m_session->setRefreshInterval(10);
}

void TMainForm::FormResize()
{
    if (!lbAlarmView)
        return;
    lbAlarmView->viewport()->update();
    const int clientWidth = width();
    tbChimewick->setToolButtonStyle(clientWidth < m_wideThreshold ? Qt::ToolButtonIconOnly
                                                                  : Qt::ToolButtonTextBesideIcon);
    const Qt::ToolButtonStyle style = clientWidth < m_narrowThreshold ? Qt::ToolButtonIconOnly
                                                                      : Qt::ToolButtonTextBesideIcon;
    tbSave->setToolButtonStyle(style);
    tbCopy->setToolButtonStyle(style);
    tbPrint->setToolButtonStyle(style);
    KeepLapsPaneHeight();
    RestartOptionsSave();
}

void TMainForm::PrepareToolBar()
{
    for (QToolButton *button : {tbSave, tbCopy, tbPrint, tbChimewick})
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Measure with room for every button, whatever the window's width is now.
    QLayout *layout = tbrMain->layout();
    const QRect saved = layout->geometry();
    layout->setGeometry(QRect(0, 0, 10000, qMax(tbrMain->height(), tbrMain->sizeHint().height())));
    const QRect chimewick = tbChimewick->geometry();
    m_wideThreshold = chimewick.x() + chimewick.width() + 2;
    m_narrowThreshold = chimewick.x() + 29;
    layout->setGeometry(saved);
    FormResize();
}

void TMainForm::KeepLapsPaneHeight()
{
    if (!isVisible())
        return;
    const int t = pnlTop->height();
    const int l = pnlLaps->height();
    const int m = pnlTop->minimumHeight();
    const int s = spltMain->handleWidth();
    const int b = tbrMain->sizeHint().height();
    const int c = spltMain->height() + (tbrMain->isVisible() ? tbrMain->height() : 0);
    if (t < m || (t > m && l < 250)) {
        const int laps = qMax(pnlLaps->minimumHeight(), c - s - b - m);
        const int total = t + l;
        spltMain->setSizes({qMax(0, total - laps), laps});
    }
}

void TMainForm::SetFullScreen(bool on)
{
    if (on == m_fullScreen)
        return;
    m_fullScreen = on;
    if (on) {
        m_savedStayOnTop = windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        m_savedWindowState = windowState();
        BeginFullScreenPlacement(this);
        tbrMain->hide();
        menuBar()->hide();
        setWindowFlagsInPlace(this, windowFlags() | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setWindowState(Qt::WindowFullScreen);
    } else {
        tbrMain->show();
        menuBar()->show();
        Qt::WindowFlags flags = windowFlags() & ~Qt::FramelessWindowHint;
        flags.setFlag(Qt::WindowStaysOnTopHint, m_savedStayOnTop);
        setWindowFlagsInPlace(this, flags);
        setWindowState(m_savedWindowState & ~Qt::WindowFullScreen);
        EndFullScreenPlacement(this);
    }
}

void TMainForm::SetStayOnTop(bool on)
{
    m_stayOnTop = on;
    if (AppIni && !AppIni->WriteBool(QStringLiteral("StayOnTop"), on))
        ShowErrorReport(AppIni->errorString());
    miStayOnTop->setChecked(on);
    if (m_fullScreen) {
        m_savedStayOnTop = on;
        return;
    }
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) != on)
        setWindowFlagsInPlace(this, windowFlags() ^ Qt::WindowStaysOnTopHint);
}

void TMainForm::RestartOptionsSave()
{
    if (!isVisible() || !tmrLasySaveOptions)
        return;
    tmrLasySaveOptions->stop();
    tmrLasySaveOptions->start();
}

void TMainForm::actFullscreenExecute()
{
    SetFullScreen(!m_fullScreen);
}

void TMainForm::pnlTopClick()
{
    if (m_fullScreen)
        SetFullScreen(false);
}

void TMainForm::miStayOnTopClick()
{
    SetStayOnTop(!m_stayOnTop);
}

void TMainForm::miShowFloatingWindowClick()
{
    // The item's tick has flipped with the click.
    if (m_floating)
        m_floating->setVisible(miShowFloatingWindow->isChecked());
    RestartOptionsSave();
}

void TMainForm::pnlLapsResize()
{
    RestartOptionsSave();
}

void TMainForm::tmrLasySaveOptionsTimer()
{
    tmrLasySaveOptions->stop();
    if (!AppIni)
        return;
    // Failures are not reported: the options are written again at the next change.
    AppIni->BeginBatch();
    AppIni->WriteBool(QStringLiteral("ShowFloatingWindow"), miShowFloatingWindow->isChecked());
    // In full screen this stores the placement the window returns to.
    SaveFormPlacement(*AppIni, this, QStringLiteral("TMainForm"));
    AppIni->WriteInteger(QStringLiteral("LapsHeight"), pnlLaps->height());
    AppIni->CommitBatch();
}

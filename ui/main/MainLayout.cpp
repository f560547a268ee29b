// Layout of the main window: the tool bar and its captions, the message bar, the laps pane's
// height, the display scale and menus that follow the system, full screen, stay on top and the
// delayed save of the layout options.

#include "ui/main/Main.h"
#include "ui/main/WindowOptions.h"

#include "common/OrvantaLibGui.h"
#include "settings/AppIniClass.h"
#include "stopwatch/StopwatchSession.h"
#include "stopwatch/StopwatchSet.h"
#include "ui/floating/Floating.h"
#include "ui/main/FloatingCompanion.h"
#include "ui/main/CommandToolBar.h"
#include "ui/main/MenuLook.h"
#include "ui/main/SessionNotices.h"
#include "ui/main/StopwatchDeck.h"
#include "ui/main/StopwatchView.h"
#include "ui/main/WindowModes.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

using namespace Qt::StringLiterals;

void MainWindow::createToolBar()
{
    QList<std::pair<QAction *, bool>> buttons;
    for (const auto &[name, captioned] : {std::pair{"actCopy", true}, {"actSave", true}, {"actPrint", true}, {"", false},
                                          {"actFullscreen", false}, {"", false}, {"actWWW", false},
                                          {"actHelp", false}, {"", false}, {"actChimewick", true}})
        buttons.append({command(name), captioned});
    m_toolBar = new CommandToolBar(buttons, this);
    setContextMenuPolicy(Qt::NoContextMenu);
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    m_modes = std::make_unique<WindowModes>(this, QList<QWidget *>{m_toolBar, menuBar()});
}

void MainWindow::createMessageBar()
{
    // The bar stands across the window above the stopwatches (in the deck) and takes room only
    // while it shows, in full screen too.
    setCentralWidget(m_deck);
    m_notices = new SessionNotices(m_set->session(0), m_messageBar, this);
}

void MainWindow::applySystemSettings()
{
    // A high-contrast scheme gets the desktop's own menus, for the rest of the run.
    if (!m_standardMenus && isHighContrast(QApplication::palette()))
        m_standardMenus = true;
    // A palette whose text does not read on the painted colours (a dark one) gets them while it lasts.
    const bool standard = m_standardMenus || !paintedMenusReadable(QApplication::palette());
    applyMenuLook(standard, menuBar(), m_menus, m_toolBar);

    QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    applyDisplayScale(s ? s->logicalDotsPerInch() / 96.0 : 1.0);
}

void MainWindow::applyDisplayScale(double scale)
{
    prepareToolBar();
    m_deck->setScale(scale);
}

void MainWindow::chooseRefreshInterval()
{
    const int points = qMax(view()->digitPointSize(), m_floating ? m_floating->digitPointSize() : 0);
    session()->setRefreshInterval(points > 100 ? 60 : points > 50 ? 40 : 10);
    // Milliseconds refresh once a frame of the window's screen (4 ms where it tells no rate).
    const QScreen *s = screen();
    const qreal rate = s ? s->refreshRate() : 0;
    m_set->setFramePause(rate >= 1 ? qMax(1, int(1000.0 / rate)) : 4);
}

void MainWindow::onResized()
{
    if (!m_toolBar)
        return;
    m_toolBar->fitWidth(width());
    keepLapsPaneHeight();
    restartOptionsSave();
}

void MainWindow::prepareToolBar()
{
    m_toolBar->measure();
    onResized();
}

void MainWindow::keepLapsPaneHeight()
{
    if (isVisible())
        view()->keepLapsPaneHeight(m_toolBar->isVisible() ? m_toolBar->height() : 0, m_toolBar->sizeHint().height());
}

bool MainWindow::isFullScreenMode() const
{
    return m_modes->isFullScreen();
}

bool MainWindow::isStayOnTop() const
{
    return m_modes->isStayOnTop();
}

void MainWindow::setFullScreen(bool on)
{
    m_modes->setFullScreen(on);
}

void MainWindow::setStayOnTop(bool on)
{
    if (m_store)
        reportOptionWrite(m_store->writeBool(u"StayOnTop"_s, on));
    command("miStayOnTop")->setChecked(on);
    m_modes->setStayOnTop(on);
}

void MainWindow::restartOptionsSave()
{
    if (!isVisible() || !m_optionsSaveTimer)
        return;
    m_optionsSaveTimer->stop();
    m_optionsSaveTimer->start();
}

void MainWindow::onFullScreenTriggered()
{
    setFullScreen(!m_modes->isFullScreen());
}

void MainWindow::onStayOnTopTriggered()
{
    setStayOnTop(!m_modes->isStayOnTop());
}

void MainWindow::onShowFloatingTriggered()
{
    // The item's tick has flipped with the click.
    if (m_floating)
        m_floating->setVisible(command("miShowFloatingWindow")->isChecked());
    restartOptionsSave();
}

void MainWindow::saveOptions()
{
    m_optionsSaveTimer->stop();
    writeWindowOptions(m_store, this, view()->lapsPaneHeight(), command("miShowFloatingWindow")->isChecked());
}

// Layout of the main window: the tool bar and its captions, the message bar, the laps pane's
// height, the display scale and menus that follow the system, full screen, stay on top and the
// delayed save of the layout options.

#include "ui/main/Main.h"

#include "common/OrvantaLib.h"
#include "common/OrvantaLibGui.h"
#include "settings/AppIniClass.h"
#include "settings/FormPlacement.h"
#include "stopwatch/StopwatchSession.h"
#include "ui/floating/Floating.h"
#include "ui/main/MenuLook.h"
#include "ui/main/MessageBar.h"
#include "ui/main/StopwatchView.h"

#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

void MainWindow::createToolBar()
{
    m_toolBar = new QToolBar(u"tbrMain"_s, this);
    m_toolBar->setObjectName(u"tbrMain"_s);
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setIconSize(QSize(16, 16));
    m_toolBar->toggleViewAction()->setEnabled(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    // The buttons are named after their commands: actCopy's is tbCopy; nullptr: a line. Copy,
    // Save, Print and Chimewick show their captions while the window is wide enough.
    const std::pair<const char *, bool> buttons[] = {{"actCopy", true}, {"actSave", true}, {"actPrint", true},
                                                     {nullptr, false}, {"actFullscreen", false}, {nullptr, false},
                                                     {"actWWW", false}, {"actHelp", false}, {nullptr, false},
                                                     {"actChimewick", true}};
    for (const auto &[name, captioned] : buttons) {
        if (!name) {
            m_toolBar->addSeparator();
            continue;
        }
        QAction *action = command(name);
        auto *button = new QToolButton(m_toolBar);
        button->setDefaultAction(action);
        button->setAutoRaise(true);
        button->setToolButtonStyle(captioned ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
        m_toolBar->addWidget(button);
        button->setObjectName(u"tb"_s + action->objectName().mid(3));
        if (action->objectName() == u"actChimewick"_s)
            m_chimewickButton = button;
        else if (captioned)
            m_captioned.append(button);
    }
}

void MainWindow::createMessageBar()
{
    // The bar stands across the window above the time panel and takes room only while it shows,
    // in full screen too.
    auto *central = new QWidget(this);
    central->setObjectName(u"pnlMain"_s);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_messageBar = new MessageBar(central);
    layout->addWidget(m_messageBar);
    layout->addWidget(m_view);
    setCentralWidget(central);
    // The floating window shows a mark while the bar shows, with the message as its hint.
    connect(m_messageBar, &MessageBar::messageShown, this, [this](const QString &text) {
        if (m_floating)
            m_floating->setWarning(text);
    });
    connect(m_messageBar, &MessageBar::messageCleared, this, [this] {
        if (m_floating)
            m_floating->setWarning(QString());
    });
}

void MainWindow::applySystemSettings()
{
    // A high-contrast scheme gets the desktop's own menus, for the rest of the run.
    if (!m_standardMenus && isHighContrast(QApplication::palette()))
        m_standardMenus = true;
    // A palette whose text does not read on the painted colours (a dark one) gets them while it lasts.
    const bool standard = m_standardMenus || !paintedMenusReadable(QApplication::palette());
    const QString menuLook = standard ? QString() : paintedMenuStyleSheet();
    menuBar()->setStyleSheet(menuLook);
    for (QMenu *menu : std::as_const(m_menus))
        menu->setStyleSheet(menuLook);
    m_toolBar->setStyleSheet(standard ? standardToolBarStyleSheet() : toolBarStyleSheet(isWin8OrLater()));

    QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    applyDisplayScale(s ? s->logicalDotsPerInch() / 96.0 : 1.0);
}

void MainWindow::applyDisplayScale(double scale)
{
    prepareToolBar();
    m_view->setScale(scale);
}

void MainWindow::chooseRefreshInterval()
{
    const int main = m_view->digitPointSize();
    const int floating = m_floating ? m_floating->digitPointSize() : 0;
    if (main > 100 || floating > 100)
        m_session->setRefreshInterval(60);
    else if (main > 50 || floating > 50)
        m_session->setRefreshInterval(40);
    else
        m_session->setRefreshInterval(10);
}

void MainWindow::onResized()
{
    if (!m_chimewickButton)
        return;
    const int clientWidth = width();
    m_chimewickButton->setToolButtonStyle(clientWidth < m_wideThreshold ? Qt::ToolButtonIconOnly
                                                                        : Qt::ToolButtonTextBesideIcon);
    const Qt::ToolButtonStyle style = clientWidth < m_narrowThreshold ? Qt::ToolButtonIconOnly
                                                                      : Qt::ToolButtonTextBesideIcon;
    for (QToolButton *button : std::as_const(m_captioned))
        button->setToolButtonStyle(style);
    keepLapsPaneHeight();
    restartOptionsSave();
}

void MainWindow::prepareToolBar()
{
    for (QToolButton *button : std::as_const(m_captioned))
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_chimewickButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Measure with room for every button, whatever the window's width is now.
    QLayout *layout = m_toolBar->layout();
    const QRect saved = layout->geometry();
    layout->setGeometry(QRect(0, 0, 10000, qMax(m_toolBar->height(), m_toolBar->sizeHint().height())));
    const QRect chimewick = m_chimewickButton->geometry();
    m_wideThreshold = chimewick.x() + chimewick.width() + 2;
    m_narrowThreshold = chimewick.x() + 29;
    layout->setGeometry(saved);
    onResized();
}

void MainWindow::keepLapsPaneHeight()
{
    if (isVisible())
        m_view->keepLapsPaneHeight(m_toolBar->isVisible() ? m_toolBar->height() : 0, m_toolBar->sizeHint().height());
}

void MainWindow::setFullScreen(bool on)
{
    if (on == m_fullScreen)
        return;
    m_fullScreen = on;
    if (on) {
        m_savedStayOnTop = windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        m_savedWindowState = windowState();
        beginFullScreenPlacement(this);
        m_toolBar->hide();
        menuBar()->hide();
        setWindowFlagsInPlace(this, windowFlags() | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setWindowState(Qt::WindowFullScreen);
    } else {
        m_toolBar->show();
        menuBar()->show();
        Qt::WindowFlags flags = windowFlags() & ~Qt::FramelessWindowHint;
        flags.setFlag(Qt::WindowStaysOnTopHint, m_savedStayOnTop);
        setWindowFlagsInPlace(this, flags);
        setWindowState(m_savedWindowState & ~Qt::WindowFullScreen);
        endFullScreenPlacement(this);
    }
}

void MainWindow::setStayOnTop(bool on)
{
    m_stayOnTop = on;
    if (appIni)
        reportOptionWrite(appIni->writeBool(u"StayOnTop"_s, on));
    command("miStayOnTop")->setChecked(on);
    if (m_fullScreen) {
        m_savedStayOnTop = on;
        return;
    }
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) != on)
        setWindowFlagsInPlace(this, windowFlags() ^ Qt::WindowStaysOnTopHint);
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
    setFullScreen(!m_fullScreen);
}

void MainWindow::onStayOnTopTriggered()
{
    setStayOnTop(!m_stayOnTop);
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
    if (!appIni)
        return;
    // Failures are not reported: the options are written again at the next change.
    appIni->beginBatch();
    appIni->writeBool(u"ShowFloatingWindow"_s, command("miShowFloatingWindow")->isChecked());
    // In full screen this stores the placement the window returns to.
    saveFormPlacement(*appIni, this, u"TMainForm"_s);
    appIni->writeInteger(u"LapsHeight"_s, m_view->lapsPaneHeight());
    appIni->commitBatch();
}

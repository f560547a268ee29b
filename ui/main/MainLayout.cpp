// Layout of the main window: the time panel, the fitted digits, the tool bar captions, the laps
// pane, full screen, stay on top and the delayed save of the layout options.

#include "ui/main/Main.h"

#include "ui/main/AppActions.h"

#include "settings/AppIniClass.h"
#include "settings/FormPlacement.h"
#include "common/FitSearch.h"
#include "common/OrvantaLibGui.h"
#include "ui/floating/Floating.h"
#include "ui/main/ActionButton.h"
#include "ui/main/LapListView.h"
#include "ui/main/MessageBar.h"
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
#include <QVBoxLayout>
#include <QWindow>

#include <vector>

namespace {

const QString DigitPattern = QStringLiteral("00:00:00.00");

// The font size in points at which the fixed pattern fills, but does not exceed, the given
// size: grown from the current size by whole points while it stays strictly inside, then shrunk
// until it fits, within 4 to 1000 points. Each size tried loads a font, so the sizes are found by
// halving, starting from the size the current one scales to, with the same result.
int fittedPointSize(QFont font, const QSize &room)
{
    struct Measure
    {
        int points;
        int width;
        int height;
    };
    std::vector<Measure> measured;
    auto measure = [&font, &measured](int points) {
        for (const Measure &m : measured) {
            if (m.points == points)
                return m;
        }
        font.setPointSize(points);
        const QFontMetrics metrics(font);
        measured.push_back({points, metrics.horizontalAdvance(DigitPattern), metrics.height()});
        return measured.back();
    };
    auto inside = [&](int points) {
        const Measure m = measure(points);
        return m.width < room.width() && m.height < room.height();
    };
    auto fits = [&](int points) {
        const Measure m = measure(points);
        return m.width <= room.width() && m.height <= room.height();
    };
    const int current = qBound(4, font.pointSize(), 1000);
    const Measure now = measure(current);
    const double scale = qMin(now.width > 0 ? double(room.width()) / now.width : 1000.0,
                              now.height > 0 ? double(room.height()) / now.height : 1000.0);
    const int guess = int(qBound(4.0, current * scale, 1000.0));
    if (inside(current)) {
        // Grown while strictly inside: the first size that is not, or 1000; then the largest
        // size up to it that fits.
        const int lastInside = largestFitting(current, 1000, guess, inside);
        const int grown = qMin(lastInside + 1, 1000);
        return fits(grown) ? grown : lastInside;
    }
    return largestFitting(4, current, guess, fits);
}
} // namespace

void MainWindow::createMessageBar()
{
    // The bar stands across the window above the time panel and takes room only while it shows,
    // in full screen too.
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("pnlMain"));
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_messageBar = new MessageBar(central);
    layout->addWidget(m_messageBar);
    layout->addWidget(takeCentralWidget()); // the splitter with the time panel and the laps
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

void MainWindow::layoutTimePanel()
{
    const int w = m_timePanel->width();
    const int h = m_timePanel->height();
    const int b = (w - 48) / 2;
    m_lapTimeLabel->setGeometry(16, 16, w - 32, 19);
    m_timeLabel->setGeometry(16, 48, w - 32, h - 110);
    m_startButton->setGeometry(16, h - 54, b, 41);
    m_secondButton->setGeometry(b + 32, h - 54, b, 41);

    QFont font = m_timeLabel->font();
    font.setPointSize(fittedPointSize(font, m_timeLabel->size()));
    if (font.pointSize() != m_timeLabel->font().pointSize())
        m_timeLabel->setFont(font);
    chooseRefreshInterval();
}

void MainWindow::chooseRefreshInterval()
{
    const int main = m_timeLabel->font().pointSize();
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
    if (!m_lapList)
        return;
    m_lapList->viewport()->update();
    const int clientWidth = width();
    m_chimewickButton->setToolButtonStyle(clientWidth < m_wideThreshold ? Qt::ToolButtonIconOnly
                                                                  : Qt::ToolButtonTextBesideIcon);
    const Qt::ToolButtonStyle style = clientWidth < m_narrowThreshold ? Qt::ToolButtonIconOnly
                                                                      : Qt::ToolButtonTextBesideIcon;
    m_saveButton->setToolButtonStyle(style);
    m_copyButton->setToolButtonStyle(style);
    m_printButton->setToolButtonStyle(style);
    keepLapsPaneHeight();
    restartOptionsSave();
}

void MainWindow::prepareToolBar()
{
    for (QToolButton *button : {m_saveButton, m_copyButton, m_printButton, m_chimewickButton})
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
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
    if (!isVisible())
        return;
    const int t = m_timePanel->height();
    const int l = m_lapsPane->height();
    const int m = m_timePanel->minimumHeight();
    const int s = m_splitter->handleWidth();
    const int b = m_toolBar->sizeHint().height();
    const int c = m_splitter->height() + (m_toolBar->isVisible() ? m_toolBar->height() : 0);
    if (t < m || (t > m && l < 250)) {
        const int laps = qMax(m_lapsPane->minimumHeight(), c - s - b - m);
        const int total = t + l;
        m_splitter->setSizes({qMax(0, total - laps), laps});
    }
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
        reportOptionWrite(appIni->writeBool(QStringLiteral("StayOnTop"), on));
    m_stayOnTopItem->setChecked(on);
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

void MainWindow::onTimePanelClicked()
{
    if (m_fullScreen)
        setFullScreen(false);
}

void MainWindow::onStayOnTopTriggered()
{
    setStayOnTop(!m_stayOnTop);
}

void MainWindow::onShowFloatingTriggered()
{
    // The item's tick has flipped with the click.
    if (m_floating)
        m_floating->setVisible(m_floatingItem->isChecked());
    restartOptionsSave();
}

void MainWindow::onLapsPaneResized()
{
    restartOptionsSave();
}

void MainWindow::saveOptions()
{
    m_optionsSaveTimer->stop();
    if (!appIni)
        return;
    // Failures are not reported: the options are written again at the next change.
    AppIni::Batch batch(*appIni);
    appIni->writeBool(QStringLiteral("ShowFloatingWindow"), m_floatingItem->isChecked());
    // In full screen this stores the placement the window returns to.
    saveFormPlacement(*appIni, this, QStringLiteral("TMainForm"));
    appIni->writeInteger(QStringLiteral("LapsHeight"), m_lapsPane->height());
    (void)batch.commit();
}

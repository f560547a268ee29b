// The main window following its stopwatch session: the digits, the title, the buttons, the
// metronome and the lap list.

#include "ui/main/Main.h"

#include "common/OrvantaLibGui.h"
#include "settings/AppIniClass.h"
#include "ui/main/ActionButton.h"
#include "ui/main/AppActions.h"
#include "i18n/OrvantaLanguages.h"
#include "common/LapLimit.h"
#include "ui/floating/Floating.h"
#include "ui/main/LapListView.h"
#include "ui/main/MessageBar.h"
#include "ui/main/Metronome.h"
#include "ui/main/OrvantaTheme.h"
#include "ui/main/TimeLabel.h"

#include <QAction>
#include <QApplication>
#include <QLocale>
#include <QPushButton>

QString MainWindow::timeText() const
{
    return m_timeLabel->text();
}

QString MainWindow::lapTimeText() const
{
    return m_lapTimeLabel->text();
}

void MainWindow::connectSession()
{
    connect(m_session, &StopwatchSession::displayChanged, this, [this](const QString &total, const QString &lap) {
        // On each refresh the labels are painted and sent to the screen straight away: that runs
        // up to a hundred times a second, and a repaint scheduled through the event loop costs the
        // loop another pass each time. After a command the repaint waits for the event loop.
        const bool now = m_session->isRefreshing();
        for (const auto &[label, text] : {std::pair{m_timeLabel, total}, std::pair{m_lapTimeLabel, lap}}) {
            if (const QRect r = label->changeText(text); r.isEmpty())
                continue;
            else if (now)
                label->repaint(r);
            else
                label->update(r);
        }
    });
    connect(m_session, &StopwatchSession::titleChanged, this, &QWidget::setWindowTitle);
    connect(m_session, &StopwatchSession::secondChanged, this, [this] {
        if (m_metronomeItem->isChecked() && m_metronome)
            m_metronome->tick();
    });
    connect(m_session, &StopwatchSession::runningChanged, this, &MainWindow::setRunningButtons);
    connect(m_session, &StopwatchSession::stateChanged, this, &MainWindow::updateActions);
    connect(m_session, &StopwatchSession::lapsReset, this, &MainWindow::onLapsReset);
    connect(m_session, &StopwatchSession::lapAdded, this, &MainWindow::onLapAdded);
    // A failed save is shown in the bar, once per save, and the next save that succeeds removes
    // it; the stopwatch keeps every command in memory meanwhile.
    connect(m_session, &StopwatchSession::saveFailed, this, &MainWindow::showSaveFailure);
    connect(m_session, &StopwatchSession::stateSaved, this, &MainWindow::onStateSaved);
    connect(m_session, &StopwatchSession::lapLimitReached, this, &MainWindow::onLapLimitReached);
}

void MainWindow::showSaveFailure(const QString &error)
{
    m_messageBar->showMessage(error, MessageBar::Topic::SaveFailure);
}

void MainWindow::onStateSaved()
{
    m_messageBar->clearMessage(MessageBar::Topic::SaveFailure);
}

void MainWindow::reportOptionWrite(bool written)
{
    if (!appIni)
        return;
    // The store writes the whole file: an option written means every earlier value is on disk too.
    if (written)
        m_messageBar->clearMessage(MessageBar::Topic::SaveFailure);
    else
        showSaveFailure(appIni->errorString());
}

void MainWindow::onLapLimitReached()
{
    const QString text = QStringLiteral("The stopwatch holds %1 laps, the most it keeps: no further lap is "
                                        "taken. The laps taken are kept.");
    m_messageBar->showMessage(OrvantaLang::formatText(Lang ? Lang->text(200, text) : text,
                                                      {QLocale().toString(qlonglong(kMaxLaps))}),
                              MessageBar::Topic::Notice);
}

namespace {

// The Start/Stop caption is green or red, colours chosen for the light faces of buttons. On a dark
// face (a dark palette) the colour is moved towards the face's own text colour until it reads.
QColor startCaptionColor(bool running, const QPushButton *button)
{
    const QColor wanted = running ? QColor(0xFF, 0x00, 0x00) : QColor(0x00, 0x80, 0x00);
    const QPalette own = QApplication::palette(button);
    const QColor face = own.color(QPalette::Button);
    if (relativeLuminance(face) >= 0.5)
        return wanted;
    return readableTextColor(wanted, face, own.color(QPalette::ButtonText));
}

} // namespace

void MainWindow::setRunningButtons(bool running)
{
    m_startButton->setText(running ? m_actions->stop()->text() : m_actions->start()->text());
    QPalette p = m_startButton->palette();
    p.setColor(QPalette::ButtonText, startCaptionColor(running, m_startButton));
    m_startButton->setPalette(p);
    m_secondButton->setAction(running ? m_actions->lap() : m_actions->reset());
}

void MainWindow::onLapsReset()
{
    m_lapList->lapsReset();
    if (m_session->laps().size() < kMaxLaps)
        m_messageBar->clearMessage(MessageBar::Topic::Notice);
}

void MainWindow::onLapAdded()
{
    m_lapList->lapAdded(); // repaints every row
    m_lapList->setItemIndex(0);
}

void MainWindow::updateActions()
{
    m_actions->setLapSelected(m_lapList->itemIndex() >= 0);
}

void MainWindow::onMetronomeTriggered()
{
    // The check mark has already flipped with the click; the second in progress does not tick.
    m_session->skipCurrentSecond();
    if (m_metronomeItem->isChecked() && m_metronome)
        m_metronome->prepare();
    if (appIni)
        reportOptionWrite(appIni->writeBool(QStringLiteral("MetronomeOn"), m_metronomeItem->isChecked()));
}

void MainWindow::onDeleteTriggered()
{
    const int selected = m_lapList->itemIndex();
    if (m_lapList->count() == 0 || selected < 0)
        return;
    if (!m_session->deleteLap(m_lapList->lapIndexOfRow(selected)))
        return;
    m_lapList->lapRemoved(selected);
    m_lapList->setItemIndex(qMin(selected, m_lapList->count() - 1));
    updateActions();
}

void MainWindow::onEditTriggered()
{
    // Laps are not edited; the command exists so Enter and a double-click have a target.
}

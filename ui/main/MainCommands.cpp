// The main window following its stopwatch session: the digits, the title, the buttons, the
// metronome and the lap list.

#include "ui/main/Main.h"

#include "common/OrvantaLibGui.h"
#include "settings/AppIniClass.h"
#include "ui/main/ActionButton.h"
#include "ui/main/AppActions.h"
#include "ui/main/LapListView.h"
#include "ui/main/Metronome.h"
#include "ui/main/TimeLabel.h"

#include <QAction>
#include <QPushButton>

QString TMainForm::timeText() const
{
    return lblTime->text();
}

QString TMainForm::lapTimeText() const
{
    return lblTimeLap->text();
}

void TMainForm::connectSession()
{
    connect(m_session, &StopwatchSession::displayChanged, this, [this](const QString &total, const QString &lap) {
        lblTime->setText(total);
        lblTimeLap->setText(lap);
    });
    connect(m_session, &StopwatchSession::titleChanged, this, &QWidget::setWindowTitle);
    connect(m_session, &StopwatchSession::secondChanged, this, [this] {
        if (miMetronomeOn->isChecked() && m_metronome)
            m_metronome->tick();
    });
    connect(m_session, &StopwatchSession::runningChanged, this, &TMainForm::setRunningButtons);
    connect(m_session, &StopwatchSession::stateChanged, this, &TMainForm::UpdateActions);
    connect(m_session, &StopwatchSession::lapsReset, this, &TMainForm::onLapsReset);
    connect(m_session, &StopwatchSession::lapAdded, this, &TMainForm::onLapAdded);
    connect(m_session, &StopwatchSession::saveFailed, this, [](const QString &error) { ShowErrorReport(error); });
}

void TMainForm::setRunningButtons(bool running)
{
    btnStart->setText(running ? actStop->text() : actStart->text());
    QPalette p = btnStart->palette();
    p.setColor(QPalette::ButtonText, running ? QColor(0xFF, 0x00, 0x00) : QColor(0x00, 0x80, 0x00));
    btnStart->setPalette(p);
    btnReset->setAction(running ? actLap : actReset);
}

void TMainForm::onLapsReset()
{
    lbAlarmView->lapsReset();
}

void TMainForm::onLapAdded()
{
    lbAlarmView->lapAdded();
    lbAlarmView->setItemIndex(0);
    lbAlarmView->viewport()->update();
}

void TMainForm::UpdateActions()
{
    m_actions->setLapSelected(lbAlarmView->itemIndex() >= 0);
}

void TMainForm::miMetronomeOnClick()
{
    // The check mark has already flipped with the click; the second in progress does not tick.
    m_session->skipCurrentSecond();
    if (miMetronomeOn->isChecked() && m_metronome)
        m_metronome->prepare();
    if (AppIni && !AppIni->WriteBool(QStringLiteral("MetronomeOn"), miMetronomeOn->isChecked()))
        ShowErrorReport(AppIni->errorString());
}

void TMainForm::actDeleteExecute()
{
    const int selected = lbAlarmView->itemIndex();
    if (lbAlarmView->count() == 0 || selected < 0)
        return;
    if (!m_session->deleteLap(lbAlarmView->LapIndexOfRow(selected)))
        return;
    lbAlarmView->lapRemoved(selected);
    lbAlarmView->setItemIndex(qMin(selected, lbAlarmView->count() - 1));
    UpdateActions();
}

void TMainForm::actEditExecute()
{
    // Laps are not edited; the command exists so Enter and a double-click have a target.
}

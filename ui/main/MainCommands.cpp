// The stopwatch commands of the main window, the display refresh and the stored state.

#include "ui/main/Main.h"

#include "common/OrvantaLibGui.h"
#include "common/ProductInfo.h"
#include "settings/AppIniClass.h"
#include "stopwatch/StatePersistence.h"
#include "stopwatch/TimeText.h"
#include "stopwatch/TimerThread.h"
#include "ui/main/ActionButton.h"
#include "ui/main/LapListView.h"
#include "ui/main/Metronome.h"
#include "ui/main/TimeLabel.h"

#include <QAction>
#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>

namespace {

bool applicationTerminating()
{
    return QCoreApplication::closingDown();
}

} // namespace

QString TMainForm::timeText() const
{
    return lblTime->text();
}

QString TMainForm::lapTimeText() const
{
    return lblTimeLap->text();
}

void TMainForm::restartSaveTimer()
{
    tmrSave->stop();
    tmrSave->start();
}

void TMainForm::setRunningButtons(bool running)
{
    actStart->setEnabled(!running);
    actStop->setEnabled(running);
    btnStart->setText(running ? actStop->text() : actStart->text());
    QPalette p = btnStart->palette();
    p.setColor(QPalette::ButtonText, running ? QColor(0xFF, 0x00, 0x00) : QColor(0x00, 0x80, 0x00));
    btnStart->setPalette(p);
}

void TMainForm::btnStartClick()
{
    if (actStart->isEnabled())
        StartStopwatch();
    else
        StopStopwatch();
}

void TMainForm::StartStopwatch()
{
    if (!actStart->isEnabled() || !m_refreshThread || applicationTerminating())
        return;
    restartSaveTimer();
    setRunningButtons(true);
    actLap->setEnabled(true);
    btnReset->setAction(actLap);
    m_stopwatch.start(TClock::Now());
    UpdateActions();
    m_refreshThread->resume();
}

void TMainForm::StopStopwatch()
{
    if (actStart->isEnabled() || !m_refreshThread || applicationTerminating())
        return;
    // The last update the thread asked for still runs, so the frozen display equals the stop time.
    m_refreshThread->pause();
    m_stopwatch.stop();
    setRunningButtons(false);
    UpdateActions();
    btnReset->setAction(actReset);
    actLap->setEnabled(false);
    restartSaveTimer();
}

void TMainForm::actLapExecute()
{
    if (!m_stopwatch.isRunning())
        return;
    m_stopwatch.lap(TClock::Now());
    lbAlarmView->addItem();
    lblTimeLap->setText(FormatTimeText(0));
    lbAlarmView->setItemIndex(0);
    lbAlarmView->viewport()->update();
    UpdateActions();
    restartSaveTimer();
}

void TMainForm::actResetExecute()
{
    StopStopwatch();
    DelayWithMessages(10, m_refreshThread.get());
    lbAlarmView->clear();
    m_stopwatch.clear();
    lblTime->setText(FormatTimeText(0));
    lblTimeLap->setText(FormatTimeText(0));
    setWindowTitle(TitleText());
    UpdateActions();
    restartSaveTimer();
}

void TMainForm::UpdateActions()
{
    actReset->setEnabled(!m_stopwatch.IsClear && !m_stopwatch.isRunning());
    const bool selected = lbAlarmView->itemIndex() >= 0;
    actEdit->setEnabled(selected);
    actDelete->setEnabled(selected);
}

void TMainForm::RefreshDisplay()
{
    const TDateTime now = m_stopwatch.CurrentTime.load();
    const TDateTime total = now - m_stopwatch.StartTime;
    lblTime->setText(FormatTimeText(total));
    lblTimeLap->setText(FormatTimeText(now - m_stopwatch.StartTimeLap));
    const int second = SecondsField(total);
    if (second != m_stopwatch.LastSecond) {
        m_stopwatch.LastSecond = quint16(second);
        if (miMetronomeOn->isChecked() && m_metronome)
            m_metronome->tick();
        setWindowTitle(TitleText());
    }
}

QString TMainForm::TitleText() const
{
    if (m_stopwatch.IsClear)
        return ProductName();
    const QString text = lblTime->text();
    const qsizetype stop = text.indexOf(u'.');
    return (stop < 0 ? QString() : text.left(stop)) + QStringLiteral(" - ") + ProductName();
}

void TMainForm::miMetronomeOnClick()
{
    // The check mark has already flipped with the click; the second in progress does not tick.
    m_stopwatch.LastSecond = quint16(SecondsField(m_stopwatch.CurrentTime.load() - m_stopwatch.StartTime));
    if (miMetronomeOn->isChecked() && m_metronome)
        m_metronome->prepare();
    if (AppIni && !AppIni->WriteBool(QStringLiteral("MetronomeOn"), miMetronomeOn->isChecked()))
        ShowErrorReport(AppIni->errorString());
}

void TMainForm::LoadStopwatchState()
{
    if (!m_ownsState || !AppIni)
        return;
    const TDateTime now = m_stopwatch.CurrentTime.load();
    const TStoredStopwatch stored = ReadStoredStopwatch(*AppIni, now);
    m_stopwatch.StartTime = stored.startTime;
    m_stopwatch.StartTimeLap = stored.startTimeLap;
    m_stopwatch.StopTime = stored.stopTime;
    m_stopwatch.IsClear = stored.isClear;
    if (m_stopwatch.IsClear)
        m_stopwatch.StartTime = m_stopwatch.StartTimeLap = m_stopwatch.StopTime = now;
    if (stored.isStopped) {
        const TDateTime d = now - m_stopwatch.StopTime;
        m_stopwatch.StartTime += d;
        m_stopwatch.StartTimeLap += d;
        m_stopwatch.StopTime = now;
        RefreshDisplay();
        // A frozen time whose seconds field happens to be 0 changes no second above; the title
        // still has to show it.
        setWindowTitle(TitleText());
    } else {
        m_stopwatch.StopTime = now;
        StartStopwatch();
    }
    lbAlarmView->beginUpdate();
    m_stopwatch.Laps = stored.laps;
    lbAlarmView->setCount(int(m_stopwatch.Laps.size()));
    lbAlarmView->endUpdate();
    UpdateActions();
}

void TMainForm::SaveStopwatchState(bool reportFailure)
{
    if (!m_ownsState || !AppIni)
        return;
    if (!WriteStoredStopwatch(*AppIni, m_stopwatch) && reportFailure)
        ShowErrorReport(AppIni->errorString());
}

void TMainForm::tmrSaveTimer()
{
    tmrSave->stop();
    SaveStopwatchState(true);
}

void TMainForm::actDeleteExecute()
{
    const int selected = lbAlarmView->itemIndex();
    if (lbAlarmView->count() == 0 || selected < 0 || m_stopwatch.Laps.isEmpty())
        return;
    const int lapIndex = lbAlarmView->LapIndexOfRow(selected);
    if (lapIndex < 0 || lapIndex >= m_stopwatch.Laps.size())
        return;
    m_stopwatch.deleteLap(lapIndex);
    lbAlarmView->deleteItem(selected);
    lbAlarmView->setItemIndex(qMin(selected, lbAlarmView->count() - 1));
    UpdateActions();
}

void TMainForm::actEditExecute()
{
    // Laps are not edited; the command exists so Enter and a double-click have a target.
}

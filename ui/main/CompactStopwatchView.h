#pragma once

#include <QFrame>

class ActionButton;
class DisplayFrame;
class QLabel;
class StopwatchActions;
class StopwatchSession;
class TimeLabel;

// One stopwatch in a row of the list of stopwatches: its name, its total time and its two
// buttons (Start or Stop, Lap or Reset), bound to the commands of the stopwatch's own view. A
// click on the row selects the stopwatch, a double-click on the name renames it.
class CompactStopwatchView : public QFrame
{
    Q_OBJECT

public:
    CompactStopwatchView(StopwatchSession *session, StopwatchActions *actions, QWidget *parent);

    StopwatchSession *session() const { return m_session; }
    void setName(const QString &name);
    QString name() const;
    // The selected stopwatch's row stands out.
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // The refresh round's frame that paints the row's time; without one it paints at once itself.
    void setDisplayFrame(DisplayFrame *frame) { m_displayFrame = frame; }

signals:
    void selectRequested();
    void renameRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebindButtons();
    void fitTimeWidth();
    void applyColors();

    StopwatchSession *m_session;
    StopwatchActions *m_actions;
    QLabel *m_name = nullptr;          // lblStopwatchName
    TimeLabel *m_time = nullptr;       // lblStopwatchTime
    ActionButton *m_start = nullptr;   // btnStopwatchStart: Start or Stop
    ActionButton *m_second = nullptr;  // btnStopwatchReset: Lap or Reset
    bool m_selected = false;
    DisplayFrame *m_displayFrame = nullptr;
};

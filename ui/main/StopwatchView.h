#pragma once

#include <QWidget>

class ActionButton;
class DisplayFrame;
class LapListView;
class LapNoteEditor;
struct LapListColumns;
struct OrvantaTheme;
class QPushButton;
class QSplitter;
class StopwatchActions;
class StopwatchSession;
class TimeLabel;
class TimePanel;

// One stopwatch on screen: the time panel with the lap time and the total, the two large buttons,
// and below a splitter the pane with the list of laps. It shows the session it is given and runs
// that stopwatch's commands; a window may hold several. Each part carries the program's name for
// it as its object name.
class StopwatchView : public QWidget
{
    Q_OBJECT

public:
    StopwatchView(StopwatchSession *session, QWidget *parent);

    StopwatchSession *session() const { return m_session; }
    StopwatchActions *actions() const { return m_actions; }

    // The keyboard on the Start/Stop button.
    void focusStartButton();
    // Sizes that follow the screen's pixels per inch (1.0 at 96).
    void setScale(double scale);
    void setLineColor(const QColor &color);
    // The row palette the lap list paints with (the shaded one until set); kept by its owner.
    void setTheme(const OrvantaTheme *theme);
    // The refresh round's frame that paints this view's digits with the other windows' changes;
    // without one, each refresh paints them at once itself.
    void setDisplayFrame(DisplayFrame *frame) { m_displayFrame = frame; }
    void setLapPrefix(const QString &prefix);
    QString lapPrefix() const { return m_lapPrefix; }
    // The lap list's optional parts (its header, the difference, the marks).
    void setLapColumns(const LapListColumns &columns);
    // The captions of the commands, and the buttons that carry them.
    void applyLanguage();
    void showRunning(bool running);
    // Places the labels and buttons in the time panel and fits the digits to their room.
    void layoutTimePanel();
    // The point size of the total's digits, fitted to the room they have.
    int digitPointSize() const;

    // Selects the newest lap, as after results were loaded.
    void selectNewestLap();

    int lapsPaneHeight() const;
    void setLapsPaneHeight(int height);
    // Keeps the laps pane tall enough once the window is shown; chromeHeight is the room the
    // window's bar above takes in the splitter's stead, barHint its wished height.
    void keepLapsPaneHeight(int chromeHeight, int barHint);

signals:
    // The time panel or one of its labels was clicked.
    void clicked();
    // The digits were fitted anew (their size chooses the refresh interval).
    void digitsFitted();
    // The user moved the splitter or the laps pane changed size.
    void lapsPaneResized();
    void lapMenuRequested(const QPoint &globalPos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void createTimePanel();
    void createLapsPane();
    void showTimes(const QString &total, const QString &lap, bool fromRefreshLoop);
    void runLapCommand(int command);
    void followLapList();

    StopwatchSession *m_session;
    LapNoteEditor *m_noteEditor = nullptr; // the in-place editor of the laps' notes
    DisplayFrame *m_displayFrame = nullptr;
    StopwatchActions *m_actions = nullptr;
    QSplitter *m_splitter = nullptr;       // spltMain
    TimePanel *m_timePanel = nullptr;      // pnlTop
    TimeLabel *m_lapTimeLabel = nullptr;   // lblTimeLap
    TimeLabel *m_timeLabel = nullptr;      // lblTime
    QPushButton *m_startButton = nullptr;  // btnStart
    ActionButton *m_secondButton = nullptr; // btnReset: Lap while running, else Reset
    QWidget *m_lapsPane = nullptr;         // pnlLaps
    QWidget *m_lapListFrame = nullptr;     // shpAlarmView
    LapListView *m_lapList = nullptr;      // lbAlarmView
    QString m_lapPrefix = QStringLiteral("Lap ");
};

#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

#include "ui/main/LapListView.h"

#include <memory>

class CompactStopwatchView;
class Dialogs;
class DisplayFrame;
class MessageBar;
class QAction;
class QScrollArea;
class QVBoxLayout;
class StopwatchSession;
class StopwatchSet;
class StopwatchView;
struct OrvantaTheme;

// The window's central panel: the message bar above the stopwatches of the window, following a
// set of them: the selected one full size with its
// lap list (a StopwatchView), and above it, while there are several, the list of all of them,
// one row each (a CompactStopwatchView: its name, its time and its two buttons). A click on a row
// or Ctrl+1..9 selects; the name is changed with a double-click on it or renameSelected. With one
// stopwatch it is that stopwatch's view alone.
class StopwatchDeck : public QWidget
{
    Q_OBJECT

public:
    // bar: where notices of the stopwatches show; dialogs: how rename and remove ask the user
    // (nullptr: the program's own dialogs).
    StopwatchDeck(StopwatchSet *set, MessageBar *bar, Dialogs *dialogs, QWidget *parent);
    ~StopwatchDeck() override;

    StopwatchSet *set() const { return m_set; }
    // Paints what the set's refresh changed on screen at the end of each round (the views, the
    // rows, and the floating window that follows the selected stopwatch).
    DisplayFrame *displayFrame() const { return m_displayFrame.get(); }
    StopwatchView *selectedView() const { return m_shown; }
    StopwatchSession *selectedSession() const;
    int count() const { return int(m_views.size()); }

    // Whether this instance keeps the stored state; then brings back every stored stopwatch.
    void restore(bool ownsState);

    // What every view gets, those to come too.
    void setScale(double scale);
    // The row palette of every view (kept by the window).
    void setTheme(const OrvantaTheme *theme);
    void setLineColor(const QColor &color);
    void setLapPrefix(const QString &prefix);
    // The lap list's optional parts, the same in every view.
    void setLapColumns(const LapListColumns &columns);
    void applyLanguage();
    void showRunning();

    // The commands on the set: a new stopwatch (selected at once), and rename and remove of the
    // selected one (remove asks first; the first stopwatch stays).
    void addStopwatch();
    void renameSelected();
    void removeSelected();
    void rename(int index);
    // A command message for the selected stopwatch (Start, Stop, Reset, Lap, Start/Stop); false
    // for any other.
    bool runRemoteCommand(int message, int index = -1);

signals:
    // Another stopwatch is shown full size.
    void selectedViewChanged(StopwatchView *view);
    // The selected stopwatch's title changed, or a new second began on it.
    void titleChanged(const QString &title);
    void secondChanged();
    // From the view shown.
    void clicked();
    void digitsFitted();
    void lapsPaneResized();
    void lapMenuRequested(const QPoint &globalPos);

private:
    void addView(int index);
    void removeView(int index);
    void showSelected();
    void updateList();
    QString text(int number, const QString &defaultText) const;

    StopwatchSet *m_set;
    MessageBar *m_bar;
    std::unique_ptr<Dialogs> m_ownDialogs;
    Dialogs *m_dialogs;
    QVBoxLayout *m_layout = nullptr;
    QScrollArea *m_listArea = nullptr; // lstStopwatches
    QVBoxLayout *m_listLayout = nullptr;
    QList<StopwatchView *> m_views;    // by the set's order
    QList<CompactStopwatchView *> m_rows;
    QList<QAction *> m_selectActions;  // actSelectStopwatch1..9
    StopwatchView *m_shown = nullptr;
    QList<QMetaObject::Connection> m_shownConnections;
    double m_scale = 1.0;
    QColor m_lineColor;
    const OrvantaTheme *m_theme = nullptr;
    QString m_lapPrefix;
    LapListColumns m_lapColumns;
    bool m_ownsState = false;
    std::unique_ptr<DisplayFrame> m_displayFrame;
};

#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

class EditCommands;
class GlobalKeyBinder;
class MainWindow;
class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;
class ResultsCommands;
class StopwatchActions;
class StopwatchDeck;

// The main window's own commands (results, stopwatches, options, web pages, help, exit) as actions, each
// defined once in one table: object name, caption and text number, image, key, menu place and
// handler. Each action carries its command's name as its object name ("actSave", ...).
class WindowCommands : public QObject
{
    Q_OBJECT

public:
    // stopwatch: the commands of the stopwatch shown, placed in the Stopwatch menu; deck: the
    // stopwatches that New, Rename and Remove act on.
    WindowCommands(MainWindow *window, StopwatchActions *stopwatch, ResultsCommands *results, StopwatchDeck *deck);
    // Another stopwatch is shown: its commands take the keys, the Stopwatch menu and the lap menu.
    void setStopwatch(StopwatchActions *stopwatch);
    // The lap list's option items, placed in the lap menu after the commands on a lap.
    void setLapOptions(const QList<QAction *> &items);

    QAction *command(const char *name) const;
    QList<QAction *> all() const { return m_actions; }
    // The menus with the commands in their places: miFile, miStopwatch, miOptions, miLanguage,
    // miHelps, and the lap list's pmMain (the bar also gets miEdit, kept by its own commands;
    // miOptions also holds miTimeFormat).
    QList<QMenu *> createMenus(QMenuBar *bar);
    void applyLanguage();

    MainWindow *window() const { return m_window; }
    ResultsCommands *results() const { return m_results; }
    // What Options > Global Shortcuts... puts the keys into effect with (none: they are only kept).
    void setGlobalKeys(GlobalKeyBinder *binder) { m_globalKeys = binder; }
    StopwatchDeck *deck() const { return m_deck; }

private:
    friend struct WindowCommandSpec;
    void toggleAutostart();
    void showAbout();
    void showShortcuts();
    void editGlobalShortcuts();

    MainWindow *m_window;
    void placeStopwatch();

    QPointer<StopwatchActions> m_stopwatch;
    ResultsCommands *m_results;
    GlobalKeyBinder *m_globalKeys = nullptr;
    StopwatchDeck *m_deck;
    EditCommands *m_edit; // the Edit menu, on the shown stopwatch's history
    QList<QAction *> m_actions; // in the order of the table, then Undo and Redo
    QList<QMenu *> m_menus;
    QList<QAction *> m_lapOptions;
    QMenu *m_timeFormatMenu = nullptr; // miTimeFormat, in miOptions
    QHash<QString, QActionGroup *> m_choiceGroups; // by the menu of the choices
};

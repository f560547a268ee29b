#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class FloatingWindow;
class MessageBar;
class QWidget;
class AppIni;
class StopwatchDeck;
struct OrvantaTheme;

// The floating window beside the main window: it shows the stopwatch the deck shows full size
// (and follows the selection), carries a warning mark while the message bar shows a message, and
// a plain click on it brings the main window forward. digitsChanged runs when its digits take
// another size, closedByUser when the user closes it.
//
// The window is built when it is first shown (or first asked for), never when it is not: its
// construction reads its stored placement and on-top choice then, and takes the selected
// stopwatch, the message shown and every option set on it before.
class FloatingCompanion : public QObject
{
    Q_OBJECT

public:
    FloatingCompanion(StopwatchDeck *deck, MessageBar *bar, AppIni *store, const OrvantaTheme *theme,
                      QWidget *mainWindow, std::function<void()> digitsChanged, std::function<void()> closedByUser);
    ~FloatingCompanion() override;

    // The window when it is built, else nullptr.
    FloatingWindow *window() const { return m_window.get(); }
    // The window, built now when it was not yet.
    FloatingWindow *ensureWindow();
    // Shows the window (building it) or hides it (if built).
    void setVisible(bool visible);
    // The digits' size of the window while it shows, else 0.
    int digitPointSize() const;
    // Leaves full screen (a window not built is in none).
    void leaveFullScreen();
    // Saves the window's placement and destroys it (at the program's end).
    void destroyWindow();

    // An option of the window: applied to it now when it is built, and else when it is built;
    // one set again under the same name replaces the earlier one.
    void setOption(const QString &name, std::function<void(FloatingWindow *)> apply);

private:
    StopwatchDeck *m_deck;
    MessageBar *m_bar;
    AppIni *m_store;
    const OrvantaTheme *m_theme;
    QWidget *m_mainWindow;
    std::function<void()> m_digitsChanged;
    std::function<void()> m_closedByUser;
    QString m_warning; // the message bar's message, empty when it shows none
    std::vector<std::pair<QString, std::function<void(FloatingWindow *)>>> m_options;
    std::unique_ptr<FloatingWindow> m_window;
};

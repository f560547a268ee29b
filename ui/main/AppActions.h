#pragma once

#include <QColor>
#include <QObject>

class QAction;
class QPalette;
class QWidget;
class StopwatchSession;

// The program's commands as actions, in one place: both windows bind their menus, tool bar and
// buttons to these. The stopwatch actions run the session's commands and follow its state; the
// window-level ones (files, full screen, web pages) are connected by the window that owns them.
// Each action carries the name the program gives it ("actStart", ...) as its object name.
class AppActions : public QObject
{
    Q_OBJECT

public:
    AppActions(StopwatchSession *session, QObject *parent);

    QAction *edit() const { return m_edit; }
    QAction *deleteLap() const { return m_delete; }
    QAction *webSite() const { return m_webSite; }
    QAction *exit() const { return m_exit; }
    QAction *help() const { return m_help; }
    QAction *autostart() const { return m_autostart; }
    QAction *save() const { return m_save; }
    QAction *load() const { return m_load; }
    QAction *copy() const { return m_copy; }
    QAction *print() const { return m_print; }
    QAction *start() const { return m_start; }
    QAction *stop() const { return m_stop; }
    QAction *lap() const { return m_lap; }
    QAction *reset() const { return m_reset; }
    QAction *donate() const { return m_donate; }
    QAction *chimewick() const { return m_chimewick; }
    QAction *fullScreen() const { return m_fullScreen; }
    QAction *about() const { return m_about; }
    QAction *shortcuts() const { return m_shortcuts; }

    // Every action, in the order the program lists them.
    QList<QAction *> all() const;

    // The actions the two large buttons stand for now: Start or Stop, and Lap or Reset.
    QAction *startOrStop() const;
    QAction *lapOrReset() const;

    // Whether a lap row is selected: Edit and Delete apply then.
    void setLapSelected(bool selected);

signals:
    // startOrStop() and lapOrReset() changed with the stopwatch's running state.
    void bindingsChanged();

private:
    QAction *make(const char *name, const QString &caption, const QString &hint, int image,
                  const QKeySequence &shortcut);
    void followSession();

    StopwatchSession *m_session;
    bool m_lapSelected = false;
    QAction *m_edit = nullptr;
    QAction *m_delete = nullptr;
    QAction *m_webSite = nullptr;
    QAction *m_exit = nullptr;
    QAction *m_help = nullptr;
    QAction *m_autostart = nullptr;
    QAction *m_save = nullptr;
    QAction *m_load = nullptr;
    QAction *m_copy = nullptr;
    QAction *m_print = nullptr;
    QAction *m_start = nullptr;
    QAction *m_stop = nullptr;
    QAction *m_lap = nullptr;
    QAction *m_reset = nullptr;
    QAction *m_donate = nullptr;
    QAction *m_chimewick = nullptr;
    QAction *m_fullScreen = nullptr;
    QAction *m_about = nullptr;
    QAction *m_shortcuts = nullptr;
};

// The ink of the monochrome images (full screen, the lap's flag), and the least contrast an icon's
// ink needs against what it is drawn on, as for any graphic that must be made out (WCAG 2.1, 1.4.11).
inline const QColor MonochromeInk{0x37, 0x47, 0x4F};
inline constexpr double MinimumIconContrast = 3.0;

// True when the monochrome images would not stand out on the palette's window colour (a dark
// palette): they are drawn in their light variant then.
bool monochromeIconsNeedLightInk(const QPalette &palette);

// The caption of actAutostart before a language is applied: the program starts at log-in on every
// system, and only Windows calls that its start-up.
QString autostartDefaultCaption();

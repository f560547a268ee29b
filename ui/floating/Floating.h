#pragma once

#include "i18n/OrvantaForms.h"

#include <QPoint>
#include <QRect>

class AppIni;
class DisplayFrame;
class LanguageCatalog;
class StopwatchActions;
struct OrvantaTheme;
class QAction;
class QLabel;
class QMenu;
class QTimer;
class QToolButton;
class StopwatchSession;
class TimeLabel;

// The window position after a drag step: each edge that comes closer than snapDistance to the
// same edge of the work area is placed on it (left and top first when the window is larger).
QPoint snapToWorkArea(const QRect &frame, const QRect &workArea, int snapDistance = 10);

// The largest font size from 4 to 1000 points at which text fits the room (less a fifth of the
// width for an italic font); "gW" stands in for an empty text.
int fittedFontSize(QFont font, const QString &text, const QSize &room);

// The small borderless window that shows the stopwatch's time above other windows. It follows
// the session and binds its three buttons to the program's actions; it holds no timing of its own.
class FloatingWindow : public OrvantaForm
{
    Q_OBJECT

public:
    // store: where the placement is kept (nullptr: nowhere); languages: the catalog of the
    // window's texts (nullptr: English); theme: the palette of its face (nullptr: the shaded one).
    // Each is kept by the caller.
    FloatingWindow(StopwatchSession *session, StopwatchActions *actions, AppIni *store = nullptr,
                   LanguageCatalog *languages = nullptr, const OrvantaTheme *theme = nullptr, QWidget *parent = nullptr);
    ~FloatingWindow() override;

    void applyLanguage() override;
    // The refresh round's frame that paints the digits with the main window's changes; without
    // one, each refresh paints them at once itself.
    void setDisplayFrame(DisplayFrame *frame) { m_displayFrame = frame; }
    // Shows another stopwatch and binds the buttons to its commands.
    void setStopwatch(StopwatchSession *session, StopwatchActions *actions);

    void setFullScreen(bool on);
    bool isFullScreenMode() const { return m_fullScreen; }
    void setStayOnTop(bool on);
    bool isStayOnTop() const { return m_stayOnTop; }

    // The digits' size in points while the window is shown, 0 while hidden: the refresh pause
    // follows the larger digits of the two windows.
    int digitPointSize() const;

    // Saves placement and the on-top choice now (not in full screen).
    void savePlacement();

    // Shows a small warning mark in the corner, with message as its hint, while the main window
    // shows a message; an empty message takes the mark away.
    void setWarning(const QString &message);

signals:
    // A plain click on the window: the main window comes forward.
    void openMainRequested();
    // The window was closed by the user and is hidden now.
    void closedByUser();
    // The digits' size changed or the window was shown or hidden.
    void digitsChanged();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebindButtons();
    void matchLabelToBackground();
    void fitDigits();
    void placeGrip();
    void restartSave();
    void onClicked();
    void setGripVisible(bool visible);
    void applyWindowFlags(bool stayOnTop);
    bool gripEvent(QEvent *event);

    StopwatchSession *m_session;
    StopwatchActions *m_actions;
    AppIni *m_store;
    const OrvantaTheme *m_theme;
    QMetaObject::Connection m_display;
    QMetaObject::Connection m_bindings;
    TimeLabel *m_time = nullptr;
    DisplayFrame *m_displayFrame = nullptr;
    QLabel *m_grip = nullptr;
    QLabel *m_warning = nullptr;
    QToolButton *m_start = nullptr;
    QToolButton *m_reset = nullptr;
    QToolButton *m_fullScreenButton = nullptr;
    QToolButton *m_close = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_stayOnTopItem = nullptr;
    QAction *m_fullScreenItem = nullptr;
    QAction *m_closeItem = nullptr;
    QTimer *m_saveTimer = nullptr;

    static constexpr QPoint NoAnchor{-10000, -10000};
    QPoint m_dragAnchor = NoAnchor;
    QPoint m_gripAnchor = NoAnchor;
    bool m_pressed = false;
    bool m_moved = false;
    bool m_stayOnTop = true;
    bool m_fullScreen = false;
    bool m_savedStayOnTop = true;
    bool m_everShown = false;
    QRect m_normalGeometry;
};

/*
 * Shows the stopwatch's total in a small frameless window that can be dragged, resized, kept on
 * top and made full screen. The session's displayChanged signal brings the text; a text of another
 * length, a resize or a show leads to fitDigits(), which has fittedFontSize() choose the font.
 * event() hands mouse input to the window's own handlers, where m_dragAnchor marks a running drag
 * and m_moved tells a drag from a click, while the grip's input comes through eventFilter().
 * Moves, resizes and a changed stay-on-top choice restart a timer that ends in savePlacement().
 * m_fullScreen holds back saving and dragging until setFullScreen(false) restores the remembered
 * geometry.
 */
#include "ui/floating/Floating.h"

#include "common/FitSearch.h"
#include "common/OrvantaLib.h"
#include "common/OrvantaLibGui.h"
#include "i18n/OrvantaLanguages.h"
#include "settings/AppIniClass.h"
#include "settings/FormPlacement.h"
#include "stopwatch/StopwatchSession.h"
#include "ui/widgets/Accessibility.h"
#include "ui/widgets/CommandTable.h"
#include "ui/widgets/DisplayFrame.h"
#include "ui/widgets/StopwatchActions.h"
#include "ui/widgets/SvgIcon.h"
#include "ui/widgets/OrvantaTheme.h"
#include "ui/widgets/TimeLabel.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

constexpr int Margin = 16;
constexpr int GripSize = 16;
// Serves as the object name and as the prefix of the placement's keys in the settings, such as
// TFloatingFormWidth. Changing it would lose the placements already stored.
const QString ClassName = u"TFloatingForm"_s;

// The screen under the window's centre decides, so a window lying across two screens snaps to the
// one its centre is on. If the centre is on no screen, the window's own screen is used, then the
// primary one; without any screen the result is an empty rectangle.
QRect workAreaAt(const QWidget *window)
{
    QScreen *screen = QGuiApplication::screenAt(window->frameGeometry().center());
    if (!screen)
        screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

// Moves a frame onto the edges of the work area that it nearly touches, each axis by itself and
// without changing its size. With an area from 0 to 1024, a frame 400 wide and a distance of 10, x
// = 618 ends at 1018, which is 6 short, and becomes 624; x = 614 is exactly 10 short and stays.
QPoint snapToWorkArea(const QRect &frame, const QRect &workArea, int snapDistance)
{
    // Right and bottom edges are outside the rectangles here.
    QPoint pos = frame.topLeft();
    const int areaRight = workArea.x() + workArea.width();
    const int areaBottom = workArea.y() + workArea.height();
    if (std::abs(pos.x() + frame.width() - areaRight) < snapDistance)
        pos.setX(areaRight - frame.width());
    if (std::abs(pos.y() + frame.height() - areaBottom) < snapDistance)
        pos.setY(areaBottom - frame.height());
    // Left and top are tested last and from the original frame, so they win when a frame about as
    // large as the area is close to both edges.
    if (std::abs(frame.x() - workArea.x()) < snapDistance)
        pos.setX(workArea.x());
    if (std::abs(frame.y() - workArea.y()) < snapDistance)
        pos.setY(workArea.y());
    return pos;
}

// Returns a point size from 4 to 1000 at which the text fits the room in both directions. The font
// comes by value: measuring changes this copy and leaves the caller's font alone.
int fittedFontSize(QFont font, const QString &text, const QSize &room)
{
    // An empty text has no width to measure, so a sample with a descender and a wide capital
    // stands in for it.
    const QString shown = text.isEmpty() ? u"gW"_s : text;
    // Slanted glyphs reach beyond their advance width, so a fifth of the width is kept free for
    // italics: 500 pixels count as 400.
    const int width = font.italic() ? room.width() - room.width() / 5 : room.width();
    auto measure = [&font, &shown](int points) {
        font.setPointSize(points);
        const QFontMetrics metrics(font);
        return QSize(metrics.horizontalAdvance(shown), metrics.height());
    };
    auto fits = [&](int points) {
        const QSize size = measure(points);
        return size.width() <= width && size.height() <= room.height();
    };
    // The text's size grows with the font's: one measurement at the size the font has now gives
    // the size it scales to, and the search checks that one and its neighbours (each size tried
    // loads a font; from the size the font has, the search tried two to three times as many).
    const int current = qBound(4, font.pointSize(), 1000);
    // Measuring sets the size of the local font, so the current size had to be read before this. A
    // font sized in pixels reports -1 points, which the bound above turns into 4.
    const QSize now = measure(current);
    // The tighter direction decides. Text measuring 200 x 50 at 36 points in a room of 608 x 137
    // gives 3.04 and 2.74, so the search starts at 36 * 2.74, which is 98 after truncation. A
    // measurement of 0 gives 1000 instead of a division by zero, and the bounds are applied before
    // the conversion to int.
    const double scale = qMin(now.width() > 0 ? double(width) / now.width() : 1000.0,
                              now.height() > 0 ? double(room.height()) / now.height() : 1000.0);
    return largestFitting(4, 1000, int(qBound(4.0, current * scale, 1000.0)), fits);
}

// The children are made first, because setStopwatch(), placeGrip() and applyLanguage() at the end
// use them. session and actions must not be null; store may be, and then nothing is read or saved.
FloatingWindow::FloatingWindow(StopwatchSession *session, StopwatchActions *actions, AppIni *store,
                               LanguageCatalog *languages, const OrvantaTheme *theme, QWidget *parent)
    : OrvantaForm(languages, parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_session(session)
    , m_actions(actions)
    , m_store(store)
    , m_theme(theme ? theme : &shadedOrvantaTheme())
{
    setObjectName(ClassName);
    setWindowTitle(u"Lapsmith"_s);
    setWindowOpacity(1.0);
    setFont(QFont(u"Tahoma"_s, 8));
    // Showing the window leaves the activation with the window the user is working in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Start position for a window without a stored placement. It lies far down, and showEvent()
    // calls keepInWorkArea() to bring the window onto the screen.
    move(0, 10000);
    resize(640, 169);

    auto *central = new QWidget(this);
    // The central widget and the digits let mouse events through, so a press on them reaches the
    // window and can start a drag.
    central->setAttribute(Qt::WA_TransparentForMouseEvents);
    setCentralWidget(central);

    m_time = new TimeLabel(this);
    m_time->setObjectName(u"lblTime"_s);
    m_time->setFont(QFont(u"Tahoma"_s, 36));
    m_time->setAlignment(Qt::AlignCenter);
    m_time->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_time->setAutoFillBackground(false);
    m_time->setText(session->shownTotalText());
    matchLabelToBackground();

    m_grip = new QLabel(this);
    m_grip->setObjectName(u"imgGrip"_s);
    m_grip->setPixmap(svgFileIcon(u":/icons/grip.svg"_s).pixmap(GripSize, GripSize));
    m_grip->setFixedSize(GripSize, GripSize);
    m_grip->setCursor(Qt::SizeFDiagCursor);
    m_grip->hide();
    // The grip is a plain label; its mouse events are handled in gripEvent() through this filter.
    m_grip->installEventFilter(this);

    m_warning = new QLabel(this);
    m_warning->setObjectName(u"imgWarning"_s);
    m_warning->setFixedSize(16, 16);
    m_warning->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    m_warning->hide();

    auto makeButton = [this](const QString &name, int x, int y) {
        auto *button = new QToolButton(this);
        button->setObjectName(name);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setGeometry(x, y, 23, 22);
        button->setIconSize(QSize(16, 16));
        // Without focus on the buttons, a click on one does not take the keyboard from the window,
        // which handles Escape itself.
        button->setFocusPolicy(Qt::NoFocus);
        return button;
    };
    m_start = makeButton(u"btnStart"_s, 2, 146);
    m_reset = makeButton(u"btnReset"_s, 26, 146);
    m_fullScreenButton = makeButton(u"btnFullscreen"_s, 50, 146);
    m_fullScreenButton->setIcon(commandImage(18));
    m_fullScreenButton->setToolTip(u"Full Screen"_s);
    m_fullScreenButton->installEventFilter(this);
    connect(m_fullScreenButton, &QToolButton::clicked, this, [this] { setFullScreen(!m_fullScreen); });
    // Seen in full screen only, where it leaves that mode. The window itself is closed by the menu
    // item of the same name.
    m_close = makeButton(u"btnClose"_s, 616, 1);
    m_close->setIcon(svgFileIcon(u":/icons/close.svg"_s));
    m_close->setToolTip(u"Close"_s);
    m_close->hide();
    connect(m_close, &QToolButton::clicked, this, [this] { setFullScreen(false); });

    m_menu = new QMenu(this);
    m_menu->setObjectName(u"pmMain"_s);
    m_stayOnTopItem = m_menu->addAction(u"Stay on top"_s);
    m_stayOnTopItem->setObjectName(u"pmiStayOnTop"_s);
    m_stayOnTopItem->setCheckable(true);
    // The click has already switched the item's check mark, so the handler goes by the member and
    // setStayOnTop() then sets the mark to match. setChecked() does not emit triggered, so this
    // cannot call itself again.
    connect(m_stayOnTopItem, &QAction::triggered, this, [this] { setStayOnTop(!m_stayOnTop); });
    m_fullScreenItem = m_menu->addAction(commandImage(18), u"Full Screen"_s);
    m_fullScreenItem->setObjectName(u"pmiFullscreen"_s);
    m_fullScreenItem->setCheckable(true);
    connect(m_fullScreenItem, &QAction::triggered, this, [this] { setFullScreen(!m_fullScreen); });
    m_closeItem = m_menu->addAction(commandImage(12), u"Close"_s);
    m_closeItem->setObjectName(u"pmiClose"_s);
    connect(m_closeItem, &QAction::triggered, this, &QWidget::close);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_menu->popup(mapToGlobal(pos)); });

    m_saveTimer = new QTimer(this);
    m_saveTimer->setObjectName(u"tmrSave"_s);
    m_saveTimer->setInterval(1000);
    // Single shot and restarted at each change: a drag with many move events leads to one save, a
    // second after the last of them.
    m_saveTimer->setSingleShot(true);
    connect(m_saveTimer, &QTimer::timeout, this, &FloatingWindow::savePlacement);

    setStopwatch(session, actions);

    if (m_store)
        restoreFormPlacement(*m_store, this, ClassName, false, true);
    // The window is created with the on-top hint, so a stored true, or no stored value, needs no
    // change of flags. The save timer this starts does no harm, since savePlacement() writes
    // nothing before the first show.
    setStayOnTop(m_store ? m_store->readBool(u"FloatingOnTop"_s, true) : true);
    placeGrip();
    applyLanguage();
}

FloatingWindow::~FloatingWindow()
{
    // Keeps a change made within the last second, whose timer has not run out yet.
    savePlacement();
}

void FloatingWindow::applyLanguage()
{
    OrvantaForm::applyLanguage();
    translateMenuItem(languages(), m_stayOnTopItem, 59);
    translateMenuItem(languages(), m_fullScreenItem, 123);
    translateMenuItem(languages(), m_closeItem, 8);
    m_fullScreenButton->setToolTip(catalogText(languages(), 123, u"Full Screen"_s));
    // The buttons show only their commands' images.
    rebindButtons();
    applyAccessibleTexts(this);
}

// Called by the constructor and again for each change of stopwatch. The old connections go first;
// otherwise the window would show the totals of both sessions. On the first call the connections
// are still empty and disconnecting them does nothing.
void FloatingWindow::setStopwatch(StopwatchSession *session, StopwatchActions *actions)
{
    disconnect(m_display);
    disconnect(m_bindings);
    // The buttons keep the actions they were bound to: those of another stopwatch go, so that
    // its keys do not act here too.
    if (m_actions != actions) {
        for (QToolButton *button : {m_start, m_reset}) {
            // actions() returns a copy of the list, so actions can be removed while it is walked.
            for (QAction *a : button->actions())
                button->removeAction(a);
        }
    }
    m_session = session;
    m_actions = actions;
    m_display = connect(session, &StopwatchSession::displayChanged, this, [this](const QString &total, const QString &, bool fromRefreshLoop) {
        // Painted straight away, as the main window's digits are: in the same refresh round's end,
        // one pass and one flush of this window.
        if (!isVisible())
            return;
        // Only the length is compared. A text that grows from 5 to 7 characters needs a new font
        // size, while digits changing within the same length keep the size and skip the costly
        // search.
        if (total.size() != m_time->text().size()) {
            // Another time format: the digits are fitted to its text.
            m_time->setText(total);
            fitDigits();
            return;
        }
        if (m_displayFrame && fromRefreshLoop)
            m_displayFrame->change(m_time, total);
        else
            TimeLabel::showTexts({{m_time, total}}, fromRefreshLoop);
    });
    m_bindings = connect(actions, &StopwatchActions::bindingsChanged, this, &FloatingWindow::rebindButtons);
    rebindButtons();
    // A hidden window needs no text now, because showEvent() takes the current total from the
    // session.
    if (isVisible()) {
        m_time->setText(session->shownTotalText());
        fitDigits();
    }
}

void FloatingWindow::rebindButtons()
{
    m_start->setDefaultAction(m_actions->startOrStop());
    m_reset->setDefaultAction(m_actions->lapOrReset());
}

// 0 means that no digits are on show. The value can be read again whenever digitsChanged is
// emitted.
int FloatingWindow::digitPointSize() const
{
    return isVisible() ? m_time->font().pointSize() : 0;
}

// Needs the label's final size, so placeGrip() must have run before. The font is set only when the
// size differs, but the signal is sent either way, so that showing the window is reported even if
// the old size still fits.
void FloatingWindow::fitDigits()
{
    const int size = fittedFontSize(m_time->font(), m_time->text(), m_time->size());
    if (size != m_time->font().pointSize()) {
        QFont font = m_time->font();
        font.setPointSize(size);
        m_time->setFont(font);
    }
    emit digitsChanged();
}

// Lays out the children for the current size. At 640 x 169 the digits get 608 x 137 at (16, 16),
// the grip stands at (623, 152), the close button at x = 616 and the lower buttons at y = 146. The
// lower limit of 1 keeps the label from getting an empty or negative size in a very small window.
void FloatingWindow::placeGrip()
{
    m_time->setGeometry(Margin, Margin, qMax(1, width() - 2 * Margin), qMax(1, height() - 2 * Margin));
    m_grip->move(width() - GripSize - 1, height() - GripSize - 1);
    m_close->move(width() - 24, 1);
    const int buttonsTop = height() - 23;
    m_start->move(2, buttonsTop);
    m_reset->move(26, buttonsTop);
    m_fullScreenButton->move(50, buttonsTop);
    m_warning->move(76, buttonsTop + 3);
}

void FloatingWindow::setWarning(const QString &message)
{
    m_warning->setToolTip(message);
    m_warning->setAccessibleName(message);
    m_warning->setVisible(!message.isEmpty());
}

// Puts the save off by a full interval from now. While the application closes down no timer is
// started; the destructor saves instead.
void FloatingWindow::restartSave()
{
    if (QCoreApplication::closingDown())
        return;
    m_saveTimer->stop();
    m_saveTimer->start();
}

void FloatingWindow::savePlacement()
{
    // A direct save also covers the change the timer was waiting for, so the pending one is
    // dropped.
    m_saveTimer->stop();
    // A window never shown has no placement of the user's to keep.
    if (m_fullScreen || !m_everShown || !m_store)
        return;
    // Failures are not reported: the placement is written again after the next change.
    AppIni::Batch batch(*m_store);
    // The placement and the on-top choice are written inside one batch, so they go to the settings
    // together at the commit.
    saveFormPlacement(*m_store, this, ClassName, true);
    m_store->writeBool(u"FloatingOnTop"_s, m_stayOnTop);
    (void)batch.commit();
}

void FloatingWindow::applyWindowFlags(bool stayOnTop)
{
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == stayOnTop)
        return;
    // The check above has shown that the hint differs from the wanted value, so flipping that one
    // bit sets it correctly both ways and leaves the other flags alone.
    setWindowFlagsInPlace(this, windowFlags() ^ Qt::WindowStaysOnTopHint);
}

void FloatingWindow::setStayOnTop(bool on)
{
    m_stayOnTop = on;
    m_stayOnTopItem->setChecked(on);
    // In full screen the window stays on top whatever is chosen. The choice is kept and takes
    // effect when setFullScreen(false) applies the saved value.
    if (m_fullScreen) {
        m_savedStayOnTop = on;
        return;
    }
    applyWindowFlags(on);
    restartSave();
}

void FloatingWindow::setFullScreen(bool on)
{
    // Callers may ask for the mode the window already has, as closeEvent() does. Without this
    // return, entering twice would overwrite the remembered geometry with that of the full screen.
    if (on == m_fullScreen)
        return;
    // Set before the geometry changes, because the move and resize events that follow restart the
    // save timer, and savePlacement() goes by this flag to keep the full-screen size out of the
    // settings.
    m_fullScreen = on;
    m_fullScreenItem->setChecked(on);
    if (on) {
        m_savedStayOnTop = m_stayOnTop;
        // Taken before the flags and the size change, while it is still the user's own placement.
        m_normalGeometry = geometry();
        m_stayOnTopItem->setVisible(false);
        setGripVisible(false);
        m_close->show();
        applyWindowFlags(true);
        // Borderless and on top, the window covers its monitor by its own size; window managers
        // do not all give a tool window their full-screen state.
        QScreen *screen = QGuiApplication::screenAt(m_normalGeometry.center());
        if (!screen)
            screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        if (screen)
            setGeometry(screen->geometry());
    } else {
        m_close->hide();
        m_stayOnTopItem->setVisible(true);
        // The flags come first and the geometry last, so the window ends up at the remembered
        // place whatever the change of flags did to it.
        applyWindowFlags(m_savedStayOnTop);
        if (m_normalGeometry.isValid())
            setGeometry(m_normalGeometry);
    }
}

void FloatingWindow::setGripVisible(bool visible)
{
    // The grip stays hidden in full screen even when the pointer enters the window, since resizing
    // there would spoil the covering size.
    m_grip->setVisible(visible && !m_fullScreen);
}

bool FloatingWindow::event(QEvent *event)
{
    // The window has no docks or tool bars: its mouse events are its own, not the main-window
    // layout's separators.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        mousePressEvent(static_cast<QMouseEvent *>(event));
        return true;
    case QEvent::MouseMove:
        mouseMoveEvent(static_cast<QMouseEvent *>(event));
        return true;
    case QEvent::MouseButtonRelease:
        mouseReleaseEvent(static_cast<QMouseEvent *>(event));
        return true;
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
        // A palette change can arrive while the window is still being built, before the label
        // exists.
        if (m_time)
            matchLabelToBackground();
        return OrvantaForm::event(event);
    default:
        return OrvantaForm::event(event);
    }
}

void FloatingWindow::matchLabelToBackground()
{
    // The digits are drawn opaque, on the colour of the window's face behind them, in the text
    // colour that reads on that face.
    const OrvantaLook look = orvantaLook(*m_theme, palette());
    const OrvantaLookState &state = m_pressed ? look.pressedFace : look.face;
    QPalette p = m_time->palette();
    // The face is a vertical gradient but the label has one flat colour, so the mean of both ends
    // is used for each channel: 200 and 180 give 190. When neither colour changes, the palette is
    // left alone to save a repaint.
    const QColor middle = QColor::fromRgb((state.gradientTop.red() + state.gradientBottom.red()) / 2,
                                          (state.gradientTop.green() + state.gradientBottom.green()) / 2,
                                          (state.gradientTop.blue() + state.gradientBottom.blue()) / 2);
    if (p.color(QPalette::Window) == middle && p.color(QPalette::WindowText) == state.text)
        return;
    p.setColor(QPalette::Window, middle);
    p.setColor(QPalette::WindowText, state.text);
    m_time->setPalette(p);
}

void FloatingWindow::paintEvent(QPaintEvent *)
{
    const OrvantaLook look = orvantaLook(*m_theme, palette());
    const OrvantaLookState &state = m_pressed ? look.pressedFace : look.face;
    QPainter painter(this);
    painter.fillRect(rect(), state.margin);
    painter.setPen(orvantaFrameColor());
    // A one-pixel pen draws on the far edge of the rectangle it is given, so width() - 1 puts the
    // right line on the last visible column: 639 in a window 640 wide.
    painter.drawRect(0, 0, width() - 1, height() - 1);
    fillGradientBox(painter, 1, 1, width() - 1, height() - 2, state.gradientTop, state.gradientBottom);
}

void FloatingWindow::showEvent(QShowEvent *event)
{
    OrvantaForm::showEvent(event);
    m_everShown = true;
    // Wide enough for the three lower buttons, the last of which ends at 50 + 23, with the grip
    // beside them: 89 pixels. The height is at least 16 + 16 + 10 = 42.
    setMinimumSize(50 + 23 + GripSize, GripSize + Margin + 10);
    // Borderless: the window is its own outer frame, known at once.
    keepInWorkArea(this);
    // Updates are dropped while the window is hidden, so the label may hold an old total at this
    // point.
    m_time->setText(m_session->shownTotalText());
    fitDigits();
}

void FloatingWindow::hideEvent(QHideEvent *event)
{
    OrvantaForm::hideEvent(event);
    // A window hidden by hide() or close() is no longer visible here, so digitPointSize() now
    // answers 0 to whoever reads it on this signal.
    emit digitsChanged();
}

void FloatingWindow::closeEvent(QCloseEvent *event)
{
    // Brings back the normal geometry and the on-top choice first, so the window can be saved and
    // opened again with its own placement. The signal below follows each close event, whatever
    // asked for the close.
    setFullScreen(false);
    event->accept();
    emit closedByUser();
}

void FloatingWindow::resizeEvent(QResizeEvent *event)
{
    OrvantaForm::resizeEvent(event);
    if (QCoreApplication::closingDown())
        return;
    restartSave();
    // placeGrip() gives the label its new size and fitDigits() measures against it, so this order
    // matters.
    placeGrip();
    fitDigits();
}

void FloatingWindow::moveEvent(QMoveEvent *event)
{
    OrvantaForm::moveEvent(event);
    restartSave();
}

void FloatingWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_fullScreen) {
        setFullScreen(false);
        return;
    }
    OrvantaForm::keyPressEvent(event);
}

void FloatingWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && !m_fullScreen) {
        // Kept in screen coordinates, since the window moves under the pointer during the drag. In
        // full screen no anchor is set, so a move does nothing, while the release still counts as
        // a click.
        m_dragAnchor = event->globalPosition().toPoint();
        m_pressed = true;
        matchLabelToBackground();
        update();
    }
    event->accept();
}

void FloatingWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragAnchor == NoAnchor)
        return;
    const QPoint p = event->globalPosition().toPoint();
    if (!windowPositionsKnown()) {
        // The compositor moves windows itself (and knows no edges to snap to): once the pointer
        // has gone the drag distance it takes over the drag. A move from here would only change
        // the position the window is saved at.
        if ((p - m_dragAnchor).manhattanLength() >= QApplication::startDragDistance()) {
            m_dragAnchor = NoAnchor;
            QWindow *handle = windowHandle();
            // The release that ends the compositor's drag is no click.
            if (handle && handle->startSystemMove())
                m_moved = true;
        }
        return;
    }
    const QRect frame = frameGeometry();
    const QRect proposed(frame.topLeft() + (p - m_dragAnchor), frame.size());
    // Suppose the window stands at the left edge with the anchor at x = 500 and a snap distance of
    // 10. A pointer at 509 proposes 9, which snaps back to 0, so nothing moves and the anchor
    // stays. At 510 the proposal of 10 is kept, the window moves there and the anchor becomes 510.
    const QPoint to = snapToWorkArea(proposed, workAreaAt(this));
    if (to != frame.topLeft())
        move(to);
    // While the snap holds an edge, the anchor stays: the window leaves the edge only once the
    // pointer has gone 10 pixels past it.
    if (to.x() != frame.x()) {
        m_dragAnchor.setX(p.x());
        m_moved = true;
    }
    if (to.y() != frame.y()) {
        m_dragAnchor.setY(p.y());
        m_moved = true;
    }
}

// Ends the drag and the pressed look before onClicked() runs, because that may change the window's
// mode or open another window. A drag released inside the window passes as a click here too;
// onClicked() tells them apart by m_moved.
void FloatingWindow::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_dragAnchor = NoAnchor;
    m_pressed = false;
    matchLabelToBackground();
    update();
    if (click)
        onClicked();
}

void FloatingWindow::onClicked()
{
    if (m_fullScreen) {
        setFullScreen(false);
        return;
    }
    keepInWorkArea(this);
    // The release after a drag uses up the flag and does nothing more, so the next plain click
    // opens the main window again.
    if (m_moved)
        m_moved = false;
    else
        emit openMainRequested();
}

void FloatingWindow::enterEvent(QEnterEvent *event)
{
    OrvantaForm::enterEvent(event);
    setGripVisible(true);
}

void FloatingWindow::leaveEvent(QEvent *event)
{
    OrvantaForm::leaveEvent(event);
    // Passing onto the grip or a button is no leaving.
    if (!rect().contains(mapFromGlobal(QCursor::pos())))
        setGripVisible(false);
}

bool FloatingWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grip && gripEvent(event))
        return true;
    // gripEvent() does not take Enter events, so the grip gets here as well. Passing from the
    // window onto the grip or this button keeps the grip on show.
    if ((watched == m_grip || watched == m_fullScreenButton) && event->type() == QEvent::Enter)
        setGripVisible(true);
    return OrvantaForm::eventFilter(watched, event);
}

// Returns true for events that are dealt with here, which eventFilter() then keeps from the label.
// The left button sets the anchor, and moves without an anchor are swallowed with no effect.
bool FloatingWindow::gripEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            m_gripAnchor = mouse->globalPosition().toPoint();
        return true;
    }
    case QEvent::MouseMove: {
        if (m_gripAnchor == NoAnchor)
            return true;
        const QPoint p = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        // Adds the distance the pointer has gone since the last event: with a width of 640 and the
        // pointer going from 1000 to 1010, the new width is 650. The minimum size set in
        // showEvent() is the lower limit.
        const int w = qMax(minimumWidth(), width() + p.x() - m_gripAnchor.x());
        const int h = qMax(minimumHeight(), height() + p.y() - m_gripAnchor.y());
        resize(w, h);
        update();
        // The width and height already contain this step, so the anchor has to follow the pointer,
        // or the next event would add the same distance again.
        m_gripAnchor = p;
        return true;
    }
    case QEvent::MouseButtonRelease:
        m_gripAnchor = NoAnchor;
        return true;
    default:
        return false;
    }
}

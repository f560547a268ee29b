/*
 * Creates the program's actions and keeps them in step with one stopwatch session. Triggering
 * start, stop, lap or reset calls the session; its stateChanged signal leads back to
 * followSession, which enables the actions that fit the new state and emits bindingsChanged when
 * running has turned to stopped or the reverse. A button that serves two commands can then ask
 * startOrStop and lapOrReset which action it stands for. The session is only pointed to and is
 * asked again on each of these calls, so it must outlive their use. Icons come from an engine that
 * puts off reading their files.
 */
#include "ui/main/AppActions.h"

#include "stopwatch/StopwatchSession.h"
#include "ui/main/OrvantaTheme.h"

#include <QAction>
#include <QGuiApplication>
#include <QPalette>
#include <QIcon>
#include <QIconEngine>
#include <QKeySequence>

using namespace Qt::StringLiterals;

namespace {

// An icon read from its SVG file the first time it is drawn or measured: reading an SVG icon
// parses the file, and most of the actions' icons show only in menus, if ever. A monochrome
// icon, drawn in one dark ink, has a variant in light ink that is drawn instead while the
// application's palette puts a dark window colour behind it.
class DeferredIconEngine : public QIconEngine
{
public:
    // Stores the names only and reads nothing. An empty darkFileName means that the icon has a
    // single variant for every palette.
    explicit DeferredIconEngine(QString fileName, QString darkFileName = QString())
        : m_fileName(std::move(fileName))
        , m_darkFileName(std::move(darkFileName))
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    // The copy takes along the icons already loaded; QIcon shares its data, so they are not read a
    // second time.
    QIconEngine *clone() const override { return new DeferredIconEngine(*this); }
    QString key() const override { return u"DeferredIconEngine"_s; }
    // Answered without icon(), so that the question alone does not load the file.
    bool isNull() override { return false; } // the file is compiled into the program

private:
    // The variant is chosen anew on each call, so a change of palette shows at the next drawing
    // without a new QIcon. Each file is loaded when its variant is first needed and then kept, and
    // measuring and drawing agree because both come through here.
    const QIcon &icon()
    {
        if (!m_darkFileName.isEmpty() && monochromeIconsNeedLightInk(QGuiApplication::palette())) {
            if (m_darkIcon.isNull())
                m_darkIcon = QIcon(m_darkFileName);
            return m_darkIcon;
        }
        if (m_icon.isNull())
            m_icon = QIcon(m_fileName);
        return m_icon;
    }

    QString m_fileName;
    QString m_darkFileName;
    QIcon m_icon;
    QIcon m_darkIcon;
};

// The images drawn in the one dark ink MonochromeInk, which have a light variant "-dark".
bool isMonochrome(int index)
{
    // These are the images of actLap and actFullscreen. An index added here needs a "-dark" file
    // beside its normal one.
    return index == 0 || index == 18;
}

QIcon imageOf(int index)
{
    // The index is padded to two digits: 0 gives ":/icons/img00.svg" and 18 gives
    // ":/icons/img18.svg", with ":/icons/img18-dark.svg" as its light variant. The QIcon takes
    // ownership of the engine.
    const QString base = u":/icons/img%1"_s.arg(index, 2, 10, QChar(u'0'));
    return QIcon(new DeferredIconEngine(base + u".svg"_s, isMonochrome(index) ? base + u"-dark.svg"_s : QString()));
}

} // namespace

AppActions::AppActions(StopwatchSession *session, QObject *parent)
    : QObject(parent)
    , m_session(session)
{
    m_edit = make("actEdit", u"Edit"_s, u"Edit Result"_s, 1, {});
    m_delete = make("actDelete", u"Delete"_s, u"Delete Result"_s, 2, {});
    m_webSite = make("actWWW", u"Open Web-site"_s, u"Open Web-site"_s, 11, {});
    m_exit = make("actExit", u"Exit"_s, u"Exit"_s, 12, QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_help = make("actHelp", u"Help"_s, u"Help"_s, 9, QKeySequence(Qt::Key_F1));
    m_autostart = make("actAutostart", autostartDefaultCaption(), QString(), -1, {});
    m_save = make("actSave", u"Save to File"_s, u"Save Results to File"_s, 4, QKeySequence(Qt::CTRL | Qt::Key_S));
    m_load = make("actLoad", u"Load from File"_s, QString(), 19, QKeySequence(Qt::CTRL | Qt::Key_O));
    m_copy = make("actCopy", u"Copy to Clipboard"_s, u"Copy Results to Clipboard"_s, 10,
                  QKeySequence(Qt::CTRL | Qt::Key_C));
    m_print = make("actPrint", u"Print"_s, u"Print Results"_s, 5, QKeySequence(Qt::CTRL | Qt::Key_P));
    m_start = make("actStart", u"Start"_s, u"Start Stopwatch"_s, 14, QKeySequence(Qt::Key_F2));
    m_stop = make("actStop", u"Stop"_s, u"Stop Stopwatch"_s, 15, QKeySequence(Qt::Key_F3));
    m_lap = make("actLap", u"Lap"_s, u"Add Lap"_s, 0, QKeySequence(Qt::Key_F4));
    m_reset = make("actReset", u"Reset"_s, u"Reset Results"_s, 6, QKeySequence(Qt::Key_F5));
    m_donate = make("actDonate", u"Donate"_s, QString(), 16, {});
    m_chimewick = make("actChimewick", u"Chimewick"_s, u"Chimewick"_s, 17, {});
    m_fullScreen = make("actFullscreen", u"Full Screen"_s, u"Full Screen"_s, 18, QKeySequence(Qt::Key_F11));
    m_autostart->setCheckable(true);
    // Help that needs no network: what the program is, and its keys. "Ctrl+?" as the desktops have
    // it; on most keyboards the key event is Ctrl+Shift+/, which Qt matches to "Ctrl+?" by the
    // symbol the keys produce.
    m_about = make("actAbout", u"About Lapsmith"_s, QString(), -1, {});
    // Set explicitly, because by default Qt guesses the role from the caption's text.
    m_about->setMenuRole(QAction::AboutRole);
    m_shortcuts = make("actShortcuts", u"Keyboard Shortcuts"_s, QString(), -1,
                       QKeySequence(Qt::CTRL | Qt::Key_Question));

    connect(m_start, &QAction::triggered, session, &StopwatchSession::start);
    connect(m_stop, &QAction::triggered, session, &StopwatchSession::stop);
    connect(m_lap, &QAction::triggered, session, &StopwatchSession::lap);
    connect(m_reset, &QAction::triggered, session, &StopwatchSession::reset);
    connect(session, &StopwatchSession::stateChanged, this, &AppActions::followSession);
    // No signal has come yet, so the first enabled states are set by hand.
    followSession();
}

// A negative image leaves the action without an icon, and an empty shortcut leaves it without
// keys. An empty hint lets the tool tip fall back to the caption, while the status tip stays
// empty.
QAction *AppActions::make(const char *name, const QString &caption, const QString &hint, int image,
                          const QKeySequence &shortcut)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint.isEmpty() ? caption : hint);
    action->setStatusTip(hint);
    if (image >= 0)
        action->setIcon(imageOf(image));
    action->setShortcut(shortcut);
    // The keys work only in an active window that has the action added to one of its widgets.
    action->setShortcutContext(Qt::WindowShortcut);
    return action;
}

QList<QAction *> AppActions::all() const
{
    // Kept by hand in the order of creation; a new action has to be added here as well.
    return {m_edit, m_delete, m_webSite, m_exit, m_help, m_autostart, m_save, m_load, m_copy, m_print,
            m_start, m_stop, m_lap, m_reset, m_donate, m_chimewick, m_fullScreen, m_about, m_shortcuts};
}

bool monochromeIconsNeedLightInk(const QPalette &palette)
{
    // The Active group is read whatever has the focus, so icons do not change ink when a window
    // becomes inactive.
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    // Dark ink stays in use when the contrast exactly equals the minimum.
    return contrastRatio(MonochromeInk, window) < MinimumIconContrast;
}

QString autostartDefaultCaption()
{
#ifdef Q_OS_WIN
    return u"Run at Windows startup"_s;
#else
    return u"Run at log-in"_s;
#endif
}

QAction *AppActions::startOrStop() const
{
    // The same test as in followSession, so the action returned is the enabled one of the pair
    // once that has run.
    return m_session->isRunning() ? m_stop : m_start;
}

QAction *AppActions::lapOrReset() const
{
    // While stopped this gives m_reset even if it is disabled because the session is clear.
    return m_session->isRunning() ? m_lap : m_reset;
}

void AppActions::setLapSelected(bool selected)
{
    // Remembered so that followSession can apply the selection again.
    m_lapSelected = selected;
    m_edit->setEnabled(selected);
    m_delete->setEnabled(selected);
}

void AppActions::followSession()
{
    const bool running = m_session->isRunning();
    // The enabled state of m_start serves as the memory of the last state, so it must be read
    // before the next line overwrites it. Enabled while running is true, or disabled while it is
    // false, means a switch; a stopped session that is reset gives no change. Enabling or
    // disabling m_start elsewhere would upset this test.
    const bool bindingChanged = m_start->isEnabled() == running;
    m_start->setEnabled(!running);
    m_stop->setEnabled(running);
    m_lap->setEnabled(running);
    m_reset->setEnabled(!running && !m_session->isClear());
    setLapSelected(m_lapSelected);
    // Emitted last, so that listeners find all the actions already in their new state.
    if (bindingChanged)
        emit bindingsChanged();
}

/*
 * Manages a floating window that may not exist yet. Until ensureWindow() builds it, the message
 * bar's text and the options are kept here, and the selected stopwatch is read from the deck when
 * the window is made. Once it exists, the same signals and setOption() reach it directly as well.
 * Code that only passes on a state must therefore test m_window first and not call ensureWindow(),
 * which would build the window.
 */
#include "ui/main/FloatingCompanion.h"

#include "common/OrvantaLibGui.h"
#include "i18n/OrvantaForms.h"
#include "ui/floating/Floating.h"
#include "ui/main/MessageBar.h"
#include "ui/widgets/StopwatchActions.h"
#include "ui/main/StopwatchDeck.h"
#include "ui/main/StopwatchView.h"

FloatingCompanion::FloatingCompanion(StopwatchDeck *deck, MessageBar *bar, AppIni *store, const OrvantaTheme *theme,
                                     QWidget *mainWindow, std::function<void()> digitsChanged,
                                     std::function<void()> closedByUser)
    : QObject(mainWindow)
    , m_deck(deck)
    , m_bar(bar)
    , m_store(store)
    , m_theme(theme)
    , m_mainWindow(mainWindow)
    , m_digitsChanged(std::move(digitsChanged))
    , m_closedByUser(std::move(closedByUser))
{
    // The mark shows while the bar shows, with the message as its hint.
    connect(bar, &MessageBar::messageShown, this, [this](const QString &text) {
        // Kept even while a window exists, so that one built after destroyWindow() shows the
        // message too.
        m_warning = text;
        if (m_window)
            m_window->setWarning(text);
    });
    connect(bar, &MessageBar::messageCleared, this, [this] {
        m_warning.clear();
        if (m_window)
            m_window->setWarning(QString());
    });
    connect(deck, &StopwatchDeck::selectedViewChanged, this, [this](StopwatchView *view) {
        // Nothing needs to be remembered without a window: ensureWindow() asks the deck for its
        // selection.
        if (m_window)
            m_window->setStopwatch(view->session(), view->actions());
    });
}

// Defined here, where FloatingWindow is a complete type, as the unique_ptr needs to delete it.
// m_window is the last member and so is destroyed first, while the callbacks and options still
// exist.
FloatingCompanion::~FloatingCompanion() = default;

FloatingWindow *FloatingCompanion::ensureWindow()
{
    if (m_window)
        return m_window.get();
    m_window = std::make_unique<FloatingWindow>(m_deck->selectedSession(), m_deck->selectedView()->actions(), m_store,
                                                languagesOf(m_mainWindow), m_theme);
    FloatingWindow *f = m_window.get();
    f->setDisplayFrame(m_deck->displayFrame()); // its digits are painted in the main window's frame
    QWidget *mainWindow = m_mainWindow;
    // A hidden main window is shown first, then brought to the front.
    QObject::connect(f, &FloatingWindow::openMainRequested, mainWindow, [mainWindow] {
        if (!mainWindow->isVisible())
            mainWindow->show();
        bringWindowToFront(mainWindow);
    });
    // The callback is tested when the signal comes, as an empty std::function would throw when
    // called.
    QObject::connect(f, &FloatingWindow::digitsChanged, mainWindow, [this] {
        if (m_digitsChanged)
            m_digitsChanged();
    });
    QObject::connect(f, &FloatingWindow::closedByUser, mainWindow, [this] {
        if (m_closedByUser)
            m_closedByUser();
    });
    if (!m_warning.isEmpty())
        f->setWarning(m_warning);
    // Options are applied last and in the order they were first set, so they can override what the
    // constructor read.
    for (const auto &option : m_options)
        option.second(f);
    return f;
}

void FloatingCompanion::setVisible(bool visible)
{
    // Only showing builds the window; hiding one that was never built does nothing.
    if (visible)
        ensureWindow()->show();
    else if (m_window)
        m_window->hide();
}

int FloatingCompanion::digitPointSize() const
{
    // Without a window the size is 0, and asking for it does not build one.
    return m_window ? m_window->digitPointSize() : 0;
}

void FloatingCompanion::leaveFullScreen()
{
    if (m_window)
        m_window->setFullScreen(false);
}

void FloatingCompanion::destroyWindow()
{
    m_window.reset();
}

void FloatingCompanion::setOption(const QString &name, std::function<void(FloatingWindow *)> apply)
{
    // Applied before the function is moved into the list, which would leave apply unusable. It is
    // stored even when a window exists, for one that may be built later.
    if (m_window)
        apply(m_window.get());
    for (auto &option : m_options) {
        if (option.first == name) {
            // Replaced in its place, so an option set again keeps its position in the order of
            // application.
            option.second = std::move(apply);
            return;
        }
    }
    m_options.emplace_back(name, std::move(apply));
}

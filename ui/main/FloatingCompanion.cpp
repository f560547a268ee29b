#include "ui/main/FloatingCompanion.h"

#include "common/OrvantaLibGui.h"
#include "i18n/OrvantaForms.h"
#include "ui/floating/Floating.h"
#include "ui/main/MessageBar.h"
#include "ui/widgets/StopwatchActions.h"
#include "ui/main/StopwatchDeck.h"
#include "ui/main/StopwatchView.h"

std::unique_ptr<FloatingWindow> makeFloatingWindow(StopwatchDeck *deck, MessageBar *bar, AppIni *store,
                                                   const OrvantaTheme *theme, QWidget *mainWindow,
                                                   std::function<void()> digitsChanged,
                                                   std::function<void()> closedByUser)
{
    auto floating = std::make_unique<FloatingWindow>(deck->selectedSession(), deck->selectedView()->actions(), store,
                                                     languagesOf(mainWindow), theme);
    FloatingWindow *f = floating.get();
    f->setDisplayFrame(deck->displayFrame());
    QObject::connect(deck, &StopwatchDeck::selectedViewChanged, f,
                     [f](StopwatchView *view) { f->setStopwatch(view->session(), view->actions()); });
    // The mark shows while the bar shows, with the message as its hint.
    QObject::connect(bar, &MessageBar::messageShown, f, [f](const QString &text) { f->setWarning(text); });
    QObject::connect(bar, &MessageBar::messageCleared, f, [f] { f->setWarning(QString()); });
    QObject::connect(f, &FloatingWindow::openMainRequested, mainWindow, [mainWindow] {
        if (!mainWindow->isVisible())
            mainWindow->show();
        bringWindowToFront(mainWindow);
    });
    QObject::connect(f, &FloatingWindow::digitsChanged, mainWindow, std::move(digitsChanged));
    QObject::connect(f, &FloatingWindow::closedByUser, mainWindow, std::move(closedByUser));
    return floating;
}

// Scrolls a lap list of 100,000 laps from top to bottom a page at a time, repainting each page,
// then moves the pointer over 1,000 rows. Prints the times.

#include "common/OrvantaLib.h"
#include "ui/main/LapListView.h"
#include "ui/widgets/OrvantaTheme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWindow>

#include <cstdio>

namespace {

constexpr int LapCount = 100000;
constexpr int HotMoves = 1000;

double Ms(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

void MoveMouse(QWidget *viewport, const QPoint &pos)
{
    QMouseEvent event(QEvent::MouseMove, QPointF(pos), QPointF(viewport->mapToGlobal(pos)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &event);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const OrvantaTheme theme = makeOrvantaTheme(isWin8OrLater());

    // The laps come one by one, each told to the list as it is taken.
    QList<DateTime> laps;
    laps.reserve(LapCount);

    LapListView view;
    view.setTheme(&theme);
    view.setLaps(&laps);
    view.resize(556, 268);

    QElapsedTimer timer;
    timer.start();
    view.beginUpdate();
    for (int i = 0; i < LapCount; ++i) {
        laps << (i + 1) * 1.234 / 86400.0;
        view.lapAdded();
    }
    view.endUpdate();
    const double fillMs = Ms(timer);

    view.show();
    QElapsedTimer wait;
    wait.start();
    while (!(view.windowHandle() && view.windowHandle()->isExposed()) && wait.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!view.windowHandle()->isExposed()) {
        std::fprintf(stderr, "the window was not exposed\n");
        return 1;
    }
    QCoreApplication::processEvents();

    QScrollBar *bar = view.verticalScrollBar();
    int pages = 0;
    timer.restart();
    for (int top = 0;; top += bar->pageStep()) {
        view.setTopIndex(top);
        view.viewport()->repaint();
        ++pages;
        if (view.topIndex() >= bar->maximum())
            break;
    }
    const double scrollMs = Ms(timer);

    // Hot tracking: the pointer moves down the visible rows again and again, a new row each move.
    view.setTopIndex(0);
    view.viewport()->repaint();
    const int visible = view.visibleRowCount();
    const int h = view.itemHeight();
    timer.restart();
    for (int i = 0; i < HotMoves; ++i)
        MoveMouse(view.viewport(), QPoint(200, (i % visible) * h + h / 2));
    const double hotMs = Ms(timer);
    // And moves inside one row, which redraws that row only.
    timer.restart();
    for (int i = 0; i < HotMoves; ++i)
        MoveMouse(view.viewport(), QPoint(100 + i % 400, h / 2));
    const double sameRowMs = Ms(timer);

    std::printf("platform          %s, list %d x %d, rows %d px, %d visible\n",
                qPrintable(QGuiApplication::platformName()), view.viewport()->width(), view.viewport()->height(), h,
                visible);
    std::printf("fill %d rows      %.2f ms\n", LapCount, fillMs);
    std::printf("scroll %d pages   %.1f ms total, %.3f ms per page\n", pages, scrollMs, scrollMs / pages);
    std::printf("hot track %d rows %.1f ms total, %.3f ms per move (two rows redrawn)\n", HotMoves, hotMs,
                hotMs / HotMoves);
    std::printf("move in one row   %.1f ms total, %.3f ms per move (one row redrawn)\n", sameRowMs,
                sameRowMs / HotMoves);
    return 0;
}

// Repaints of a lap list of 100,000 laps, a page at a time from the middle of the list, with the
// difference column and the marks shown and without them. Prints the median time of a page over
// several runs of each, the runs interleaved so that a busy machine weighs on both alike.
//
// usage: bench_lapcolumns [RUNS]   (7 when not given)
// Built with -DLAPSMITH_BENCH_PLAIN_LIST the same program measures a list without the columns'
// options (an older tree), for a comparison with the plain rows of before.

#include "BenchTiming.h"

#include "common/OrvantaLib.h"
#include "ui/main/LapListView.h"
#include "ui/widgets/OrvantaTheme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int LapCount = 100000;
constexpr int Pages = 300;

// One run: Pages page repaints starting in the middle of the list; ms per page.
double pageRepaintMs(LapListView &view)
{
    const int page = view.visibleRowCount();
    const int from = LapCount / 2;
    // Warm: the first page builds the row buffer and the fonts.
    view.setTopIndex(from);
    view.viewport()->repaint();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Pages; ++i) {
        view.setTopIndex(from + (i % 50) * page);
        view.viewport()->repaint();
    }
    return elapsedMs(timer) / Pages;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const OrvantaTheme theme = makeOrvantaTheme(isWin8OrLater());

    // Laps of slightly different times, so that the differences are of both signs.
    QList<DateTime> laps;
    laps.reserve(LapCount);
    double total = 0;
    for (int i = 0; i < LapCount; ++i) {
        total += 60.0 + ((i * 7919) % 1000) / 100.0;
        laps << total / 86400.0;
    }

    LapListView view;
    view.setTheme(&theme);
    view.setLaps(&laps);
    view.resize(620, 268);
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

#ifdef LAPSMITH_BENCH_PLAIN_LIST
    std::vector<double> plain;
    for (int r = 0; r < runs; ++r)
        plain.push_back(pageRepaintMs(view));
    std::printf("platform %s, list %d x %d, %d rows a page, %d laps, %d runs of %d pages\n",
                qPrintable(QGuiApplication::platformName()), view.viewport()->width(), view.viewport()->height(),
                view.visibleRowCount(), LapCount, runs, Pages);
    std::printf("rows of before (no columns' options)   %.4f ms a page (median)\n", median(plain));
#else
    std::vector<double> without;
    std::vector<double> difference;
    std::vector<double> all;
    for (int r = 0; r < runs; ++r) {
        view.setColumns({true, false, false});
        without.push_back(pageRepaintMs(view));
        view.setColumns({true, true, false});
        difference.push_back(pageRepaintMs(view));
        view.setColumns({true, true, true});
        all.push_back(pageRepaintMs(view));
    }
    std::printf("platform %s, list %d x %d, %d rows a page, %d laps, %d runs of %d pages\n",
                qPrintable(QGuiApplication::platformName()), view.viewport()->width(), view.viewport()->height(),
                view.visibleRowCount(), LapCount, runs, Pages);
    const double base = median(without);
    std::printf("without difference and marks           %.4f ms a page (median)\n", base);
    std::printf("with the difference                    %.4f ms a page (median), %+.1f %%\n", median(difference),
                (median(difference) / base - 1) * 100);
    std::printf("with the difference and the marks      %.4f ms a page (median), %+.1f %%\n", median(all),
                (median(all) / base - 1) * 100);
#endif
    return 0;
}

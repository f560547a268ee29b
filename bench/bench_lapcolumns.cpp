// Repaints of a lap list of 100,000 laps, a page at a time from the middle of the list, with the
// difference column and the marks shown and without them. Prints the median time of a page over
// several runs of each, the runs interleaved so that a busy machine weighs on both alike.
//
// usage: bench_lapcolumns [RUNS [without|difference|all]]   (7 runs when not given)
// With a part named, only the painting into an image with that part runs, RUNS times, and prints
// nothing more: for a count of instructions (perf stat -e instructions:u), which a busy machine
// does not change.
// Built with -DLAPSMITH_BENCH_PLAIN_LIST the same program measures a list without the columns'
// options (an older tree), for a comparison with the plain rows of before.

#include "BenchTiming.h"

#include "common/OrvantaLib.h"
#include "stopwatch/LapModel.h"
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

// One run: Pages page repaints starting in the middle of the list; ms per page. On the screen
// (the window's repaint and flush), or the painting alone, into an image.
double pageRepaintMs(LapListView &view, bool intoImage = false)
{
    const int page = view.visibleRowCount();
    const int from = LapCount / 2;
    QImage image(view.viewport()->size(), QImage::Format_RGB32);
    auto paint = [&] {
        if (intoImage)
            view.viewport()->render(&image);
        else
            view.viewport()->repaint();
    };
    // Warm: the first page builds the row buffer and the fonts.
    view.setTopIndex(from);
    paint();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Pages; ++i) {
        view.setTopIndex(from + i * page); // rows not painted before, as a scroll shows them
        paint();
    }
    return elapsedMs(timer) / Pages;
}

#ifndef LAPSMITH_BENCH_PLAIN_LIST
// The model alone: laps told one by one; the time of a lap among the first thousand and among the
// last thousand of 100,000, in microseconds (the marks are kept as laps come: the same cost).
std::pair<double, double> lapAddUs()
{
    QList<DateTime> laps;
    laps.reserve(LapCount);
    LapModel model(&laps);
    double total = 0;
    double firstMs = 0;
    double lastMs = 0;
    QElapsedTimer timer;
    for (int i = 0; i < LapCount; ++i) {
        total += 60.0 + ((i * 7919) % 1000) / 100.0;
        laps << total / 86400.0;
        timer.start();
        model.lapAdded();
        const double ms = elapsedMs(timer);
        if (i < 1000)
            firstMs += ms;
        else if (i >= LapCount - 1000)
            lastMs += ms;
    }
    return {firstMs, lastMs}; // ms per 1000 laps = us per lap
}
#endif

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

    if (argc > 2) {
        const QByteArray part(argv[2]);
#ifndef LAPSMITH_BENCH_PLAIN_LIST
        view.setColumns({true, part != "without", part == "all"});
#endif
        double ms = 0;
        for (int r = 0; r < runs; ++r)
            ms += pageRepaintMs(view, true);
        std::printf("%s: %.4f ms a page painted into an image (mean of %d runs)\n", part.constData(), ms / runs, runs);
        return 0;
    }

#ifdef LAPSMITH_BENCH_PLAIN_LIST
    std::vector<double> plain;
    std::vector<double> plainImage;
    for (int r = 0; r < runs; ++r) {
        plain.push_back(pageRepaintMs(view));
        plainImage.push_back(pageRepaintMs(view, true));
    }
    std::printf("platform %s, list %d x %d, %d rows a page, %d laps, %d runs of %d pages\n",
                qPrintable(QGuiApplication::platformName()), view.viewport()->width(), view.viewport()->height(),
                view.visibleRowCount(), LapCount, runs, Pages);
    std::printf("rows of before (no columns' options)   %.4f ms a page (median)\n", median(plain));
    std::printf("painted into an image                  %.4f ms a page (median)\n", median(plainImage));
#else
    std::vector<double> without;
    std::vector<double> difference;
    std::vector<double> all;
    std::vector<double> withoutImage;
    std::vector<double> differenceImage;
    std::vector<double> allImage;
    for (int r = 0; r < runs; ++r) {
        view.setColumns({true, false, false});
        without.push_back(pageRepaintMs(view));
        withoutImage.push_back(pageRepaintMs(view, true));
        view.setColumns({true, true, false});
        difference.push_back(pageRepaintMs(view));
        differenceImage.push_back(pageRepaintMs(view, true));
        view.setColumns({true, true, true});
        all.push_back(pageRepaintMs(view));
        allImage.push_back(pageRepaintMs(view, true));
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
    const double imageBase = median(withoutImage);
    std::printf("painted into an image: without %.4f ms, with the difference %.4f ms (%+.1f %%), with both %.4f ms (%+.1f %%)\n",
                imageBase, median(differenceImage), (median(differenceImage) / imageBase - 1) * 100, median(allImage),
                (median(allImage) / imageBase - 1) * 100);
    std::vector<double> first;
    std::vector<double> last;
    for (int r = 0; r < runs; ++r) {
        const auto [f, l] = lapAddUs();
        first.push_back(f);
        last.push_back(l);
    }
    std::printf("a lap told to the model: %.3f us among the first 1000 laps, %.3f us among the last 1000 (medians)\n",
                median(first), median(last));
#endif
    return 0;
}

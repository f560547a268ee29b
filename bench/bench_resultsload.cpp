// Times Load and Save of a 100,000-lap results file through the main window's commands: Load
// with the lap list filled and painted, Save from the loaded laps. Prints the median of several
// runs in milliseconds. Run it on the offscreen platform.
//
// Load includes the deliberate 100 ms pause before the reset; the figure is given with it and,
// for the work itself, with those 100 ms subtracted.

#include "bench/BenchTiming.h"
#include "common/OrvantaLibGui.h"
#include "common/TextEncoding.h"
#include "export/ResultsText.h"
#include "i18n/OrvantaLanguages.h"
#include "settings/AppIniClass.h"
#include "settings/StartupState.h"
#include "common/DateTime.h"
#include "stopwatch/TimeText.h"
#include "ui/main/LapListView.h"
#include "stopwatch/StopwatchSession.h"
#include "ui/main/Dialogs.h"
#include "ui/main/Main.h"
#include "ui/widgets/OrvantaTheme.h"
#include "tests/ManualClock.h"

#include <QApplication>
#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int LapCount = 100000;
constexpr int Runs = 7;
constexpr double LoadPauseMs = 100.0;

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    setTimeSeparator(u':');
    setAnsiEncoding(QStringConverter::Latin1);
    LanguageCatalog languages;
    ManualClock clock(46013.5);
    Clock::setInstance(&clock);
    QStringList errors;
    setErrorReportHandler([&errors](const QString &message) { errors << message; });
    setOpenDocumentHandler([](const QString &) {});

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    StartupState startup;
    startup.documentsFolder = dir.path() + u'/';
    auto store = std::make_unique<AppIni>();
    store->setDecimalSeparator(u'.');
    store->setIniFileName(dir.filePath(u"Data.ini"_s));
    OrvantaTheme theme;

    // Laps about 0.8 s apart, the last at 22:13:20, all within one day; stopped 1.5 s after it.
    QList<DateTime> laps;
    laps.reserve(LapCount);
    for (int i = 1; i <= LapCount; ++i)
        laps.append((double(i) * 800.0 + (i % 3) * 10.0) / MSecsPerDay);
    const DateTime total = laps.last() + 1500.0 / MSecsPerDay;
    const QStringList lines = buildResultsText(laps, u"Lap "_s, formatTimeText(total - laps.last()),
                                               formatTimeText(total));
    const QString input = dir.filePath(u"laps.txt"_s);
    const QString output = dir.filePath(u"saved.txt"_s);
    QString error;
    if (!saveResultsFile(input, lines, TextEncoding::Ansi, &error)) {
        std::fprintf(stderr, "cannot write the results file: %s\n", qPrintable(error));
        return 1;
    }

    // The file dialogs answer with the two files.
    struct FileAnswers : Dialogs
    {
        QString in, out;
        QString saveFileName(QWidget *, const QString &, const QString &, const QString &) override { return out; }
        QString openFileName(QWidget *, const QString &, const QString &, const QString &) override { return in; }
    } answers;
    answers.in = input;
    answers.out = output;
    auto form = std::make_unique<MainWindow>(startup, AppContext{store.get(), &languages, &theme}, &answers);
    form->applySystemSettings();
    form->show();
    QCoreApplication::processEvents();

    std::vector<double> loads;
    std::vector<double> saves;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        form->findChild<QAction *>(QStringLiteral("actLoad"))->trigger();
        QCoreApplication::processEvents(); // the lap list paints its visible rows
        loads.push_back(elapsedMs(timer));
        if (form->findChild<LapListView *>(QStringLiteral("lbAlarmView"))->count() != LapCount || form->session()->stopwatch().laps().size() != LapCount) {
            std::fprintf(stderr, "load gave %d rows\n", form->findChild<LapListView *>(QStringLiteral("lbAlarmView"))->count());
            return 1;
        }

        timer.start();
        form->findChild<QAction *>(QStringLiteral("actSave"))->trigger();
        saves.push_back(elapsedMs(timer));
    }
    if (!errors.isEmpty()) {
        std::fprintf(stderr, "error: %s\n", qPrintable(errors.first()));
        return 1;
    }
    // The loaded file saved again is the same file, byte for byte.
    if (fileBytes(output) != fileBytes(input)) {
        std::fprintf(stderr, "the saved file differs from the loaded one\n");
        return 1;
    }

    const double load = median(loads);
    std::printf("load, %d laps, list filled and painted: median %.1f ms (goal < 300 ms), the 100 ms pause before "
                "the reset included\n",
                LapCount, load);
    std::printf("load, %d laps, without that pause:       median %.1f ms (the 100 ms subtracted)\n", LapCount,
                load - LoadPauseMs);
    std::printf("save, %d laps:                           median %.1f ms (goal < 100 ms)\n", LapCount,
                median(saves));

    form.reset();
    store.reset();
    Clock::setInstance(nullptr);
    setErrorReportHandler({});
    setOpenDocumentHandler({});
    return 0;
}

// Faults that must not take the keyboard away show in the main window's message bar: failed
// saves of the state and of the options, and a Lap at the limit of laps; a results file of too
// many laps is refused with a message and changes nothing.

#include "MainWindowFixture.h"
#include "common/LapLimit.h"
#include "tests/theme/ThemePalettes.h"
#include "ui/floating/Floating.h"
#include "ui/main/LapListView.h"
#include "ui/main/MessageBar.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString DiskFull = u"Cannot save \"/home/user/.config/Lapsmith/Data.ini\": No space left on device"_s;

// A store writer that fails while full is set, as a full disk does, and writes otherwise. The
// writer keeps its state alive itself: the window's last save, at its end, may come after the
// test's own variables are gone.
struct FullDisk
{
    struct State
    {
        bool full = true;
        int failures = 0;
    };
    std::shared_ptr<State> state = std::make_shared<State>();
    bool &full = state->full;
    int &failures = state->failures;
    void install(AppIni &store)
    {
        store.setFileWriter([state = state](const QString &fileName, const QByteArray &bytes, QString *error) {
            if (!state->full) {
                QFile file(fileName);
                return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
            }
            ++state->failures;
            *error = DiskFull;
            return false;
        });
    }
};

// Lap count stored in the file the window wrote.
int storedLapsCount(const QByteArray &bytes)
{
    const qsizetype at = bytes.indexOf("LapsCount=");
    if (at < 0)
        return -1;
    return bytes.mid(at + 10, bytes.indexOf('\r', at) - at - 10).toInt();
}

// The results text of laps laps, one every hundredth of a second, newest first.
QByteArray resultsText(qsizetype laps)
{
    QByteArray text;
    text.reserve(laps * 32 + 64);
    auto time = [](qsizetype hundredths) {
        const qlonglong seconds = hundredths / 100;
        return QString::asprintf("%02lld:%02lld:%02lld.%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60,
                                 qlonglong(hundredths % 100))
            .toLatin1();
    };
    text += "Lap " + QByteArray::number(laps + 1) + '\t' + time(1) + '\t' + time(laps + 1) + "\r\n";
    for (qsizetype k = laps; k >= 1; --k)
        text += "Lap " + QByteArray::number(k) + '\t' + time(1) + '\t' + time(k) + "\r\n";
    return text;
}

} // namespace

class TestMessageBar : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void failedSavesShowInTheBar_data();
    void failedSavesShowInTheBar();
    void keysGoOnWhileTheBarShows();
    void failedOptionWriteShowsInTheBar();
    void closeButtonHidesTheBar();
    void colorsRead_data();
    void colorsRead();
    void colorsFollowAPaletteChange();
    void lapAtTheLimitSaysSoAndKeepsTheLaps();
    void loadOfTooManyLapsTouchesNothing_data();
    void loadOfTooManyLapsTouchesNothing();
};

void TestMessageBar::init()
{
    QApplication::setPalette(themetest::lightPalette());
}

// Once per failing save, replaced by the next failure's text, removed by the next save that
// succeeds; the floating window shows its mark meanwhile. No box, and the focus stays.
void TestMessageBar::failedSavesShowInTheBar_data()
{
    QTest::addColumn<int>("failures");
    QTest::newRow("one") << 1;
    QTest::newRow("three") << 3;
}

void TestMessageBar::failedSavesShowInTheBar()
{
    QFETCH(int, failures);
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    f->activateWindow();
    auto *bar = part<MessageBar>(f, "barMessage");
    auto *timePanel = part<QWidget>(f, "pnlTop");
    auto *mark = part<QLabel>(floatingOf(f), "imgWarning");
    floatingOf(f)->show();
    QVERIFY(bar->isHidden());
    QSignalSpy shown(bar, &MessageBar::messageShown);
    fx.store->waitForWrites(); // what the start wrote is on disk before it fills
    FullDisk disk;
    disk.install(*fx.store);
    f->session()->start();
    QWidget *focus = QApplication::focusWidget();
    for (int i = 1; i <= failures; ++i) {
        fx.clock.advanceMSecs(1000);
        f->session()->lap();
        f->session()->saveState(true); // as the save timer does
        f->session()->waitForSaves();
        QTRY_COMPARE(shown.size(), i);
        QCOMPARE(disk.failures, i);
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->text(), DiskFull);
        QCOMPARE(bar->topic(), MessageBar::Topic::SaveFailure);
        // Above the time panel, across the window.
        QVERIFY(bar->mapTo(f, QPoint(0, bar->height())).y() <= timePanel->mapTo(f, QPoint(0, 0)).y());
        QVERIFY(mark->isVisible());
        QCOMPARE(mark->toolTip(), DiskFull);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(QApplication::focusWidget(), focus);
    }
    QVERIFY(fx.errors.isEmpty());
    // The next failure with another text replaces the text.
    fx.store->setFileWriter([](const QString &, const QByteArray &, QString *error) {
        *error = u"Cannot save \"Data.ini\": Read-only file system"_s;
        return false;
    });
    f->session()->saveState(true);
    f->session()->waitForSaves();
    QTRY_COMPARE(shown.size(), failures + 1);
    QCOMPARE(bar->text(), u"Cannot save \"Data.ini\": Read-only file system"_s);
    // Room again: the next save removes the bar and the mark, and holds every lap.
    disk.full = false;
    disk.install(*fx.store);
    f->session()->saveState(true);
    f->session()->waitForSaves();
    QTRY_VERIFY(bar->isHidden());
    QVERIFY(mark->isHidden());
    QCOMPARE(storedLapsCount(fx.fileBytes()), failures);
    QCOMPARE(shown.size(), failures + 1);
    QVERIFY(fx.errors.isEmpty());
}

// Every key given while the bar shows runs and is kept for the next save.
void TestMessageBar::keysGoOnWhileTheBarShows()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    f->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f));
    auto *bar = part<MessageBar>(f, "barMessage");
    fx.store->waitForWrites();
    FullDisk disk;
    disk.install(*fx.store);
    QTest::keyClick(f, Qt::Key_F2);
    QVERIFY(f->session()->isRunning());
    f->session()->saveState(true);
    QTRY_VERIFY(bar->isVisible());
    for (int i = 0; i < 5; ++i) {
        fx.clock.advanceMSecs(700);
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : f;
        QTest::keyClick(target, Qt::Key_F4);
        f->session()->saveState(true);
        f->session()->waitForSaves();
        QTRY_COMPARE(disk.failures, i + 2);
    }
    QCOMPARE(f->session()->stopwatch().laps().size(), 5);
    QCOMPARE(part<LapListView>(f, "lbAlarmView")->count(), 5);
    QVERIFY(bar->isVisible());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    disk.full = false;
    disk.install(*fx.store);
    QTest::keyClick(f, Qt::Key_F3);
    f->session()->saveState(true);
    f->session()->waitForSaves();
    QTRY_VERIFY(bar->isHidden());
    QCOMPARE(storedLapsCount(fx.fileBytes()), 5);
    QVERIFY(fx.fileBytes().contains("IsStopped=1\r\n"));
    QVERIFY(fx.errors.isEmpty());
}

// Options are written the moment they change; a failure there is shown in the bar as well.
void TestMessageBar::failedOptionWriteShowsInTheBar()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    auto *bar = part<MessageBar>(f, "barMessage");
    fx.store->waitForWrites(); // what the start wrote is on disk before it fills
    FullDisk disk;
    disk.install(*fx.store);
    part<QAction>(f, "miStayOnTop")->trigger();
    QVERIFY(f->isStayOnTop());
    // Written by the store's writer; its outcome comes back to the window.
    QTRY_VERIFY(bar->isVisible());
    QCOMPARE(bar->text(), DiskFull);
    part<QAction>(f, "miMetronomeOn")->trigger();
    fx.store->waitForWrites();
    QCOMPARE(disk.failures, 2);
    QVERIFY(fx.errors.isEmpty());
    disk.full = false;
    disk.install(*fx.store);
    part<QAction>(f, "miStayOnTop")->trigger();
    QTRY_VERIFY(bar->isHidden());
    QVERIFY(fx.fileBytes().contains("StayOnTop=0\r\n"));
    QVERIFY(fx.fileBytes().contains("MetronomeOn=1\r\n")); // kept in memory, written with the next
}

void TestMessageBar::closeButtonHidesTheBar()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    auto *bar = part<MessageBar>(f, "barMessage");
    auto *mark = part<QLabel>(floatingOf(f), "imgWarning");
    QSignalSpy cleared(bar, &MessageBar::messageCleared);
    bar->showMessage(DiskFull, MessageBar::Topic::SaveFailure);
    QVERIFY(mark->isVisibleTo(floatingOf(f)));
    auto *close = part<QToolButton>(bar, "btnCloseMessage");
    QCOMPARE(close->focusPolicy(), Qt::TabFocus); // reached with Tab, never by showing
    QVERIFY(!close->toolTip().isEmpty());
    close->click();
    QVERIFY(bar->isHidden());
    QVERIFY(!mark->isVisibleTo(floatingOf(f)));
    QCOMPARE(cleared.size(), 1);
}

// The text reads on the bar's face under a light and a dark palette.
void TestMessageBar::colorsRead_data()
{
    QTest::addColumn<QString>("palette");
    for (const char *name : {"light", "dark", "high contrast black", "high contrast white", "mixed"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestMessageBar::colorsRead()
{
    QFETCH(QString, palette);
    const QPalette p = themetest::paletteNamed(palette);
    const MessageBarColors colors = messageBarColors(p);
    QVERIFY2(contrastRatio(colors.text, colors.face) >= MinimumTextContrast,
             qPrintable(u"%1 on %2"_s.arg(colors.text.name(), colors.face.name())));
    // The face stays close to the window's own lightness: a pale pink on a light window, a dark
    // red on a dark one.
    const double window = relativeLuminance(p.color(QPalette::Window));
    QCOMPARE(relativeLuminance(colors.face) >= 0.5, window >= 0.5);
    QVERIFY(colors.face != p.color(QPalette::Window));
}

// The desktop switches to a dark palette while the bar shows: the text takes the colour that reads.
void TestMessageBar::colorsFollowAPaletteChange()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    auto *bar = part<MessageBar>(f, "barMessage");
    bar->showMessage(DiskFull, MessageBar::Topic::SaveFailure);
    auto *text = part<QLabel>(bar, "lblMessage");
    QCOMPARE(text->palette().color(QPalette::WindowText), messageBarColors(themetest::lightPalette()).text);
    QApplication::setPalette(themetest::darkPalette());
    QTRY_COMPARE(text->palette().color(QPalette::WindowText), messageBarColors(themetest::darkPalette()).text);
    QVERIFY(contrastRatio(text->palette().color(QPalette::WindowText), messageBarColors(bar->palette()).face)
            >= MinimumTextContrast);
    QApplication::setPalette(themetest::lightPalette());
}

// The Lap command at the limit takes no lap, keeps those there and says so in the bar.
void TestMessageBar::lapAtTheLimitSaysSoAndKeepsTheLaps()
{
    MainWindowFixture fx;
    // A count at the limit with few laps stored: the rest are filled in at start-up.
    fx.writeFile("[Main]\r\nStartTime=46013.4\r\nStartTimeLap=46013.45\r\nStopTime=46013.5\r\nIsClear=0\r\n"
                 "IsStopped=1\r\nLapsCount=" + QByteArray::number(kMaxLaps - 1) + "\r\nLap0=0.01\r\n");
    MainWindow *f = fx.start();
    auto *bar = part<MessageBar>(f, "barMessage");
    auto *list = part<LapListView>(f, "lbAlarmView");
    QCOMPARE(f->session()->stopwatch().laps().size(), kMaxLaps - 1);
    f->session()->start();
    QAction *lap = part<QAction>(f, "actLap");
    fx.clock.advanceMSecs(1000);
    lap->trigger();
    QCOMPARE(f->session()->stopwatch().laps().size(), kMaxLaps);
    QVERIFY(bar->isHidden());
    const DateTime last = f->session()->stopwatch().laps().last();
    QSignalSpy shown(bar, &MessageBar::messageShown);
    for (int i = 1; i <= 2; ++i) {
        fx.clock.advanceMSecs(1000);
        lap->trigger();
        QCOMPARE(shown.size(), i);
    }
    QCOMPARE(f->session()->stopwatch().laps().size(), kMaxLaps);
    QCOMPARE(list->count(), kMaxLaps);
    QCOMPARE(f->session()->stopwatch().laps().last(), last);
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->topic(), MessageBar::Topic::Notice);
    QVERIFY2(bar->text().contains(QLocale().toString(qlonglong(kMaxLaps))), qPrintable(bar->text()));
    QVERIFY(fx.errors.isEmpty());
    // A save does not take the notice away; Reset, which empties the list, does.
    f->session()->saveState(true);
    f->session()->waitForSaves();
    QTest::qWait(50);
    QVERIFY(bar->isVisible());
    f->session()->stop();
    f->session()->reset();
    QVERIFY(bar->isHidden());
    fx.stop();
    // What the program wrote at the limit it reads back.
    QVERIFY(fx.fileBytes().size() <= AppIni::kMaxFileBytes);
}

// A results file of more laps than a stopwatch keeps is refused with a message: the stopwatch in
// hand and Data.ini stay as they were. At the limit, it loads.
void TestMessageBar::loadOfTooManyLapsTouchesNothing_data()
{
    QTest::addColumn<qsizetype>("laps");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("at the limit") << kMaxLaps << true;
    QTest::newRow("one more") << kMaxLaps + 1 << false;
#ifndef LAPSMITH_SANITIZED
    // The size of the file of the fault seen: the refusal is the row before's, so a sanitizer
    // build, many times slower, leaves it to the plain build.
    QTest::newRow("a million and a half") << qsizetype(1'500'000) << false;
#endif
}

void TestMessageBar::loadOfTooManyLapsTouchesNothing()
{
    QFETCH(qsizetype, laps);
    QFETCH(bool, loaded);
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    f->session()->start();
    fx.clock.advanceMSecs(2000);
    f->session()->lap();
    f->session()->stop();
    f->session()->saveState(true);
    f->session()->waitForSaves();
    QCoreApplication::processEvents();
    const QByteArray before = fx.fileBytes();
    QCOMPARE(storedLapsCount(before), 1);
    const QString results = fx.dir.filePath(u"results.txt"_s);
    {
        QFile file(results);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(resultsText(laps));
    }
    MainWindowFixture::dialogsOf(f).open = [&results](const QString &, const QString &) { return results; };
    part<QAction>(f, "actLoad")->trigger();
    if (loaded) {
        QCOMPARE(f->session()->stopwatch().laps().size(), laps);
        QVERIFY(fx.errors.isEmpty());
        f->session()->saveState(true);
        f->session()->waitForSaves();
        fx.stop();
        // The state the load gave is one the next start reads.
        QVERIFY(QFileInfo(fx.dataIni).size() <= AppIni::kMaxFileBytes);
        MainWindow *again = fx.start();
        QCOMPARE(again->session()->stopwatch().laps().size(), laps);
        return;
    }
    QCOMPARE(fx.errors.size(), 1);
    QVERIFY2(fx.errors.first().contains(QLocale().toString(qlonglong(laps))), qPrintable(fx.errors.first()));
    QVERIFY(fx.errors.first().contains(QLocale().toString(qlonglong(kMaxLaps))));
    QCOMPARE(f->session()->stopwatch().laps().size(), 1);
    QCOMPARE(part<LapListView>(f, "lbAlarmView")->count(), 1);
    QVERIFY(!f->session()->saveTimer()->isActive());
    QCOMPARE(fx.fileBytes(), before);
}

QTEST_MAIN(TestMessageBar)
#include "tst_messagebar.moc"

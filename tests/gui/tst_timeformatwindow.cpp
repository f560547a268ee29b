// Options > Time Format in the main window: every place that shows a running time follows the
// chosen format (both labels, the title, the lap list, the rows of several stopwatches, the
// floating window, the exports' text columns), the results text keeps its hundredths, and the
// choice is kept in Data.ini.

#include "MainWindowFixture.h"

#include "stopwatch/LapModel.h"
#include "stopwatch/StopwatchSet.h"
#include "ui/main/CompactStopwatchView.h"
#include "ui/main/LapListView.h"
#include "ui/main/MessageBar.h"
#include "ui/widgets/TimeLabel.h"

#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QFontMetrics>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <atomic>

using namespace Qt::StringLiterals;

class TestTimeFormatWindow : public QObject
{
    Q_OBJECT

private slots:
    void formatShowsEverywhere_data();
    void formatShowsEverywhere();
    void floatingWindowShownAfterTheChoice();
    void resultsWhileRunningAreUpToNow_data();
    void resultsWhileRunningAreUpToNow();
    void storedFormat_data();
    void storedFormat();
    void failedWriteShowsInTheBar();

private:
    static void runUpdates(MainWindow *f);
    static QByteArray readBytes(const QString &path);
};

void TestTimeFormatWindow::runUpdates(MainWindow *f)
{
    const quint64 before = f->session()->refreshThread()->updateCount();
    QTRY_VERIFY(f->session()->refreshThread()->updateCount() > before + 1);
}

QByteArray TestTimeFormatWindow::readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

namespace {

// Whether a label's text fits the label at its font: the digits were fitted to the format.
bool fitsItsLabel(const TimeLabel *label)
{
    return QFontMetrics(label->font()).horizontalAdvance(label->text()) <= label->width();
}

} // namespace

void TestTimeFormatWindow::formatShowsEverywhere_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("word");     // as stored and in the JSON export
    QTest::addColumn<QString>("total");    // the total, the floating window and the row
    QTest::addColumn<QString>("lap");      // the running lap
    QTest::addColumn<QString>("lapTime");  // the newest lap's row: its own time
    QTest::addColumn<QString>("lapTotal"); // and its total
    QTest::addColumn<QString>("zero");     // a clear stopwatch's row
    QTest::addColumn<QString>("csvLap");   // the CSV record of the newest lap
    // Laps at 5.227 s and 11.432 s, stopped at 15.541 s: every format cuts, none rounds.
    QTest::newRow("hundredths") << u"miTimeFormatHundredths"_s << u"hundredths"_s << u"00:00:15.54"_s
                                << u"00:00:04.10"_s << u"00:00:06.20"_s << u"00:00:11.43"_s << u"00:00:00.00"_s
                                << u"2,00:00:06.20,6205,00:00:11.43,11432,+0.97,978,"_s;
    QTest::newRow("tenths") << u"miTimeFormatTenths"_s << u"tenths"_s << u"00:00:15.5"_s << u"00:00:04.1"_s
                            << u"00:00:06.2"_s << u"00:00:11.4"_s << u"00:00:00.0"_s
                            << u"2,00:00:06.2,6205,00:00:11.4,11432,+0.9,978,"_s;
    QTest::newRow("whole seconds") << u"miTimeFormatSeconds"_s << u"seconds"_s << u"00:00:15"_s << u"00:00:04"_s
                                   << u"00:00:06"_s << u"00:00:11"_s << u"00:00:00"_s
                                   << u"2,00:00:06,6205,00:00:11,11432,+0,978,"_s;
    QTest::newRow("milliseconds") << u"miTimeFormatMilliseconds"_s << u"milliseconds"_s << u"00:00:15.541"_s
                                  << u"00:00:04.109"_s << u"00:00:06.205"_s << u"00:00:11.432"_s << u"00:00:00.000"_s
                                  << u"2,00:00:06.205,6205,00:00:11.432,11432,+0.978,978,"_s;
}

void TestTimeFormatWindow::formatShowsEverywhere()
{
    QFETCH(QString, item);
    QFETCH(QString, word);
    QFETCH(QString, total);
    QFETCH(QString, lap);
    QFETCH(QString, lapTime);
    QFETCH(QString, lapTotal);
    QFETCH(QString, zero);
    QFETCH(QString, csvLap);
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    part<QAction>(f, "miShowFloatingWindow")->trigger();
    QVERIFY(floatingOf(f)->isVisible());
    // A second stopwatch, so that the rows show; the first is selected again.
    part<QAction>(f, "actNewStopwatch")->trigger();
    part<QAction>(f, "actSelectStopwatch1")->trigger();
    QCOMPARE(f->session(), f->stopwatches()->session(0));

    StopwatchSession *s = f->session();
    s->start();
    fx.clock.advanceMSecs(5227);
    s->lap();
    fx.clock.advanceMSecs(6205);
    s->lap();
    fx.clock.advanceMSecs(4109);
    runUpdates(f);
    s->stop();

    // The results as they are in hundredths, before any choice.
    part<QAction>(f, "actCopy")->trigger();
    const QString copied = QGuiApplication::clipboard()->text();
    QVERIFY2(copied.contains(u"00:00:15.54"_s), qPrintable(copied));
    MainWindowFixture::dialogsOf(f).save = [&](const QString &, const QString &) { return fx.dir.filePath(u"before.txt"_s); };
    part<QAction>(f, "actSave")->trigger();
    const QByteArray saved = readBytes(fx.dir.filePath(u"before.txt"_s));
    QVERIFY(!saved.isEmpty());

    // Chosen from the menu: the item is checked, one of the four.
    QAction *chosen = part<QAction>(f, item.toLatin1().constData());
    QVERIFY(part<QMenu>(f, "miTimeFormat")->actions().contains(chosen));
    if (!chosen->isChecked())
        chosen->trigger();
    QVERIFY(chosen->isChecked());
    QCOMPARE(chosen->actionGroup()->checkedAction(), chosen);
    QApplication::processEvents();

    // The main display.
    QCOMPARE(timeTextOf(f), total);
    QCOMPARE(lapTimeTextOf(f), lap);
    QVERIFY2(fitsItsLabel(part<TimeLabel>(f, "lblTime")), qPrintable(timeTextOf(f)));
    // The title keeps its whole seconds in every format.
    QCOMPARE(f->windowTitle(), u"00:00:15 - Lapsmith"_s);
    // The lap list: the painted texts and what a screen reader hears.
    auto *list = part<LapListView>(f, "lbAlarmView");
    QCOMPARE(list->rowTexts(0).lapTime, lapTime);
    QCOMPARE(list->rowTexts(0).total, lapTotal);
    const QModelIndex row0 = list->model()->index(0, LapModel::LapTimeColumn);
    const QString difference = csvLap.split(u',').at(5); // the spoken row reads the difference too
    QCOMPARE(row0.data(Qt::AccessibleTextRole).toString(), u"Lap 2, "_s + lapTime + u", "_s + lapTotal + u", "_s + difference);
    QCOMPARE(row0.data(LapModel::MSecsRole).toLongLong(), 6205); // exact in every format
    // The rows of the two stopwatches.
    const QList<CompactStopwatchView *> rows = f->findChildren<CompactStopwatchView *>(u"pnlStopwatch"_s);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(part<TimeLabel>(rows.at(0), "lblStopwatchTime")->text(), total);
    QCOMPARE(part<TimeLabel>(rows.at(1), "lblStopwatchTime")->text(), zero);
    QVERIFY(part<TimeLabel>(rows.at(0), "lblStopwatchTime")->minimumWidth()
            >= QFontMetrics(part<TimeLabel>(rows.at(0), "lblStopwatchTime")->font()).horizontalAdvance(total));
    // The floating window, shown before the choice.
    auto *floatingTime = part<TimeLabel>(floatingOf(f), "lblTime");
    QCOMPARE(floatingTime->text(), total);
    QVERIFY2(fitsItsLabel(floatingTime), qPrintable(floatingTime->text()));

    // The exports' text columns; the milliseconds columns stay exact.
    MainWindowFixture::dialogsOf(f).save = [&](const QString &, const QString &) { return fx.dir.filePath(u"laps.csv"_s); };
    part<QAction>(f, "actExportCsv")->trigger();
    const QByteArray csv = readBytes(fx.dir.filePath(u"laps.csv"_s));
    QVERIFY2(csv.contains("\r\n" + csvLap.toUtf8() + "\r\n"), csv.constData());
    MainWindowFixture::dialogsOf(f).save = [&](const QString &, const QString &) { return fx.dir.filePath(u"laps.json"_s); };
    part<QAction>(f, "actExportJson")->trigger();
    const QJsonObject json = QJsonDocument::fromJson(readBytes(fx.dir.filePath(u"laps.json"_s))).object();
    QCOMPARE(json.value(u"timeFormat"_s).toString(), word);
    QCOMPARE(json.value(u"total"_s).toString(), total);
    QCOMPARE(json.value(u"totalMs"_s).toInteger(), 15541);
    QCOMPARE(json.value(u"laps"_s).toArray().at(1).toObject().value(u"lapTime"_s).toString(), lapTime);

    // The results keep their hundredths byte for byte.
    QCOMPARE(s->totalText(), u"00:00:15.54"_s);
    QCOMPARE(s->lapText(), u"00:00:04.10"_s);
    part<QAction>(f, "actCopy")->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
    MainWindowFixture::dialogsOf(f).save = [&](const QString &, const QString &) { return fx.dir.filePath(u"after.txt"_s); };
    part<QAction>(f, "actSave")->trigger();
    QCOMPARE(readBytes(fx.dir.filePath(u"after.txt"_s)), saved);

    // A stopwatch added now shows the format from the start.
    part<QAction>(f, "actNewStopwatch")->trigger();
    StopwatchView *added = nullptr;
    for (StopwatchView *view : f->findChildren<StopwatchView *>(u"stopwatchView"_s)) {
        if (view->session() == f->session())
            added = view;
    }
    QVERIFY(added && added->session() == f->stopwatches()->session(2));
    QCOMPARE(part<TimeLabel>(added, "lblTime")->text(), zero);
    QCOMPARE(part<TimeLabel>(added, "lblTimeLap")->text(), zero);
    QCOMPARE(f->session()->timeFormat(), f->stopwatches()->session(0)->timeFormat());

    // The choice is in Data.ini at once (hundredths, the default, was never chosen here).
    if (word != u"hundredths"_s)
        QVERIFY2(fx.fileBytes().contains("TimeFormat=" + word.toLatin1()), fx.fileBytes().constData());
    QVERIFY(fx.errors.isEmpty());
}

// The floating window shown only after the choice (or built later) takes the format too, and a
// choice while it shows is followed at once.
void TestTimeFormatWindow::floatingWindowShownAfterTheChoice()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    StopwatchSession *s = f->session();
    s->start();
    fx.clock.advanceMSecs(3456);
    runUpdates(f);
    s->stop();
    part<QAction>(f, "miTimeFormatMilliseconds")->trigger();
    part<QAction>(f, "miShowFloatingWindow")->trigger();
    QVERIFY(floatingOf(f)->isVisible());
    auto *floatingTime = part<TimeLabel>(floatingOf(f), "lblTime");
    QCOMPARE(floatingTime->text(), u"00:00:03.456"_s);
    QVERIFY(fitsItsLabel(floatingTime));
    const int millisecondsSize = floatingTime->font().pointSize();
    part<QAction>(f, "miTimeFormatSeconds")->trigger();
    QCOMPARE(floatingTime->text(), u"00:00:03"_s);
    // The shorter text gets larger digits, fitted anew.
    QVERIFY(floatingTime->font().pointSize() > millisecondsSize);
    QVERIFY(fitsItsLabel(floatingTime));
}

void TestTimeFormatWindow::resultsWhileRunningAreUpToNow_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("total"); // the results' total, 730 ms after the last sample
    QTest::addColumn<QString>("shown");
    // Hundredths give the last sample, at most one short pause old, as they always did.
    QTest::newRow("hundredths") << u"miTimeFormatHundredths"_s << u"00:00:05.20"_s << u"00:00:05.93"_s;
    // The others wait up to a second between samples: the results read the clock.
    QTest::newRow("tenths") << u"miTimeFormatTenths"_s << u"00:00:05.93"_s << u"00:00:05.9"_s;
    QTest::newRow("whole seconds") << u"miTimeFormatSeconds"_s << u"00:00:05.93"_s << u"00:00:05"_s;
    QTest::newRow("milliseconds") << u"miTimeFormatMilliseconds"_s << u"00:00:05.93"_s << u"00:00:05.930"_s;
}

// With tenths or whole seconds the last sample can be up to a second old: Copy, Save, the exports
// and the stop of a running stopwatch read the clock, so their times are up to the command.
void TestTimeFormatWindow::resultsWhileRunningAreUpToNow()
{
    QFETCH(QString, item);
    QFETCH(QString, total);
    QFETCH(QString, shown);
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    part<QAction>(f, item.toLatin1().constData())->trigger();
    StopwatchSession *s = f->session();
    s->start();
    fx.clock.advanceMSecs(5200);
    runUpdates(f);
    // 730 ms later, no sample taken since (the refresh waits for the event loop).
    fx.clock.advanceMSecs(730);
    part<QAction>(f, "actCopy")->trigger();
    const QString copied = QGuiApplication::clipboard()->text();
    QVERIFY2(copied.contains(total), qPrintable(copied));
    QVERIFY2(copied.contains(u"05.20"_s) == (total == u"00:00:05.20"_s), qPrintable(copied));
    MainWindowFixture::dialogsOf(f).save = [&](const QString &, const QString &) { return fx.dir.filePath(u"laps.json"_s); };
    part<QAction>(f, "actExportJson")->trigger();
    const QJsonObject json = QJsonDocument::fromJson(readBytes(fx.dir.filePath(u"laps.json"_s))).object();
    QCOMPARE(json.value(u"totalMs"_s).toInteger(), total == u"00:00:05.20"_s ? 5200 : 5930);
    // The display shows the time the results took.
    QCOMPARE(s->shownTotalText(), total == u"00:00:05.20"_s ? formatTimeTextMSecs(5200, s->timeFormat(), u':') : shown);
    s->stop();
    QVERIFY(fx.errors.isEmpty());
}

void TestTimeFormatWindow::storedFormat_data()
{
    QTest::addColumn<QByteArray>("stored"); // the line in [Main], empty: none
    QTest::addColumn<QString>("item");      // the item checked at start
    QTest::addColumn<QString>("shown");     // the clear display
    QTest::newRow("none stored") << QByteArray() << u"miTimeFormatHundredths"_s << u"00:00:00.00"_s;
    QTest::newRow("seconds") << QByteArray("TimeFormat=seconds") << u"miTimeFormatSeconds"_s << u"00:00:00"_s;
    QTest::newRow("tenths in capitals") << QByteArray("TimeFormat=TENTHS") << u"miTimeFormatTenths"_s << u"00:00:00.0"_s;
    QTest::newRow("milliseconds") << QByteArray("TimeFormat=milliseconds") << u"miTimeFormatMilliseconds"_s
                                  << u"00:00:00.000"_s;
    QTest::newRow("an unknown word") << QByteArray("TimeFormat=minutes") << u"miTimeFormatHundredths"_s << u"00:00:00.00"_s;
    QTest::newRow("a number") << QByteArray("TimeFormat=2") << u"miTimeFormatHundredths"_s << u"00:00:00.00"_s;
    QTest::newRow("empty") << QByteArray("TimeFormat=") << u"miTimeFormatHundredths"_s << u"00:00:00.00"_s;
    QTest::newRow("damaged bytes") << QByteArray("TimeFormat=sec\xff\xfeonds") << u"miTimeFormatHundredths"_s
                                   << u"00:00:00.00"_s;
}

void TestTimeFormatWindow::storedFormat()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, item);
    QFETCH(QString, shown);
    MainWindowFixture fx;
    fx.writeFile("\xef\xbb\xbf[Main]\r\n" + (stored.isEmpty() ? QByteArray() : stored + "\r\n"));
    MainWindow *f = fx.start();
    QVERIFY(part<QAction>(f, item.toLatin1().constData())->isChecked());
    QCOMPARE(timeTextOf(f), shown);
    QCOMPARE(lapTimeTextOf(f), shown);
    QVERIFY(fx.errors.isEmpty());

    // Another choice is kept and comes back at the next start.
    const char *other = item == u"miTimeFormatTenths"_s ? "miTimeFormatMilliseconds" : "miTimeFormatTenths";
    part<QAction>(f, other)->trigger();
    fx.stop();
    const QByteArray file = fx.fileBytes();
    QVERIFY2(file.contains(QByteArray("TimeFormat=") + (qstrcmp(other, "miTimeFormatTenths") == 0 ? "tenths" : "milliseconds")),
             file.constData());
    QCOMPARE(file.count("TimeFormat="), 1);
    f = fx.start();
    QVERIFY(part<QAction>(f, other)->isChecked());
    QVERIFY(!part<QAction>(f, item.toLatin1().constData())->isChecked());
    QCOMPARE(timeTextOf(f), qstrcmp(other, "miTimeFormatTenths") == 0 ? u"00:00:00.0"_s : u"00:00:00.000"_s);
}

// The choice is written at once; a write that fails shows in the message bar, the choice applies,
// and the next write that succeeds holds it.
void TestTimeFormatWindow::failedWriteShowsInTheBar()
{
    // The writes run on the store's writer thread: what its file writer uses outlives the store.
    std::atomic<bool> full = true;
    std::atomic<int> failures = 0;
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    auto *bar = part<MessageBar>(f, "barMessage");
    fx.store->waitForWrites(); // the start's own writes are on disk before the disk fills
    fx.store->setFileWriter([&](const QString &fileName, const QByteArray &bytes, QString *error) {
        if (full) {
            ++failures;
            *error = u"Cannot save \"Data.ini\": No space left on device"_s;
            return false;
        }
        QFile file(fileName);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    });
    part<QAction>(f, "miTimeFormatTenths")->trigger();
    QTRY_COMPARE(failures.load(), 1);
    QTRY_VERIFY(bar->isVisible());
    QCOMPARE(bar->text(), u"Cannot save \"Data.ini\": No space left on device"_s);
    QCOMPARE(timeTextOf(f), u"00:00:00.0"_s);
    QVERIFY(!fx.fileBytes().contains("TimeFormat="));
    full = false;
    part<QAction>(f, "miTimeFormatSeconds")->trigger();
    QTRY_VERIFY(bar->isHidden());
    QVERIFY(fx.fileBytes().contains("TimeFormat=seconds\r\n"));
    QVERIFY(fx.errors.isEmpty());
}

QTEST_MAIN(TestTimeFormatWindow)
#include "tst_timeformatwindow.moc"

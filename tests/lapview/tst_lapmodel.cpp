// The lap model over a real stopwatch session: rows newest first, the texts of today's rows, the
// exact milliseconds, the spoken row, and the structure signals a view relies on, each change
// checked by QAbstractItemModelTester.

#include "tests/ManualClock.h"
#include "common/LapLimit.h"
#include "export/ResultsText.h"
#include "stopwatch/LapModel.h"
#include "stopwatch/StopwatchSession.h"
#include "stopwatch/TimeText.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A DateTime counts days, so seconds become milliseconds and then a fraction of a day. Half a day,
// 43200 s, gives 0.5. Few of these fractions are exact in binary, so the tests compare shown texts
// or whole milliseconds, not the raw values.
DateTime sec(double s)
{
    return s * 1000.0 / MSecsPerDay;
}

// The rows as "label|lap time|total", top first.
QStringList rowsOf(const LapModel &model)
{
    // Reads through index() and data(), as a view does, so a wrong column order or an outdated row
    // shows up as a wrong text. The Difference column is left out; differenceAndMarks() checks it.
    QStringList rows;
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c <= LapModel::TotalColumn; ++c) // the three times columns
            cells << model.index(r, c).data().toString();
        rows << cells.join(u'|');
    }
    return rows;
}

} // namespace

// Most tests put a model on a fresh session, drive the session with run() and compare what the
// model shows and signals. The model in each test is a local variable, so it is gone before
// cleanup() frees the session it was given. aChangeThatDoesNotFitResets() uses a plain list
// instead, to tell the model things a session would not.
class TestLapModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void followsTheSession_data();
    void followsTheSession();
    void rolesOfARow();
    void prefixAndTitles();
    void aLapKeepsItsPersistentIndex();
    void hundredThousandLaps();
    void aChangeThatDoesNotFitResets();
    void differenceAndMarks_data();
    void differenceAndMarks();
    void spokenRowWithDifferenceAndMark();

private:
    // Made anew by init() for each data row, so no laps carry over from one row to the next.
    std::unique_ptr<StopwatchSession> m_session;
    // Time moves only when a step advances it, which makes lap times exact and independent of the
    // machine's speed. Clock holds a plain pointer to this member between init() and cleanup().
    ManualClock m_clock{46013.5};

    // Runs one step of a script: "load N" (laps at 1 s, 2 s, ... N s, stopped), "laps A B C"
    // (laps of A, B and C seconds, stopped), "lap" (1.5 s after the last lap), "lap S" (S seconds
    // after it), "del I" (the lap at index I, oldest first), "reset".
    void run(const QString &step);
};

void TestLapModel::init()
{
    // The separator is set outside the model and applies to the whole program. The expected texts
    // are written with colons, so it is fixed here rather than left to whatever was set before.
    setTimeSeparator(u':');
    Clock::setInstance(&m_clock);
    // Earlier rows have advanced the clock, so each row starts again from the same time. This
    // comes before the session is made, so the session never meets the old time.
    m_clock.set(46013.5);
    m_session = std::make_unique<StopwatchSession>();
}

void TestLapModel::cleanup()
{
    // The session goes first, while the clock it ran on is still installed. Only then is the
    // pointer to m_clock withdrawn.
    m_session.reset();
    Clock::setInstance(nullptr);
}

// A failed check in here leaves only this function, not the test that called it. A caller that
// goes on to further steps should therefore ask QTest::currentTestFailed() after each one, as
// followsTheSession() does.
void TestLapModel::run(const QString &step)
{
    const QStringList words = step.split(u' ');
    if (words[0] == u"load"_s) {
        LoadedResults loaded;
        loaded.valid = true;
        const int n = words[1].toInt();
        // Laps are stored as the total at which each was taken, not as durations. "load 3" stores
        // 1, 2 and 3 s, which makes three laps of 1 s each. The count starts at 1 because a lap at
        // 0 s would have no length.
        for (int i = 1; i <= n; ++i)
            loaded.laps << sec(i);
        loaded.total = sec(n);
        loaded.lapTime = 0;
        m_session->applyLoadedResults(loaded);
    } else if (words[0] == u"laps"_s) {
        LoadedResults loaded;
        loaded.valid = true;
        // The words are durations but the session keeps running totals, so they are summed on the
        // way: "laps 10 15 12.5" stores 10, 25 and 37.5 s. The stopwatch then stands exactly at
        // its last lap.
        double total = 0;
        for (qsizetype i = 1; i < words.size(); ++i)
            loaded.laps << sec(total += words[i].toDouble());
        loaded.total = sec(total);
        loaded.lapTime = 0;
        m_session->applyLoadedResults(loaded);
    } else if (words[0] == u"lap"_s) {
        // A loaded session is stopped, and a stopped one would not count the time advanced below.
        // A session that already runs from an earlier "lap" step is left running.
        if (!m_session->isRunning())
            m_session->start();
        // With no laps yet the new one counts from zero. After a load the total equals the last
        // lap, so the time advanced below is the whole length of the new lap: "load 2" and then
        // "lap" puts it at 3.5 s.
        const DateTime last = m_session->laps().isEmpty() ? 0 : m_session->laps().last();
        const qint64 ms = words.size() > 1 ? qint64(words[1].toDouble() * 1000) : 1500;
        m_clock.advanceMSecs(ms);
        m_session->lap();
        // Proves that the session took the lap at the intended length before the model is judged
        // by it. The difference of two day fractions is turned back into whole milliseconds, so
        // rounding in the fractions does not matter.
        QCOMPARE(timeOfDayMSecs(m_session->laps().last() - last), ms);
    } else if (words[0] == u"del"_s) {
        // The index counts from the oldest lap, while rows count from the newest. With n laps,
        // index i is row n - 1 - i, so "del 0" after "load 3" removes row 2.
        QVERIFY(m_session->deleteLap(words[1].toInt()));
    } else if (words[0] == u"reset"_s) {
        m_session->reset();
    } else {
        QFAIL(qPrintable(u"unknown step "_s + step));
    }
}

void TestLapModel::followsTheSession_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("rows");
    // Expected change signals: "+R" rows inserted at R, "-R" removed at R, "reset".
    QTest::addColumn<QStringList>("changes");

    QTest::newRow("empty") << QStringList{} << QStringList{} << QStringList{};
    QTest::newRow("load") << QStringList{u"load 3"_s}
                          << QStringList{u"Lap 3|00:00:01.00|00:00:03.00"_s, u"Lap 2|00:00:01.00|00:00:02.00"_s,
                                         u"Lap 1|00:00:01.00|00:00:01.00"_s}
                          << QStringList{u"reset"_s, u"reset"_s}; // the load resets first
    QTest::newRow("add goes on top") << QStringList{u"lap"_s, u"lap"_s}
                                     << QStringList{u"Lap 2|00:00:01.50|00:00:03.00"_s,
                                                    u"Lap 1|00:00:01.50|00:00:01.50"_s}
                                     << QStringList{u"+0"_s, u"+0"_s};
    // Deleting a lap removes its split and not its time. The totals 1, 2, 3 s become 1, 3 s, so
    // the lap after it grows to 2 s and the last total stays at 3 s.
    QTest::newRow("delete middle") << QStringList{u"load 3"_s, u"del 1"_s}
                                   << QStringList{u"Lap 2|00:00:02.00|00:00:03.00"_s,
                                                  u"Lap 1|00:00:01.00|00:00:01.00"_s}
                                   << QStringList{u"reset"_s, u"reset"_s, u"-1"_s};
    // With the split at 1 s gone, the lap that ended at 2 s becomes the first one and counts from
    // zero, so it now lasts 2 s. The oldest lap is the bottom row, hence "-2".
    QTest::newRow("delete first taken") << QStringList{u"load 3"_s, u"del 0"_s}
                                        << QStringList{u"Lap 2|00:00:01.00|00:00:03.00"_s,
                                                       u"Lap 1|00:00:02.00|00:00:02.00"_s}
                                        << QStringList{u"reset"_s, u"reset"_s, u"-2"_s};
    // No lap follows the newest one, so nothing takes over its second and the other rows keep
    // their numbers and times. "-0" stands for a removal at row 0.
    QTest::newRow("delete newest") << QStringList{u"load 3"_s, u"del 2"_s}
                                   << QStringList{u"Lap 2|00:00:01.00|00:00:02.00"_s,
                                                  u"Lap 1|00:00:01.00|00:00:01.00"_s}
                                   << QStringList{u"reset"_s, u"reset"_s, u"-0"_s};
    // The list is empty afterwards, yet this must be told as an ordinary removal and not as a
    // reset.
    QTest::newRow("delete the only lap") << QStringList{u"lap"_s, u"del 0"_s} << QStringList{}
                                         << QStringList{u"+0"_s, u"-0"_s};
    QTest::newRow("reset") << QStringList{u"lap"_s, u"lap"_s, u"reset"_s} << QStringList{}
                           << QStringList{u"+0"_s, u"+0"_s, u"reset"_s};
    QTest::newRow("lap after load") << QStringList{u"load 2"_s, u"lap"_s}
                                    << QStringList{u"Lap 3|00:00:01.50|00:00:03.50"_s,
                                                   u"Lap 2|00:00:01.00|00:00:02.00"_s,
                                                   u"Lap 1|00:00:01.00|00:00:01.00"_s}
                                    << QStringList{u"reset"_s, u"reset"_s, u"+0"_s};
}

// Plays the steps against a live model, records its structure signals as short words and compares
// both the final rows and the exact order of the signals. A model that ended up right by resetting
// each time would still fail.
void TestLapModel::followsTheSession()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, changes);

    LapModel model(m_session.get());
    // The tester takes the rows beside a removed one to keep their data through the removal; here
    // the newer laps above it are numbered anew (and the next one's lap time changes), told by
    // dataChanged right after. Removals are checked by the counts below instead.
    std::unique_ptr<QAbstractItemModelTester> tester;
    if (steps.filter(u"del"_s).isEmpty())
        tester = std::make_unique<QAbstractItemModelTester>(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QStringList seen;
    // The session has already dropped the lap when it tells the model, but until the removal ends
    // the model must report the old count. It therefore has to keep a count of its own rather than
    // return the size of the list.
    connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [&] {
        QCOMPARE(model.rowCount(), int(m_session->laps().size()) + 1);
    });
    // The same rule the other way round: the new lap is already in the list, while the model still
    // reports one row fewer.
    connect(&model, &QAbstractItemModel::rowsAboutToBeInserted, this, [&] {
        QCOMPARE(model.rowCount(), int(m_session->laps().size()) - 1);
    });
    connect(&model, &QAbstractItemModel::rowsInserted, this,
            [&seen](const QModelIndex &, int first, int last) {
                // One lap is one row, so a range of several rows here would mean that the model
                // had lost step with the session.
                QCOMPARE(first, last);
                seen << u"+"_s + QString::number(first);
            });
    connect(&model, &QAbstractItemModel::rowsRemoved, this,
            [&seen](const QModelIndex &, int first, int last) {
                QCOMPARE(first, last);
                seen << u"-"_s + QString::number(first);
            });
    connect(&model, &QAbstractItemModel::modelReset, this, [&seen] { seen << u"reset"_s; });

    for (const QString &step : steps) {
        run(step);
        // A failed check in run() or in one of the handlers above returns only from there. Without
        // this the remaining steps would run on a broken state and bury the first failure.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(model.rowCount(), int(m_session->laps().size()));
    }
    QCOMPARE(rowsOf(model), rows);
    QCOMPARE(seen, changes);
    QCOMPARE(model.columnCount(), int(LapModel::ColumnCount));
}

void TestLapModel::rolesOfARow()
{
    LapModel model(m_session.get());
    // Times that the text shows cut to hundredths: the role keeps the milliseconds.
    LoadedResults loaded;
    loaded.valid = true;
    // The total of 16 s lies beyond the last lap at 15.529 s. The time since that lap is not a lap
    // yet, so the model still has two rows.
    loaded.laps = {sec(4.107), sec(15.529)};
    loaded.total = sec(16);
    m_session->applyLoadedResults(loaded);
    QCOMPARE(model.rowCount(), 2);
    const QModelIndex top = model.index(0, LapModel::LapColumn);
    QCOMPARE(top.data().toString(), u"Lap 2"_s);
    // With the difference to the lap before (11.422 s less 4.107 s, cut).
    QCOMPARE(top.data(Qt::AccessibleTextRole).toString(), u"Lap 2, 00:00:11.42, 00:00:15.52, +7.31"_s);
    // The spoken text describes the whole row, so it is the same whichever cell a screen reader
    // stands on.
    QCOMPARE(model.index(0, LapModel::TotalColumn).data(Qt::AccessibleTextRole).toString(),
             u"Lap 2, 00:00:11.42, 00:00:15.52, +7.31"_s);
    // The role gives the full difference, 11422 - 4107 = 7315 ms, where the text shows only +7.31.
    QCOMPARE(model.index(0, LapModel::DifferenceColumn).data(LapModel::MSecsRole).toLongLong(), 7315);
    QCOMPARE(model.index(1, LapModel::LapColumn).data(Qt::AccessibleTextRole).toString(), u"Lap 1, 00:00:04.10, 00:00:04.10"_s);
    QCOMPARE(model.index(0, LapModel::LapTimeColumn).data(LapModel::MSecsRole).toLongLong(), 11422);
    QCOMPARE(model.index(0, LapModel::TotalColumn).data(LapModel::MSecsRole).toLongLong(), 15529);
    QCOMPARE(model.index(1, LapModel::LapTimeColumn).data(LapModel::MSecsRole).toLongLong(), 4107);
    QCOMPARE(model.index(1, LapModel::TotalColumn).data().toString(), u"00:00:04.10"_s);
    QCOMPARE(model.index(1, LapModel::TotalColumn).data(LapModel::LapNumberRole).toInt(), 1);
    QCOMPARE(model.lapIndexOfRow(0), 1);
    QCOMPARE(model.lapIndexOfRow(1), 0);
    // One past the last row and -1 are both answered with -1, so a caller may pass the row of an
    // invalid index without checking it first.
    QCOMPARE(model.lapIndexOfRow(2), -1);
    QCOMPARE(model.lapIndexOfRow(-1), -1);
    QVERIFY(!model.index(2, 0).data().isValid());
    QVERIFY(model.flags(top) & Qt::ItemIsSelectable);
    QVERIFY(model.flags(top) & Qt::ItemNeverHasChildren);
}

void TestLapModel::prefixAndTitles()
{
    LapModel model(m_session.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    run(u"load 2"_s);
    QCOMPARE(model.headerData(LapModel::LapColumn, Qt::Horizontal).toString(), u"Lap"_s);
    QCOMPARE(model.headerData(LapModel::LapTimeColumn, Qt::Horizontal).toString(), u"Lap time"_s);
    QCOMPARE(model.headerData(LapModel::TotalColumn, Qt::Horizontal).toString(), u"Total"_s);
    // The spy is made after the load, so it counts only what the title change sends.
    QSignalSpy headers(&model, &QAbstractItemModel::headerDataChanged);
    model.setColumnTitle(LapModel::TotalColumn, u"Gesamt"_s);
    QCOMPARE(headers.size(), 1);
    QCOMPARE(model.headerData(LapModel::TotalColumn, Qt::Horizontal).toString(), u"Gesamt"_s);

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setLapPrefix(u"Runde "_s);
    QCOMPARE(changed.size(), 1);
    // One signal covers the whole table. The prefix is shown in the Lap column only, but it is
    // also part of the spoken text that every column gives.
    QCOMPARE(changed[0][0].toModelIndex(), model.index(0, 0));
    QCOMPARE(changed[0][1].toModelIndex(), model.index(1, LapModel::ColumnCount - 1));
    QCOMPARE(model.index(1, 0).data().toString(), u"Runde 1"_s);
    QCOMPARE(model.index(0, 2).data(Qt::AccessibleTextRole).toString(), u"Runde 2, 00:00:01.00, 00:00:02.00, +0.00"_s);
}

void TestLapModel::aLapKeepsItsPersistentIndex()
{
    // A view's selection is a persistent index: it must stay on its lap as rows come and go.
    LapModel model(m_session.get());
    run(u"load 5"_s);
    const QPersistentModelIndex third(model.index(2, LapModel::TotalColumn)); // lap 3, 3 s
    QCOMPARE(third.data(LapModel::MSecsRole).toLongLong(), 3000);
    // The new lap takes row 0 and pushes the others down, so lap 3 moves from row 2 to row 3.
    run(u"lap"_s);
    QCOMPARE(third.row(), 3);
    run(u"del 4"_s); // lap 5, above it
    QCOMPARE(third.row(), 2);
    run(u"del 0"_s); // lap 1, below it
    // Removing a row below leaves the position as it was. The lap is now the second one, but still
    // the one that ended at 3 s, as the milliseconds confirm.
    QCOMPARE(third.row(), 2);
    QCOMPARE(third.data(LapModel::MSecsRole).toLongLong(), 3000);
    // The lap after the deleted one counts from the lap before it now.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    run(u"del 1"_s); // lap 3 itself
    QVERIFY(!third.isValid());
    // The rows above it, and lap 1 below it, the fastest now (2 s; lap 2 was, of 1 s).
    QCOMPARE(changed.size(), 2);
    // The splits are now 2, 4 and 6.5 s. The lower two laps are both 2 s long and the older one
    // takes the fastest mark, so the bottom row has to be told separately from the rows above the
    // deleted one.
    QCOMPARE(changed[1][0].toModelIndex().row(), 2);
    QCOMPARE(rowsOf(model), (QStringList{u"Lap 3|00:00:02.50|00:00:06.50"_s, u"Lap 2|00:00:02.00|00:00:04.00"_s,
                                         u"Lap 1|00:00:02.00|00:00:02.00"_s}));
    run(u"reset"_s);
    QCOMPARE(model.rowCount(), 0);
}

void TestLapModel::hundredThousandLaps()
{
#ifdef LAPSMITH_SANITIZED
    QSKIP("a size-only row: the plain build runs it");
#endif
    LapModel model(m_session.get());
    auto tester = std::make_unique<QAbstractItemModelTester>(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    run(u"load 100000"_s);
    tester.reset(); // the removal renumbers the rows above (see followsTheSession)
    QCOMPARE(model.rowCount(), 100000);
    QCOMPARE(model.index(0, 0).data().toString(), u"Lap 100000"_s);
    QCOMPARE(model.index(99999, 2).data().toString(), u"00:00:01.00"_s);
    // 100000 s is 27 h 46 min 40 s. The text shows the time within the day, so the full 24 hours
    // drop out and 03:46:40 is left.
    QCOMPARE(model.index(0, 2).data().toString(), u"00:00:01.00"_s.replace(u"00:00:01"_s, u"03:46:40"_s));
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    run(u"del 50000"_s);
    QCOMPARE(removed.size(), 1);
    // Index 50000 of 100000 laps is row 99999 - 50000 = 49999. Argument 0 of the signal is the
    // parent, so the first row is argument 1.
    QCOMPARE(removed[0][1].toInt(), 49999);
    // The lap that was number 50002 moves up to 50001 and takes over the deleted lap's second,
    // which makes it 2 s long.
    QCOMPARE(model.index(49998, 0).data().toString(), u"Lap 50001"_s);
    QCOMPARE(model.index(49998, 1).data().toString(), u"00:00:02.00"_s);
    // Every lap took 1 s but lap 50001 (2 s, the slowest): 1.5 s neither, and a new row is all
    // that is told.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    run(u"lap"_s);
    QCOMPARE(model.rowCount(), 100000);
    QCOMPARE(model.index(0, 1).data().toString(), u"00:00:01.50"_s);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(model.index(49999, 0).data(LapModel::LapMarkRole).toInt(), int(LapModel::SlowestMark));
    // All the other older laps tie at 1 s. The oldest of them carries the mark, so it sits on the
    // bottom row.
    QCOMPARE(model.index(99999, 0).data(LapModel::LapMarkRole).toInt(), int(LapModel::FastestMark));
    QCOMPARE(model.index(0, LapModel::DifferenceColumn).data().toString(), u"+0.50"_s);
}

void TestLapModel::aChangeThatDoesNotFitResets()
{
    // An owner that tells the wrong change gets a whole reset, never rows that read past the list.
    QList<DateTime> laps{sec(1), sec(2)};
    // Over a plain list no session announces changes. The owner alters the list first and then
    // calls lapAdded() or lapDeleted(), and the model compares that report with the list.
    LapModel model(&laps);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 2);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    laps << sec(3) << sec(4);
    // The model had 2 rows and the list now holds 4, but one added lap would make 3. As the
    // numbers do not meet, everything is read again.
    model.lapAdded(); // two came
    QCOMPARE(reset.size(), 1);
    QCOMPARE(model.rowCount(), 4);
    laps.clear();
    model.lapDeleted(3); // all went
    QCOMPARE(reset.size(), 2);
    QCOMPARE(model.rowCount(), 0);
    model.lapDeleted(0); // nothing to delete
    QCOMPARE(reset.size(), 3);
    QCOMPARE(model.rowCount(), 0);
    // The cast names the pointer type, since a bare nullptr would not say whether a list or a
    // session is meant. A model without a list stays empty and accepts reports without reading
    // anything.
    LapModel none(static_cast<const QList<DateTime> *>(nullptr));
    QCOMPARE(none.rowCount(), 0);
    none.lapAdded();
    QCOMPARE(none.rowCount(), 0);
}

void TestLapModel::differenceAndMarks_data()
{
    QTest::addColumn<QStringList>("steps");
    // The Difference column and the marks (0 none, 1 fastest, 2 slowest), top row first.
    QTest::addColumn<QStringList>("differences");
    QTest::addColumn<QString>("marks");
    // The rows the last step tells as changed for their marks (or for everything), in order.
    QTest::addColumn<QList<int>>("changedRows");

    // A single lap has no lap before it, so its difference is an empty text and not +0.00, which
    // stands for two equal laps.
    QTest::newRow("one lap") << QStringList{u"lap 4"_s} << QStringList{u""_s} << u"0"_s << QList<int>{};
    QTest::newRow("two laps have no marks")
        << QStringList{u"laps 10 12"_s} << QStringList{u"+2.00"_s, u""_s} << u"00"_s << QList<int>{};
    // Top row first, "021" reads: 12.5 s unmarked, 15 s slowest, 10 s fastest. No changed rows are
    // expected because a load is told as a reset, not through dataChanged.
    QTest::newRow("three laps") << QStringList{u"laps 10 15 12.5"_s}
                                << QStringList{u"-2.50"_s, u"+5.00"_s, u""_s} << u"021"_s << QList<int>{};
    QTest::newRow("laps alike have no marks")
        << QStringList{u"laps 1 1 1"_s} << QStringList{u"+0.00"_s, u"+0.00"_s, u""_s} << u"000"_s << QList<int>{};
    // Cut like every time text: 1.237 s less 1.001 s is 0.236 s.
    QTest::newRow("cut, not rounded") << QStringList{u"lap 1.001"_s, u"lap 1.237"_s, u"lap 0.5"_s}
                                      << QStringList{u"-0.73"_s, u"+0.23"_s, u""_s} << u"120"_s << QList<int>{1};
    // 67.25 - 5 = 62.25 s. Minutes appear only when the difference reaches one.
    QTest::newRow("longer than a minute") << QStringList{u"laps 5 67.25"_s} << QStringList{u"+1:02.25"_s, u""_s}
                                          << u"00"_s << QList<int>{};
    // The third lap gives the first two their marks.
    QTest::newRow("third lap brings the marks")
        << QStringList{u"laps 10 15"_s, u"lap 12"_s} << QStringList{u"-3.00"_s, u"+5.00"_s, u""_s} << u"021"_s
        << QList<int>{1, 2};
    // The lap of 8 s takes the mark from the lap of 10 s, now in row 3. The new row brings its own
    // mark with its insertion, so only the row that lost one is told.
    QTest::newRow("a new fastest lap") << QStringList{u"laps 10 15 12.5"_s, u"lap 8"_s}
                                       << QStringList{u"-4.50"_s, u"-2.50"_s, u"+5.00"_s, u""_s} << u"1020"_s
                                       << QList<int>{3};
    QTest::newRow("a new slowest lap") << QStringList{u"laps 10 15 12.5"_s, u"lap 16"_s}
                                       << QStringList{u"+3.50"_s, u"-2.50"_s, u"+5.00"_s, u""_s} << u"2001"_s
                                       << QList<int>{2};
    // A lap must be strictly faster to take the mark. The new lap equals the oldest at 10 s, so no
    // mark moves.
    QTest::newRow("a tie keeps the older mark") << QStringList{u"laps 10 15 12"_s, u"lap 10"_s}
                                                << QStringList{u"-2.00"_s, u"-3.00"_s, u"+5.00"_s, u""_s}
                                                << u"0021"_s << QList<int>{};
    QTest::newRow("a lap between marks no row")
        << QStringList{u"laps 10 15 12"_s, u"lap 11"_s} << QStringList{u"-1.00"_s, u"-3.00"_s, u"+5.00"_s, u""_s}
        << u"0021"_s << QList<int>{};
    // Lap 2, the slowest, merges into lap 3: its row goes, lap 3 (27 s now) is the slowest.
    QTest::newRow("delete moves a mark below") << QStringList{u"laps 10 20 15 12"_s, u"del 2"_s}
                                               << QStringList{u"+7.00"_s, u"+10.00"_s, u""_s} << u"201"_s
                                               << QList<int>{0, 1};
    QTest::newRow("delete the newest keeps the marks quiet")
        << QStringList{u"laps 10 20 15 12"_s, u"del 3"_s} << QStringList{u"-5.00"_s, u"+10.00"_s, u""_s}
        << u"021"_s << QList<int>{};
    // The first two laps merge into one of 30 s, which leaves two laps, too few for marks. Both
    // rows lie above the deleted one and are renumbered, so both are told.
    QTest::newRow("delete down to two laps") << QStringList{u"laps 10 20 15"_s, u"del 0"_s}
                                             << QStringList{u"-15.00"_s, u""_s} << u"00"_s << QList<int>{0, 1};
    // The lap of 15 s takes over the deleted 10 s and becomes the slowest at 25 s, while 12.5 s is
    // now the fastest. All three remaining rows change.
    QTest::newRow("delete the fastest") << QStringList{u"laps 10 15 12.5 20"_s, u"del 0"_s}
                                        << QStringList{u"+7.50"_s, u"-12.50"_s, u""_s} << u"012"_s
                                        << QList<int>{0, 1, 2};
    QTest::newRow("reset") << QStringList{u"laps 10 15 12.5"_s, u"reset"_s} << QStringList{} << QString()
                           << QList<int>{};
    QTest::newRow("load finds them") << QStringList{u"laps 10 15 12.5"_s, u"laps 3 1 2"_s}
                                     << QStringList{u"+1.00"_s, u"-2.00"_s, u""_s} << u"012"_s << QList<int>{};
}

void TestLapModel::differenceAndMarks()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, differences);
    QFETCH(QString, marks);
    QFETCH(QList<int>, changedRows);

    LapModel model(m_session.get());
    std::unique_ptr<QAbstractItemModelTester> tester;
    if (steps.filter(u"del"_s).isEmpty())
        tester = std::make_unique<QAbstractItemModelTester>(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QList<int> changed;
    connect(&model, &QAbstractItemModel::dataChanged, this,
            [&](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                // Each change must span the full width, since the mark is given by every column.
                QCOMPARE(from.column(), 0);
                QCOMPARE(to.column(), int(LapModel::ColumnCount - 1));
                // By Qt's convention an empty role list means that everything may have changed, so
                // it counts here. Changes to other roles alone, such as the spoken text, are
                // passed over.
                if (roles.isEmpty() || roles.contains(LapModel::LapMarkRole)) {
                    for (int row = from.row(); row <= to.row(); ++row)
                        changed << row;
                }
            });
    for (const QString &step : steps) {
        // Emptied before each step, so that after the loop only the rows told by the last step
        // remain.
        changed.clear();
        run(step);
        if (QTest::currentTestFailed())
            return;
    }
    QStringList shownDifferences;
    QString shownMarks;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex cell = model.index(row, LapModel::DifferenceColumn);
        shownDifferences << cell.data().toString();
        shownMarks += QString::number(cell.data(LapModel::LapMarkRole).toInt());
        // Every column carries the mark; the milliseconds are the difference's, signed.
        QCOMPARE(model.index(row, LapModel::LapColumn).data(LapModel::LapMarkRole), cell.data(LapModel::LapMarkRole));
        const int lap = model.lapIndexOfRow(row);
        if (lap == 0) {
            // The oldest lap gives no value at all rather than 0, so a reader can tell "nothing to
            // compare" from "equally long".
            QVERIFY(!cell.data(LapModel::MSecsRole).isValid());
        } else {
            const qint64 lapTime = model.index(row, LapModel::LapTimeColumn).data(LapModel::MSecsRole).toLongLong();
            // Rows run from newest to oldest, so the lap before this one is in the next row down.
            // The oldest lap was handled above, so that row exists.
            const qint64 previous = model.index(row + 1, LapModel::LapTimeColumn).data(LapModel::MSecsRole).toLongLong();
            QCOMPARE(cell.data(LapModel::MSecsRole).toLongLong(), lapTime - previous);
        }
    }
    QCOMPARE(shownDifferences, differences);
    QCOMPARE(shownMarks, marks);
    // The order of the signals is left open. Duplicates are kept, so a row told twice in one step
    // fails the comparison.
    std::sort(changed.begin(), changed.end());
    QCOMPARE(changed, changedRows);
}

void TestLapModel::spokenRowWithDifferenceAndMark()
{
    LapModel model(m_session.get());
    run(u"laps 10 20 15"_s);
    auto spoken = [&model](int row) { return model.index(row, LapModel::TotalColumn).data(Qt::AccessibleTextRole).toString(); };
    QCOMPARE(spoken(0), u"Lap 3, 00:00:15.00, 00:00:45.00, -5.00"_s);
    QCOMPARE(spoken(1), u"Lap 2, 00:00:20.00, 00:00:30.00, +10.00, slowest"_s);
    QCOMPARE(spoken(2), u"Lap 1, 00:00:10.00, 00:00:10.00, fastest"_s);

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Only the row that carries this mark reads differently, so one signal for row 2 is enough.
    model.setMarkText(LapModel::FastestMark, u"am schnellsten"_s);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed[0][0].toModelIndex().row(), 2);
    QCOMPARE(spoken(2), u"Lap 1, 00:00:10.00, 00:00:10.00, am schnellsten"_s);
    // What the view does not show is not read either.
    model.setSpokenParts(false, true);
    // The first argument switches the difference and the second the mark. Each leaves the other
    // part and the three times as they were.
    QCOMPARE(spoken(1), u"Lap 2, 00:00:20.00, 00:00:30.00, slowest"_s);
    model.setSpokenParts(true, false);
    QCOMPARE(spoken(1), u"Lap 2, 00:00:20.00, 00:00:30.00, +10.00"_s);
    // One signal came from the new mark text and one from each of the two calls to
    // setSpokenParts().
    QCOMPARE(changed.size(), 3);
    QCOMPARE(changed[2][1].toModelIndex().row(), 2);
    // Nothing visible changed, so only the accessible text is named and a view need not treat the
    // cells as new.
    QCOMPARE(changed[2][2].value<QList<int>>(), QList<int>{Qt::AccessibleTextRole});
}

// Models and signals need only a core application, so the test runs without a display.
QTEST_GUILESS_MAIN(TestLapModel)
#include "tst_lapmodel.moc"

// The lap list's header line, difference, marks and note as they are painted: the difference and
// the marks read (contrast) and keep their hue on every row look and palette, the parts follow
// the window's options (kept in Data.ini, the same for every stopwatch), and pictures of the list
// are kept for a person to look at.

#include "../gui/MainWindowFixture.h"
#include "../theme/ThemePalettes.h"
#include "../theme/PointedLapList.h"

#include "stopwatch/LapModel.h"
#include "stopwatch/StopwatchSession.h"
#include "ui/main/LapListHeader.h"
#include "ui/main/LapListView.h"
#include "ui/widgets/OrvantaTheme.h"

#include <QDir>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace themetest;

namespace {

constexpr double SecondsPerDay = 86400.0;

// Laps with notes of the test's own, as the note column will give them.
class NotedLapModel : public LapModel
{
public:
    using LapModel::LapModel;
    QMap<int, QString> notes; // by lap index, oldest first

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (index.isValid() && index.column() == NoteColumn && role == Qt::DisplayRole)
            return notes.value(lapIndexOfRow(index.row()));
        return LapModel::data(index, role);
    }
};

// Lap times of 10 s, 15 s, 12.5 s and 20 s: top first, lap 4 (+7.50, slowest), lap 3 (-2.50),
// lap 2 (+5.00) and lap 1 (fastest, no difference).
QList<DateTime> fourLaps()
{
    QList<DateTime> laps;
    double total = 0;
    for (const double lap : {10.0, 15.0, 12.5, 20.0})
        laps << (total += lap) / SecondsPerDay;
    return laps;
}

// The pixel of area that stands out most from the background of its pixel row (read in column
// backgroundX), and its contrast.
std::pair<QColor, double> strongestInk(const QImage &image, const QRect &area, int backgroundX)
{
    QColor ink;
    double best = 1.0;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const QColor background = image.pixelColor(backgroundX, y);
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const double c = contrastRatio(image.pixelColor(x, y), background);
            if (c > best) {
                best = c;
                ink = image.pixelColor(x, y);
            }
        }
    }
    return {ink, best};
}

// The hue kept: red or green the strongest channel. (On a mid-tone selection a colour may have to
// go nearly black to read; it keeps its hue.)
bool redish(const QColor &c) { return c.red() > c.green() && c.red() > c.blue(); }
bool greenish(const QColor &c) { return c.green() > c.red() && c.green() > c.blue(); }

} // namespace

class TestLapViewColumns : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void signalColoursRead_data();
    void signalColoursRead();
    void partsFollowTheColumns_data();
    void partsFollowTheColumns();
    void noteKeepsToItsPlace();
    void rowsFollowANewTheme();
    void lineTextAsTheTextInARect_data();
    void lineTextAsTheTextInARect();
    void optionsAreTheWindowsAndKept();
    void storedOptionsAreRead_data();
    void storedOptionsAreRead();
    void screenshots_data();
    void screenshots();
};

void TestLapViewColumns::initTestCase()
{
    QApplication::setStyle(u"Fusion"_s);
    setTimeSeparator(u':');
}

void TestLapViewColumns::cleanup()
{
    QApplication::setPalette(lightPalette());
}

void TestLapViewColumns::signalColoursRead_data()
{
    QTest::addColumn<QString>("palette");
    QTest::addColumn<bool>("flat");
    for (const QString &name : paletteNames()) {
        for (const bool flat : {false, true})
            QTest::addRow("%s, %s", qPrintable(name), flat ? "flat" : "shaded") << name << flat;
    }
}

void TestLapViewColumns::signalColoursRead()
{
    QFETCH(QString, palette);
    QFETCH(bool, flat);
    QApplication::setPalette(paletteNamed(palette));
    const OrvantaTheme theme = makeOrvantaTheme(flat, QApplication::palette().color(QPalette::Base));
    const QList<DateTime> laps = fourLaps();
    // Each row is seen selected, under the pointer and plain.
    for (const auto &[selected, hot] : {std::pair{0, 3}, std::pair{3, 1}, std::pair{1, 2}, std::pair{2, 0}}) {
        ProbeLapListView view;
        view.setTheme(&theme);
        view.setLaps(&laps);
        view.resize(556, 252);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setItemIndex(selected);
        view.moveTo(view.itemRect(hot).center());
        QCOMPARE(view.hotRow(), hot);
        const QImage image = view.viewport()->grab().toImage();
        QCOMPARE(image.size(), view.viewport()->size());
        for (int row = 0; row < 4; ++row) {
            const QRect rowRect = view.itemRect(row);
            const LapColumnRects parts = LapListView::columnRects(rowRect.size(), view.scale(), view.columns());
            const QString where = u"%1 row %2 (selected %3, hot %4)"_s.arg(palette).arg(row).arg(selected).arg(hot);
            // Column 5 lies in the row's fill, left of the mark and of every text.
            const int lap = 3 - row;
            if (lap > 0) {
                const auto [ink, contrast] = strongestInk(image, parts.difference.translated(rowRect.topLeft()), 5);
                QVERIFY2(contrast >= MinimumTextContrast,
                         qPrintable(where + u": difference contrast %1"_s.arg(contrast, 0, 'f', 2)));
                const bool slower = lap != 2; // lap 3 (row 1) was faster than lap 2
                QVERIFY2(slower ? redish(ink) : greenish(ink),
                         qPrintable(where + u": difference in %1"_s.arg(ink.name())));
            }
            const auto [mark, markContrast] = strongestInk(image, parts.mark.translated(rowRect.topLeft()), 5);
            if (row == 0 || row == 3) {
                QVERIFY2(markContrast >= MinimumTextContrast,
                         qPrintable(where + u": mark contrast %1"_s.arg(markContrast, 0, 'f', 2)));
                QVERIFY2(row == 0 ? redish(mark) : greenish(mark), qPrintable(where + u": mark in %1"_s.arg(mark.name())));
            } else {
                QVERIFY2(markContrast < 1.05, qPrintable(where + u": a mark where none is"_s));
            }
        }
    }
    // The colours handed out meet the least contrast on every colour of their row's gradient.
    const OrvantaLook look = orvantaLook(theme, QApplication::palette());
    for (const OrvantaLookState *state : {&look.normal, &look.hot, &look.selected}) {
        const LapSignalColors colors = LapListView::signalColors(*state);
        QVERIFY(gradientContrast(colors.slower, state->gradientTop, state->gradientBottom) >= MinimumTextContrast);
        QVERIFY(gradientContrast(colors.faster, state->gradientTop, state->gradientBottom) >= MinimumTextContrast);
    }
}

void TestLapViewColumns::partsFollowTheColumns_data()
{
    QTest::addColumn<bool>("difference");
    QTest::addColumn<bool>("marks");
    QTest::newRow("all") << true << true;
    QTest::newRow("no difference") << false << true;
    QTest::newRow("no marks") << true << false;
    QTest::newRow("neither") << false << false;
}

void TestLapViewColumns::partsFollowTheColumns()
{
    QFETCH(bool, difference);
    QFETCH(bool, marks);
    const QList<DateTime> laps = fourLaps();
    ProbeLapListView view;
    view.setLaps(&laps);
    view.resize(556, 252);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy changed(&view, &LapListView::headerChanged);
    view.setColumns({true, difference, marks});
    QCOMPARE(changed.size(), difference && marks ? 0 : 1);
    const QImage image = view.viewport()->grab().toImage();
    const QRect rowRect = view.itemRect(0); // lap 4: +7.50, the slowest
    const LapColumnRects shown = LapListView::columnRects(rowRect.size(), 1.0, {true, true, true});
    const LapColumnRects parts = LapListView::columnRects(rowRect.size(), 1.0, view.columns());
    QCOMPARE(parts.difference.isEmpty(), !difference);
    // Without the difference the note takes its place.
    QCOMPARE(parts.note.left(), difference ? shown.note.left() : shown.difference.left());
    const double differenceInk = strongestInk(image, shown.difference.translated(rowRect.topLeft()), 5).second;
    QCOMPARE(differenceInk >= MinimumTextContrast, difference);
    if (!difference)
        QCOMPARE(differenceInk, 1.0);
    const double markInk = strongestInk(image, shown.mark.translated(rowRect.topLeft()), 5).second;
    QCOMPARE(markInk >= MinimumTextContrast, marks);
    if (!marks)
        QCOMPARE(markInk, 1.0);
    // The three texts of the row stay where they were, whatever is shown.
    const std::array<QRect, 3> texts = LapListView::textRects(rowRect.size(), 1.0);
    QCOMPARE(parts.label, texts[0]);
    QCOMPARE(parts.lapTime, texts[1]);
    QCOMPARE(parts.total, texts[2]);
    // What a screen reader hears follows what is shown.
    const QString spoken = view.model()->index(0, 0).data(Qt::AccessibleTextRole).toString();
    QCOMPARE(spoken.contains(u"+7.50"_s), difference);
    QCOMPARE(spoken.contains(u"slowest"_s), marks);
}

void TestLapViewColumns::noteKeepsToItsPlace()
{
    // A long note with line breaks and a tab is one line in its column, clear of the delete
    // button, ending in an ellipsis; a short right-to-left note is drawn too.
    const QList<DateTime> laps = fourLaps();
    ProbeLapListView view;
    auto *model = new NotedLapModel(&laps, &view);
    model->notes = {{3, u"Headwind\non the back straight,\tshoe lace re-tied and a very long note after it"_s},
                    {2, u"\u05E8\u05D5\u05D7 \u05D7\u05D6\u05E7\u05D4"_s}};
    view.setModel(model);
    view.resize(620, 252);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.moveTo(view.itemRect(0).center()); // the delete button shows on the noted row
    const QImage image = view.viewport()->grab().toImage();
    for (int row : {0, 1}) {
        const QRect rowRect = view.itemRect(row);
        const LapColumnRects parts = LapListView::columnRects(rowRect.size(), 1.0, view.columns());
        QVERIFY2(strongestInk(image, parts.note.translated(rowRect.topLeft()), 5).second >= MinimumTextContrast,
                 qPrintable(u"row %1 shows no note"_s.arg(row)));
        // One line: nothing above or below the note's line of text.
        const QRect noteLine = parts.note.translated(rowRect.topLeft());
        const QRect gapAbove(noteLine.left(), rowRect.top() + 1, noteLine.width(), 4);
        QCOMPARE(strongestInk(image, gapAbove, 5).second, 1.0);
    }
    // The long note ends before the delete button, with an ellipsis: its last ink is inside
    // the note's column, and so is its whole width.
    const QRect rowRect = view.itemRect(0);
    const LapColumnRects parts = LapListView::columnRects(rowRect.size(), 1.0, view.columns());
    const QRect button = LapListView::deleteButtonRect(rowRect);
    QVERIFY(parts.note.right() + rowRect.left() < button.left());
    const QRect between(parts.note.right() + 1, rowRect.top() + 3, button.left() - parts.note.right() - 1, rowRect.height() - 6);
    QCOMPARE(strongestInk(image, between, 5).second, 1.0);
    const QString shown = QFontMetrics(QFont(u"Tahoma"_s, 10)).elidedText(
        model->notes.value(3).simplified(), Qt::ElideRight, parts.note.width());
    QVERIFY(shown.endsWith(QChar(0x2026)));
}

void TestLapViewColumns::rowsFollowANewTheme()
{
    // The rows' fill is composed once per look: a new palette of rows shows at the next paint,
    // on plain, selected and hot rows alike.
    const QList<DateTime> laps = fourLaps();
    ProbeLapListView view;
    const OrvantaTheme shaded;
    view.setTheme(&shaded);
    view.setLaps(&laps);
    view.resize(556, 252);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setItemIndex(0);
    view.moveTo(view.itemRect(1).center());
    const QPoint plainFill = view.itemRect(2).topLeft() + QPoint(5, 1);
    QCOMPARE(view.viewport()->grab().toImage().pixelColor(plainFill), shaded.normal.gradientTop);
    OrvantaTheme flat = makeOrvantaTheme(true, QColor(0xFF, 0xF0, 0xE0));
    flat.selected.gradientTop = flat.selected.gradientBottom = QColor(0xD0, 0xE8, 0xD0);
    flat.hot.gradientTop = flat.hot.gradientBottom = QColor(0xE8, 0xE8, 0xFF);
    view.setTheme(&flat);
    const QImage image = view.viewport()->grab().toImage();
    QCOMPARE(image.pixelColor(plainFill), flat.normal.gradientTop);
    QCOMPARE(image.pixelColor(view.itemRect(0).topLeft() + QPoint(5, 1)), flat.selected.gradientTop);
    QCOMPARE(image.pixelColor(view.itemRect(1).topLeft() + QPoint(5, 1)), flat.hot.gradientTop);
}

void TestLapViewColumns::lineTextAsTheTextInARect_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("label") << u"Lap 12"_s << 10 << true << QRect(14, 3, 536, 30) << 1.0;
    QTest::newRow("time") << u"00:01:16.57"_s << 14 << true << QRect(90, 3, 460, 30) << 1.0;
    QTest::newRow("difference") << u"-1:02.15"_s << 10 << true << QRect(386, 3, 72, 30) << 1.0;
    QTest::newRow("note") << u"Wind & rain \u05E8\u05D5\u05D7"_s << 10 << false << QRect(462, 3, 90, 30) << 1.0;
    QTest::newRow("clipped") << u"WWWWWWWWWWWWWWWW"_s << 14 << true << QRect(20, 3, 60, 30) << 1.0;
    QTest::newRow("odd height") << u"00:00:04.10"_s << 14 << true << QRect(135, 3, 400, 47) << 1.0;
    QTest::newRow("two pixels a point") << u"00:00:04.10"_s << 14 << true << QRect(90, 3, 460, 30) << 2.0;
    QTest::newRow("one and a half") << u"Runde 3"_s << 10 << true << QRect(14, 3, 536, 48) << 1.5;
    // Every pair of the digits and signs of the times and differences (a kerned pair would move
    // a glyph), in both fonts of the rows.
    const QString signs = u"0123456789:.+-"_s;
    for (const QChar first : signs) {
        QString pairs;
        for (const QChar second : signs)
            pairs += QString(first) + second;
        for (const int points : {10, 14})
            QTest::addRow("pairs of %s at %d points", qPrintable(QString(first)), points)
                << pairs << points << true << QRect(4, 3, 550, 30) << 1.0;
    }
    for (const int points : {10, 14}) {
        QTest::addRow("digits at %d points", points) << u"01:23:45.67 89+0-9"_s << points << true << QRect(10, 3, 540, 30) << 1.0;
        QTest::addRow("digits at %d points, 1.5", points) << u"+9:87:65.43-21"_s << points << true << QRect(10, 3, 540, 40) << 1.5;
        QTest::addRow("digits at %d points, 2", points) << u"-0.01 23:59:59.99"_s << points << true << QRect(10, 3, 540, 30) << 2.0;
    }
}

void TestLapViewColumns::lineTextAsTheTextInARect()
{
    // The rows draw their texts without a line layout; the pixels are those of drawTextInRect.
    QFETCH(QString, text);
    QFETCH(int, points);
    QFETCH(bool, bold);
    QFETCH(QRect, rect);
    QFETCH(qreal, ratio);
    const QFont font(u"Tahoma"_s, points, bold ? QFont::Bold : QFont::Normal);
    auto draw = [&](bool inRect) {
        QImage image(QSize(560, 56) * ratio, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        if (inRect)
            drawTextInRect(painter, rect, text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine);
        else
            LapRowTextPainter().draw(painter, rect, text);
        painter.end();
        return image;
    };
    const QImage expected = draw(true);
    QVERIFY(strongestInk(expected, expected.rect(), 0).second > 5);
    QCOMPARE(draw(false), expected);
}

void TestLapViewColumns::optionsAreTheWindowsAndKept()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    QVERIFY(QTest::qWaitForWindowExposed(f));
    part<QAction>(f, "actNewStopwatch")->trigger();
    // The lap menu: the commands on the lap, a line, then the options, all checked at first.
    auto *menu = part<QMenu>(f, "pmMain");
    const QList<QAction *> items = menu->actions();
    QCOMPARE(items.size(), 6);
    QCOMPARE(items.at(0)->objectName(), u"actEditNote"_s);
    QCOMPARE(items.at(1)->objectName(), u"actDelete"_s);
    QVERIFY(items.at(2)->isSeparator());
    QStringList names;
    for (QAction *item : items.mid(3)) {
        names << item->objectName();
        QVERIFY(item->isCheckable());
        QVERIFY(item->isChecked());
    }
    QCOMPARE(names, (QStringList{u"pmiLapListHeader"_s, u"pmiLapDifference"_s, u"pmiLapMarks"_s}));
    auto lists = [&f] { return f->findChildren<LapListView *>(u"lbAlarmView"_s); };
    QCOMPARE(lists().size(), 2);
    const QByteArray before = fx.fileBytes();
    QVERIFY(!before.contains("LapListHeader") && !before.contains("LapDifference") && !before.contains("LapMarks"));

    // Every list of the window follows; the choice is written at once, beside the other keys.
    items.at(4)->trigger();
    items.at(3)->trigger();
    for (LapListView *list : lists()) {
        QCOMPARE(list->columns(), (LapListColumns{false, false, true}));
        QVERIFY(!list->parentWidget()->findChild<LapListHeader *>()->isVisible());
    }
    QByteArray after = fx.fileBytes();
    QVERIFY(after.contains("LapDifference=0"));
    QVERIFY(after.contains("LapListHeader=0"));
    QVERIFY(!after.contains("LapMarks"));
    for (const QByteArray &line : before.split('\n'))
        QVERIFY2(after.contains(line), line.constData());
    // A stopwatch added later takes them too.
    part<QAction>(f, "actNewStopwatch")->trigger();
    QCOMPARE(lists().size(), 3);
    for (LapListView *list : lists())
        QCOMPARE(list->columns(), (LapListColumns{false, false, true}));

    // The next start reads them.
    fx.stop();
    f = fx.start();
    QVERIFY(QTest::qWaitForWindowExposed(f));
    QVERIFY(!part<QAction>(f, "pmiLapDifference")->isChecked());
    QVERIFY(!part<QAction>(f, "pmiLapListHeader")->isChecked());
    QVERIFY(part<QAction>(f, "pmiLapMarks")->isChecked());
    QCOMPARE(lists().size(), 3);
    for (LapListView *list : lists())
        QCOMPARE(list->columns(), (LapListColumns{false, false, true}));
    part<QAction>(f, "pmiLapDifference")->trigger();
    QVERIFY(fx.fileBytes().contains("LapDifference=1"));
    QVERIFY(part<LapListView>(f, "lbAlarmView")->columns().difference);
}

void TestLapViewColumns::storedOptionsAreRead_data()
{
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<bool>("header");
    QTest::addColumn<bool>("difference");
    QTest::addColumn<bool>("marks");
    QTest::newRow("none stored") << QByteArray() << true << true << true;
    QTest::newRow("all hidden") << QByteArray("LapListHeader=0\r\nLapDifference=0\r\nLapMarks=0\r\n") << false << false
                                << false;
    QTest::newRow("shown") << QByteArray("LapDifference=1\r\n") << true << true << true;
    // A value that is no number keeps the default; any other number is shown, as every flag of
    // the file reads.
    QTest::newRow("not a number") << QByteArray("LapMarks=maybe\r\nLapListHeader=\r\n") << true << true << true;
    QTest::newRow("other number") << QByteArray("LapDifference=2\r\nLapMarks=0\r\n") << true << true << false;
}

void TestLapViewColumns::storedOptionsAreRead()
{
    QFETCH(QByteArray, keys);
    QFETCH(bool, header);
    QFETCH(bool, difference);
    QFETCH(bool, marks);
    MainWindowFixture fx;
    fx.writeFile("\xEF\xBB\xBF[Main]\r\n" + keys);
    const QByteArray before = fx.fileBytes();
    MainWindow *f = fx.start();
    QVERIFY(QTest::qWaitForWindowExposed(f));
    const LapListColumns expected{header, difference, marks};
    QCOMPARE(part<LapListView>(f, "lbAlarmView")->columns(), expected);
    QCOMPARE(part<LapListHeader>(f, "hdrLaps")->isVisible(), header);
    QCOMPARE(part<QAction>(f, "pmiLapListHeader")->isChecked(), header);
    QCOMPARE(part<QAction>(f, "pmiLapDifference")->isChecked(), difference);
    QCOMPARE(part<QAction>(f, "pmiLapMarks")->isChecked(), marks);
    // Reading writes nothing of them.
    fx.stop();
    for (const QByteArray &line : before.split('\n')) {
        if (line.startsWith("Lap"))
            QVERIFY2(fx.fileBytes().contains(line), line.constData());
    }
}

void TestLapViewColumns::screenshots_data()
{
    QTest::addColumn<QString>("palette");
    QTest::addColumn<bool>("difference");
    QTest::newRow("light") << u"light"_s << true;
    QTest::newRow("dark") << u"dark"_s << true;
    QTest::newRow("high contrast black") << u"high contrast black"_s << true;
    QTest::newRow("light without the difference") << u"light"_s << false;
}

void TestLapViewColumns::screenshots()
{
    QFETCH(QString, palette);
    QFETCH(bool, difference);
    QApplication::setPalette(paletteNamed(palette));
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    QVERIFY(QTest::qWaitForWindowExposed(f));
    f->resize(700, f->height());
    auto *list = part<LapListView>(f, "lbAlarmView");
    auto *model = new NotedLapModel(f->session(), list);
    model->notes = {{1, u"Shoe lace re-tied"_s},
                    {3, u"Headwind on the back straight, \"gusts\"\nand rain"_s},
                    {4, u"\u0631\u064A\u062D \u0642\u0648\u064A\u0629"_s}};
    list->setModel(model);
    if (!difference)
        part<QAction>(f, "pmiLapDifference")->trigger();
    StopwatchSession *session = f->session();
    session->start();
    for (const double seconds : {12.34, 13.1, 11.87, 14.02, 12.34, 12.9}) {
        fx.clock.advanceMSecs(qint64(seconds * 1000));
        session->lap();
    }
    // The display shows the time at the last lap before the stopwatch stops.
    QTRY_COMPARE(timeTextOf(f), u"00:01:16.57"_s);
    session->stop();
    QTRY_COMPARE(list->count(), 6);
    list->setItemIndex(2);
    QCoreApplication::processEvents();
    QTest::qWait(50);

    const QImage shot = f->grab().toImage();
    const qreal ratio = shot.devicePixelRatio();
    const QString name = palette.replace(u' ', u'-') + (difference ? u""_s : u"-no-difference"_s)
        + (ratio > 1 ? u"@%1x"_s.arg(ratio) : u""_s);
    QVERIFY(QDir().mkpath(QStringLiteral(LAPSMITH_LAPCOLS_SHOTS)));
    const QString file = QStringLiteral(LAPSMITH_LAPCOLS_SHOTS "/laplist-") + name + u".png"_s;
    QVERIFY(shot.save(file));
    qInfo("lap list: %s", qPrintable(file));

    // Each title of the header starts at its column's left edge: its first ink lies within a
    // few pixels right of the edge, none left of it.
    auto *header = part<LapListHeader>(f, "hdrLaps");
    QVERIFY(header->isVisible());
    const QPoint origin = header->mapTo(f, QPoint(0, 0)) * ratio;
    const QImage band = shot.copy(QRect(origin, header->size() * ratio));
    const LapColumnRects columns = LapListView::columnRects(list->itemRect(0).size(), list->scale(), list->columns());
    QList<int> lefts{columns.label.left(), columns.lapTime.left(), columns.total.left()};
    if (difference)
        lefts << columns.difference.left();
    lefts << columns.note.left();
    const QList<LapListHeader::Title> titles = header->titles();
    QCOMPARE(titles.size(), lefts.size());
    const QColor face = band.pixelColor(1, 1);
    for (qsizetype i = 0; i < titles.size(); ++i) {
        QCOMPARE(titles.at(i).rect.left(), lefts.at(i));
        int firstInk = -1;
        for (int x = std::max(0, int(lefts.at(i) * ratio) - 3); x < band.width() && firstInk < 0; ++x) {
            for (int y = 0; y < band.height() - int(ratio); ++y) {
                if (contrastRatio(band.pixelColor(x, y), face) >= 2.0) {
                    firstInk = x;
                    break;
                }
            }
        }
        QVERIFY2(firstInk >= int(lefts.at(i) * ratio) && firstInk <= int((lefts.at(i) + 4) * ratio),
                 qPrintable(u"title %1 starts at %2, its column at %3"_s.arg(titles.at(i).text).arg(firstInk).arg(lefts.at(i))));
        const double ink = inkContrast(band, QRect(titles.at(i).rect.topLeft() * ratio, titles.at(i).rect.size() * ratio), face);
        QVERIFY2(ink >= MinimumTextContrast, qPrintable(u"title %1: contrast %2"_s.arg(titles.at(i).text).arg(ink)));
    }
}

QTEST_MAIN(TestLapViewColumns)
#include "tst_lapview_columns.moc"

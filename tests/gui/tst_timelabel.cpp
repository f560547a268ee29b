#include "stopwatch/TimeText.h"
#include "ui/widgets/DisplayFrame.h"
#include "ui/widgets/TimeLabel.h"

#include <QBackingStore>
#include <QImage>
#include <QPalette>
#include <QPaintEvent>
#include <QPainter>
#include <QTest>

using namespace Qt::StringLiterals;

class TestTimeLabel : public QObject
{
    Q_OBJECT

private slots:
    void repaintsOnlyWhatChanged_data();
    void repaintsOnlyWhatChanged();
    void drawsTheText();
    void paintedAtOnceAsByItsPaintEvent_data();
    void paintedAtOnceAsByItsPaintEvent();
    void frameDrawsEveryWindowsChangesAtItsEnd();
    void digitsUnderAnotherWidgetLeftToTheWindow();
};

namespace {

QImage render(TimeLabel &label)
{
    return label.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A label that keeps what its paint events covered.
class ProbeTimeLabel : public TimeLabel
{
public:
    QRegion painted;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        painted += event->region();
        TimeLabel::paintEvent(event);
    }
};

// A label that counts its paint events.
class CountingTimeLabel : public TimeLabel
{
public:
    using TimeLabel::TimeLabel;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ++paints;
        TimeLabel::paintEvent(event);
    }
};

// What the window's backing store holds (offscreen: a plain image), as the screen would show it.
QImage backingStoreImage(QWidget &window)
{
    // A deep copy: scaled, the backing store's image is a view of the pixels of another one.
    const auto *image = static_cast<const QImage *>(window.backingStore()->paintDevice());
    return image->copy().convertToFormat(QImage::Format_RGB32);
}

} // namespace

void TestTimeLabel::repaintsOnlyWhatChanged_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("hundredths, small digits") << 12 << QStringList{u"00:00:00.00"_s, u"00:00:00.01"_s, u"00:00:00.02"_s};
    QTest::newRow("a minute rolls over, large digits")
        << 72 << QStringList{u"00:00:59.99"_s, u"00:01:00.00"_s, u"00:01:00.01"_s};
    QTest::newRow("every digit changes") << 40 << QStringList{u"00:00:00.00"_s, u"19:58:47.36"_s, u"23:59:59.99"_s};
}

void TestTimeLabel::repaintsOnlyWhatChanged()
{
    QFETCH(int, points);
    QFETCH(QStringList, texts);
    ProbeTimeLabel label;
    QFont font(u"Tahoma"_s, points);
    font.setBold(true);
    label.setFont(font);
    label.resize(QFontMetrics(font).horizontalAdvance(texts.first()) + 60, QFontMetrics(font).height() + 20);
    label.setText(texts.first());
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QCoreApplication::processEvents();
    // What the screen holds: the last picture, with only what the paint events covered drawn anew.
    QImage screen = render(label);
    QRect lastPainted;
    for (qsizetype i = 1; i < texts.size(); ++i) {
        label.painted = QRegion();
        label.setText(texts.at(i));
        QTRY_VERIFY(!label.painted.isEmpty());
        const QRegion painted = label.painted;
        lastPainted = painted.boundingRect();
        QCOMPARE(lastPainted, label.lastUpdateRect());
        const QImage full = render(label);
        QPainter painter(&screen);
        for (const QRect &rect : painted)
            painter.drawImage(rect.topLeft(), full.copy(rect));
        painter.end();
        QCOMPARE(screen, full);
    }
    if (texts.at(1).left(10) == texts.at(0).left(10)) {
        // One digit changed: far less than the whole width was repainted.
        QVERIFY(lastPainted.width() * 4 < label.width());
    }
}

void TestTimeLabel::drawsTheText()
{
    TimeLabel label;
    label.resize(200, 40);
    label.setText(u"00:00:00.00"_s);
    const QImage empty = [&] {
        TimeLabel blank;
        blank.resize(200, 40);
        return render(blank);
    }();
    QVERIFY(render(label) != empty);
}

void TestTimeLabel::paintedAtOnceAsByItsPaintEvent_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<QString>("look");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QStringList>("texts");
    const QStringList tick{u"00:00:00.00"_s, u"00:00:00.01"_s, u"00:00:00.09"_s, u"00:00:00.10"_s};
    const QStringList rollOver{u"00:00:59.99"_s, u"00:01:00.00"_s, u"09:59:59.99"_s, u"10:00:00.00"_s};
    QTest::newRow("small digits, light") << 12 << u"light"_s << QSize(300, 120) << tick;
    QTest::newRow("fitted at a 10 ms pause, light") << 30 << u"light"_s << QSize(420, 200) << tick;
    QTest::newRow("large digits, dark") << 72 << u"dark"_s << QSize(800, 260) << rollOver;
    QTest::newRow("tinted panel, grey lap text") << 36 << u"tinted"_s << QSize(500, 200) << rollOver;
    QTest::newRow("digits wider than the label") << 40 << u"light"_s << QSize(200, 160) << rollOver;
    QTest::newRow("longer text") << 24 << u"dark"_s << QSize(400, 160)
                                 << QStringList{u"00:00:59.99"_s, u"100:00:00.00"_s, u"100:00:00.01"_s};
}

// The digits painted straight into the window's backing store by a refresh are, pixel for pixel,
// those Qt's own repaint of the labels paints through their paint events: a time panel of
// two labels (the lap time in the placeholder colour above the total) over a panel of its own
// colour.
void TestTimeLabel::paintedAtOnceAsByItsPaintEvent()
{
    QFETCH(int, points);
    QFETCH(QString, look);
    QFETCH(QSize, size);
    QFETCH(QStringList, texts);
    QWidget window;
    QPalette palette = window.palette();
    if (look == u"dark"_s) {
        palette.setColor(QPalette::Window, QColor(0x20, 0x22, 0x28));
        palette.setColor(QPalette::WindowText, QColor(0xE8, 0xE8, 0xE8));
        palette.setColor(QPalette::PlaceholderText, QColor(0x80, 0x80, 0x80));
    } else if (look == u"tinted"_s) {
        palette.setColor(QPalette::Window, QColor(0xDD, 0xE8, 0xF6));
        palette.setColor(QPalette::WindowText, QColor(0x10, 0x30, 0x60));
    }
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.resize(size);
    auto *lap = new CountingTimeLabel(&window);
    QFont small(u"Tahoma"_s, 12);
    small.setBold(true);
    lap->setFont(small);
    lap->setForegroundRole(QPalette::PlaceholderText);
    lap->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    lap->setGeometry(16, 16, size.width() - 32, 19);
    auto *total = new CountingTimeLabel(&window);
    QFont large(u"Tahoma"_s, points);
    large.setBold(true);
    total->setFont(large);
    total->setAlignment(Qt::AlignCenter);
    total->setGeometry(16, 48, size.width() - 32, size.height() - 60);
    lap->setText(texts.first());
    total->setText(texts.first());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    for (qsizetype i = 1; i < texts.size(); ++i) {
        const QImage before = backingStoreImage(window);
        const int paints = lap->paints + total->paints;
        TimeLabel::showTexts({{total, texts.at(i)}, {lap, texts.at(i)}}, true);
        const QImage atOnce = backingStoreImage(window);
        // Painted there and then, without a paint event.
        QCOMPARE(lap->paints + total->paints, paints);
        QVERIFY(atOnce != before);
        // Qt's repaint of both labels whole: the window's own repaint leaves opaque children out.
        lap->repaint();
        total->repaint();
        QCOMPARE(lap->paints + total->paints, paints + 2);
        QCOMPARE(atOnce, backingStoreImage(window));
    }
}

// A refresh round's changes wait for the round's end, then every window holds its labels' new
// digits, painted without paint events, as the labels' own repaint paints them; a label deleted
// meanwhile is left out.
void TestTimeLabel::frameDrawsEveryWindowsChangesAtItsEnd()
{
    QWidget main;
    QWidget floating;
    QList<CountingTimeLabel *> labels;
    for (QWidget *window : {&main, &floating}) {
        window->setAutoFillBackground(true);
        window->resize(360, 140);
        for (int row = 0; row < 2; ++row) {
            auto *label = new CountingTimeLabel(window);
            label->setGeometry(10, 10 + row * 60, 340, 50);
            label->setText(u"00:00:00.00"_s);
            labels.append(label);
        }
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    auto *gone = new CountingTimeLabel(&main);
    gone->setGeometry(10, 130, 340, 10);
    QCoreApplication::processEvents();
    for (CountingTimeLabel *label : labels)
        label->paints = 0;
    const QImage mainBefore = backingStoreImage(main);
    const QImage floatingBefore = backingStoreImage(floating);
    DisplayFrame frame;
    for (CountingTimeLabel *label : labels)
        frame.change(label, u"00:00:01.23"_s);
    frame.change(gone, u"00:00:01.23"_s);
    delete gone;
    frame.change(labels.first(), u"00:00:01.24"_s); // a second change of one label in the round
    QCOMPARE(backingStoreImage(main), mainBefore);
    QCOMPARE(backingStoreImage(floating), floatingBefore);
    frame.paint();
    QVERIFY(frame.isEmpty());
    const QImage mainAtOnce = backingStoreImage(main);
    const QImage floatingAtOnce = backingStoreImage(floating);
    for (CountingTimeLabel *label : labels) {
        QCOMPARE(label->paints, 0);
        label->repaint();
    }
    QCOMPARE(mainAtOnce, backingStoreImage(main));
    QCOMPARE(floatingAtOnce, backingStoreImage(floating));
    QVERIFY(mainAtOnce != mainBefore);
    QVERIFY(floatingAtOnce != floatingBefore);
}

// Where another widget of the window lies over the changing digits, the window's own repaint
// paints them, at once: the widget above stays on top.
void TestTimeLabel::digitsUnderAnotherWidgetLeftToTheWindow()
{
    QWidget window;
    window.setAutoFillBackground(true);
    window.resize(400, 120);
    auto *label = new CountingTimeLabel(&window);
    QFont font(u"Tahoma"_s, 30);
    font.setBold(true);
    label->setFont(font);
    label->setGeometry(10, 10, 380, 100);
    label->setText(u"00:00:00.00"_s);
    auto *above = new QWidget(&window);
    QPalette red = above->palette();
    red.setColor(QPalette::Window, Qt::red);
    above->setPalette(red);
    above->setAutoFillBackground(true);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Over the last digit, which is the one that changes.
    const QRect lastCell = [&] {
        const QRect before = label->changeText(u"00:00:00.01"_s);
        return before.translated(label->pos());
    }();
    above->setGeometry(lastCell.adjusted(2, 2, -2, -2));
    above->raise();
    QCoreApplication::processEvents();
    label->paints = 0;
    TimeLabel::showTexts({{label, u"00:00:00.02"_s}}, true);
    QCOMPARE(label->paints, 1);
    const QImage shown = backingStoreImage(window);
    const QRect abovePixels(above->geometry().topLeft() * shown.devicePixelRatio(),
                            above->size() * shown.devicePixelRatio());
    QCOMPARE(shown.copy(abovePixels).pixelColor(0, 0), QColor(Qt::red));
    label->repaint();
    above->repaint();
    QCOMPARE(shown, backingStoreImage(window));
}

QTEST_MAIN(TestTimeLabel)
#include "tst_timelabel.moc"

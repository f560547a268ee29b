#include "stopwatch/TimeText.h"
#include "ui/widgets/TimeLabel.h"

#include <QImage>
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

QTEST_MAIN(TestTimeLabel)
#include "tst_timelabel.moc"

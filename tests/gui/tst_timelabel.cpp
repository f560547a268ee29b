#include "stopwatch/TimeText.h"
#include "ui/main/TimeLabel.h"

#include <QImage>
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

QImage render(TTimeLabel &label)
{
    return label.grab().toImage().convertToFormat(QImage::Format_RGB32);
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
    TTimeLabel label;
    QFont font(u"Tahoma"_s, points);
    font.setBold(true);
    label.setFont(font);
    label.resize(QFontMetrics(font).horizontalAdvance(texts.first()) + 60, QFontMetrics(font).height() + 20);
    label.setText(texts.first());
    // What the screen holds: the last picture, with only the repainted area drawn anew.
    QImage screen = render(label);
    for (qsizetype i = 1; i < texts.size(); ++i) {
        label.setText(texts.at(i));
        const QRect dirty = label.lastUpdateRect();
        QPainter painter(&screen);
        painter.drawImage(dirty.topLeft(), render(label).copy(dirty));
        painter.end();
        QCOMPARE(screen, render(label));
    }
    if (texts.at(1).left(10) == texts.at(0).left(10)) {
        // One digit changed: far less than the whole width was repainted.
        QVERIFY(label.lastUpdateRect().width() * 4 < label.width());
    }
}

void TestTimeLabel::drawsTheText()
{
    TTimeLabel label;
    label.resize(200, 40);
    label.setText(u"00:00:00.00"_s);
    const QImage empty = [&] {
        TTimeLabel blank;
        blank.resize(200, 40);
        return render(blank);
    }();
    QVERIFY(render(label) != empty);
}

QTEST_MAIN(TestTimeLabel)
#include "tst_timelabel.moc"

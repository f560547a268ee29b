// The least a Qt widgets program does to show a running time: one label set to the elapsed time
// every 10 ms. The benchmarks compare the program's CPU use, wake-ups and start-up against it.

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QLabel>
#include <QTimer>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLabel label;
    label.setWindowTitle(u"Minimal clock"_s);
    label.setAlignment(Qt::AlignCenter);
    QFont font = label.font();
    font.setPointSize(30);
    label.setFont(font);
    label.resize(420, 400);
    QElapsedTimer clock;
    clock.start();
    auto update = [&label, &clock] {
        const qint64 cs = clock.elapsed() / 10;
        label.setText(u"%1:%2:%3.%4"_s.arg(cs / 360000, 2, 10, QChar(u'0'))
                          .arg(cs / 6000 % 60, 2, 10, QChar(u'0'))
                          .arg(cs / 100 % 60, 2, 10, QChar(u'0'))
                          .arg(cs % 100, 2, 10, QChar(u'0')));
    };
    update();
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &label, update);
    timer.start(10);
    label.show();
    return app.exec();
}

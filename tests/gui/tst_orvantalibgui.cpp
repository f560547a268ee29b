/*
 * Checks the GUI helper functions against a real screen and clipboard: moving a window back into
 * the work area, counting nested busy cursors, and copying text. The work-area cases are table
 * rows giving position and size relative to the primary screen, and the window's frame is compared
 * before and after the call. The cursor and clipboard tests act on state shared by the whole
 * application, so the cursor test ends with its count back at zero.
 */
#include "common/OrvantaLibGui.h"

#include <QApplication>
#include <QClipboard>
#include <QScreen>
#include <QTest>
#include <QWidget>

using namespace Qt::StringLiterals;

class TestOrvantaLibGui : public QObject
{
    Q_OBJECT

private slots:
    void keepInWorkAreaCases_data();
    void keepInWorkAreaCases();
    void maximisedWindowIsLeftAlone();
    void busyCursorNests();
    void clipboard();
};

void TestOrvantaLibGui::keepInWorkAreaCases_data()
{
    // Offsets from the work area's top-left corner; sizes relative to the work area.
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<QSize>("extra"); // added to the work area's size; negative makes it smaller
    QTest::addColumn<QString>("expected"); // which edges end aligned: l, t, r, b or "same"
    QTest::newRow("inside") << QPoint(10, 10) << QSize(-300, -300) << u"same"_s;
    // With offset 400 and a width 300 below the area's, the right edge lies 100 pixels outside, so
    // the window has to move left by 100.
    QTest::newRow("partly off the right edge") << QPoint(400, 10) << QSize(-300, -300) << u"r"_s;
    QTest::newRow("partly off the bottom") << QPoint(10, 450) << QSize(-300, -300) << u"b"_s;
    QTest::newRow("above and left") << QPoint(-50, -40) << QSize(-300, -300) << u"lt"_s;
    // The window is 80 pixels wider than the area, so its two side edges cannot both fit; the left
    // one wins.
    QTest::newRow("wider than the work area") << QPoint(30, 10) << QSize(80, -300) << u"l"_s;
}

void TestOrvantaLibGui::keepInWorkAreaCases()
{
    QFETCH(QPoint, offset);
    QFETCH(QSize, extra);
    QFETCH(QString, expected);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    // Without a frame, frameGeometry() matches the geometry set below, so the table's offsets and
    // sizes hold exactly.
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.setGeometry(QRect(area.topLeft() + offset, area.size() + extra));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect before = window.frameGeometry();
    keepInWorkArea(&window);
    const QRect after = window.frameGeometry();
    QCOMPARE(after.size(), before.size());
    if (expected == u"same"_s) {
        QCOMPARE(after, before);
        return;
    }
    if (expected.contains(u'r'))
        QCOMPARE(after.x() + after.width(), area.x() + area.width());
    if (expected.contains(u'b'))
        QCOMPARE(after.y() + after.height(), area.y() + area.height());
    if (expected.contains(u'l'))
        QCOMPARE(after.x(), area.x());
    if (expected.contains(u't'))
        QCOMPARE(after.y(), area.y());
}

void TestOrvantaLibGui::maximisedWindowIsLeftAlone()
{
    QWidget window;
    window.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect before = window.frameGeometry();
    keepInWorkArea(&window);
    QCOMPARE(window.frameGeometry(), before);
}

void TestOrvantaLibGui::busyCursorNests()
{
    QCOMPARE(busyCursorCount(), 0);
    beginBusyCursor();
    beginBusyCursor();
    QVERIFY(QApplication::overrideCursor());
    endBusyCursor();
    // One begin is still open after the first end, so the cursor has to stay.
    QVERIFY(QApplication::overrideCursor());
    endBusyCursor();
    QCOMPARE(busyCursorCount(), 0);
    QVERIFY(!QApplication::overrideCursor());
    endBusyCursor(); // never below zero
    QCOMPARE(busyCursorCount(), 0);
}

void TestOrvantaLibGui::clipboard()
{
    QVERIFY(copyTextToClipboard(u"Lap 1\t00:00:05.22\t00:00:05.22\r\n"_s));
    QCOMPARE(QGuiApplication::clipboard()->text(), u"Lap 1\t00:00:05.22\t00:00:05.22\r\n"_s);
}

QTEST_MAIN(TestOrvantaLibGui)
#include "tst_orvantalibgui.moc"

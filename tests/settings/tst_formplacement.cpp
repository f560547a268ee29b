#include "settings/AppIniClass.h"
#include "settings/FormPlacement.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <limits>

using namespace Qt::StringLiterals;

// Window placement read from Data.ini values of every size a file can hold: whatever is stored,
// no arithmetic overflows (the address/undefined-behaviour build aborts on a signed overflow), the
// window gets a usable size, and it stands inside its work area once shown.
class TestFormPlacement : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void storedValuesOfAnySize_data();
    void storedValuesOfAnySize();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AppIni> m_ini;
};

void TestFormPlacement::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_ini = std::make_unique<AppIni>();
}

void TestFormPlacement::cleanup()
{
    m_ini.reset();
    m_dir.reset();
}

void TestFormPlacement::storedValuesOfAnySize_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<bool>("centerFirst");
    // Left, Top, Width, Height as stored; an empty text leaves the value out.
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QRect>("expected"); // before showing; an empty one: only the bounds are checked

    const QString max = QString::number(std::numeric_limits<int>::max());
    const QString min = QString::number(std::numeric_limits<int>::min());
    for (const QString &className : {u"TFloatingForm"_s, u"TMainForm"_s}) {
        const bool centre = className == u"TMainForm"_s; // the main window starts centred
        auto row = [&](const char *name) { return &QTest::newRow(qPrintable(className + u": "_s + QLatin1StringView(name))); };
        *row("INT_MAX position and size") << className << centre << QStringList{max, max, max, max} << QRect();
        *row("INT_MAX left and width") << className << centre << QStringList{max, u"10"_s, max, u"100"_s} << QRect();
        *row("INT_MAX top and height") << className << centre << QStringList{u"10"_s, max, u"100"_s, max} << QRect();
        *row("INT_MIN position and size") << className << centre << QStringList{min, min, min, min} << QRect();
        *row("INT_MIN position, INT_MAX size") << className << centre << QStringList{min, min, max, max} << QRect();
        *row("INT_MAX position, INT_MIN size") << className << centre << QStringList{max, max, min, min} << QRect();
        *row("INT_MAX position, no size") << className << centre << QStringList{max, max, {}, {}} << QRect();
        *row("zero size") << className << centre << QStringList{u"10"_s, u"10"_s, u"0"_s, u"0"_s} << QRect(10, 10, 1, 1);
        // Ordinary values, a monitor to the left included, are taken as they are.
        *row("a monitor to the left") << className << centre << QStringList{u"-1500"_s, u"40"_s, u"300"_s, u"200"_s}
                                      << QRect(-1500, 40, 300, 200);
    }
}

void TestFormPlacement::storedValuesOfAnySize()
{
    QFETCH(QString, className);
    QFETCH(bool, centerFirst);
    QFETCH(QStringList, stored);
    QFETCH(QRect, expected);

    QByteArray text = "\xEF\xBB\xBF[Main]\r\n";
    const QStringList keys{u"Left"_s, u"Top"_s, u"Width"_s, u"Height"_s};
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (!stored.at(i).isEmpty())
            text += (className + keys.at(i) + u'=' + stored.at(i) + u"\r\n"_s).toUtf8();
    }
    text += (className + u"State=0\r\n"_s).toUtf8();
    const QString path = m_dir->filePath(u"Data.ini"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    QVERIFY(m_ini->setIniFileName(path));

    QWidget window;
    window.resize(400, 300);
    restoreFormPlacement(*m_ini, &window, className, centerFirst);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect placed = window.frameGeometry();
    QVERIFY2(placed.width() >= 1 && placed.width() <= area.width(), qPrintable(u"width %1"_s.arg(placed.width())));
    QVERIFY2(placed.height() >= 1 && placed.height() <= area.height(), qPrintable(u"height %1"_s.arg(placed.height())));
    QVERIFY(qAbs(qint64(placed.left())) <= QWIDGETSIZE_MAX && qAbs(qint64(placed.top())) <= QWIDGETSIZE_MAX);
    if (!expected.isEmpty())
        QCOMPARE(placed, expected);

    // Shown, it is pulled into its work area, and what it stores then lies inside it too.
    keepInWorkAreaOnceFramed(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY2(area.contains(window.frameGeometry()),
                 qPrintable(u"%1,%2 %3x%4"_s.arg(window.frameGeometry().x()).arg(window.frameGeometry().y())
                                .arg(window.frameGeometry().width()).arg(window.frameGeometry().height())));
    QVERIFY(saveFormPlacement(*m_ini, &window, className));
    const QRect saved(m_ini->readInteger(className + u"Left"_s, -1), m_ini->readInteger(className + u"Top"_s, -1),
                      m_ini->readInteger(className + u"Width"_s, -1), m_ini->readInteger(className + u"Height"_s, -1));
    QVERIFY2(area.contains(saved), qPrintable(u"%1,%2 %3x%4"_s.arg(saved.x()).arg(saved.y()).arg(saved.width()).arg(saved.height())));
}

QTEST_MAIN(TestFormPlacement)
#include "tst_formplacement.moc"

// The window's option saves go to the store's writer: the user-interface thread puts the values
// in memory and goes on while the file is written on the writer's thread, and a window that
// closes leaves the file with the last option in it.

#include "MainWindowFixture.h"
#include "common/AtomicFile.h"

#include <QAction>
#include <QMenu>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A disk whose writes wait at their start until released (or for at most five seconds), noting
// the thread each ran on; once released, each write takes the time given to slowEach.
struct SlowDisk
{
    struct State
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool held = true;
        std::chrono::milliseconds slowEach{0};
        QList<std::thread::id> threads;
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    void install(AppIni &store)
    {
        store.setFileWriter([state = state](const QString &fileName, const QByteArray &bytes, QString *error) {
            {
                std::unique_lock lock(state->mutex);
                state->threads.append(std::this_thread::get_id());
                state->changed.notify_all();
                state->changed.wait_for(lock, 5s, [&] { return !state->held; });
                if (state->slowEach.count() > 0)
                    state->changed.wait_for(lock, state->slowEach, [] { return false; });
            }
            return writeFileAtomically(fileName, bytes, error);
        });
    }
    void release(std::chrono::milliseconds slowEach = 0ms)
    {
        const std::lock_guard lock(state->mutex);
        state->held = false;
        state->slowEach = slowEach;
        state->changed.notify_all();
    }
    QList<std::thread::id> waitForWrite()
    {
        std::unique_lock lock(state->mutex);
        state->changed.wait_for(lock, 10s, [&] { return !state->threads.isEmpty(); });
        return state->threads;
    }
};

QByteArray bytesOnDisk(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestWindowSaves : public QObject
{
    Q_OBJECT

private slots:
    void optionSavesRunOnTheWriter_data();
    void optionSavesRunOnTheWriter();
    void closingWritesThePendingOption();
};

void TestWindowSaves::optionSavesRunOnTheWriter_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("stay on top") << u"stay on top"_s << QByteArray("StayOnTop=1\r\n");
    QTest::newRow("resize") << u"resize"_s << QByteArray("LapsHeight=");
    QTest::newRow("language") << u"language"_s << QByteArray("Language=");
}

void TestWindowSaves::optionSavesRunOnTheWriter()
{
    QFETCH(QString, change);
    QFETCH(QByteArray, written);
    MainWindowFixture fx;
    fx.languages.start(QStringLiteral(LAPSMITH_LANGS_DIR), QLocale(u"en_GB"_s));
    MainWindow *f = fx.start();
    QVERIFY(QTest::qWaitForWindowExposed(f));
    fx.store->waitForWrites();
    QVERIFY(!fx.fileBytes().contains(written));
    SlowDisk disk;
    disk.install(*fx.store);
    if (change == u"stay on top"_s) {
        part<QAction>(f, "miStayOnTop")->trigger();
    } else if (change == u"resize"_s) {
        f->resize(f->width() + 40, f->height() + 30);
        QTest::qWait(20);
        part<QTimer>(f, "tmrLasySaveOptions")->start(0); // its pause ends
        QTRY_VERIFY(!part<QTimer>(f, "tmrLasySaveOptions")->isActive());
    } else {
        emit part<QMenu>(f, "miLanguage")->aboutToShow(); // the items come with the menu's opening
        QAction *other = nullptr;
        for (QAction *item : f->findChildren<QAction *>()) {
            if (item->objectName().startsWith(u"miLanguage"_s) && item->isCheckable() && !item->isChecked())
                other = item;
        }
        QVERIFY(other);
        other->trigger();
    }
    // Back here while the disk still holds the write: this thread did not wait for it.
    const QList<std::thread::id> threads = disk.waitForWrite();
    QCOMPARE(threads.size(), 1);
    QVERIFY(threads.first() != std::this_thread::get_id());
    QVERIFY(!bytesOnDisk(fx.dataIni).contains(written));
    disk.release();
    QTRY_VERIFY(bytesOnDisk(fx.dataIni).contains(written));
}

// The options changed before the window closes are in the file once it is gone, however slow the
// disk: the one written the moment it changed, and the size, which the close itself writes after
// the last state save.
void TestWindowSaves::closingWritesThePendingOption()
{
    MainWindowFixture fx;
    MainWindow *f = fx.start();
    QVERIFY(QTest::qWaitForWindowExposed(f));
    fx.store->waitForWrites();
    QVERIFY(!fx.fileBytes().contains("LapsHeight="));
    SlowDisk disk;
    disk.install(*fx.store);
    disk.release(250ms);
    part<QAction>(f, "miStayOnTop")->trigger();
    f->resize(f->width() + 40, f->height() + 30);
    fx.form.reset(); // the window closes, as at the end of the program
    const QByteArray bytes = bytesOnDisk(fx.dataIni);
    QVERIFY2(bytes.contains("StayOnTop=1\r\n"), bytes.constData());
    QVERIFY2(bytes.contains("LapsHeight="), bytes.constData());
}

QTEST_MAIN(TestWindowSaves)
#include "tst_windowsaves.moc"

// The lock that decides which copy of the program owns the stored stopwatch state: one holder at
// a time, across processes and within one; released when its holder ends, however it ends; never
// passed on to a child process; and a link, a folder or a pipe at its name is refused at once,
// never followed.

#include "app/InstanceLock.h"

#include "SpawnedProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(InstanceLock::Outcome)

class TestInstanceLock : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void lockFileName();
    void oneHolderAtATime();
    void keepsWhatIsThere();
    void anotherProcessHoldsIt();
    void notPassedToChildren();
    void refusedNames_data();
    void refusedNames();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

mode_t lstatMode(const QString &fileName)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(fileName).constData(), &info) == 0 ? info.st_mode : 0;
}

// Polls until output holds text, for up to 10 s.
bool waitForOutput(const SpawnedProcess &process, const QByteArray &text)
{
    QElapsedTimer clock;
    clock.start();
    while (!process.output().contains(text)) {
        if (clock.elapsed() > 10000)
            return false;
        QTest::qWait(20);
    }
    return true;
}

} // namespace

void TestInstanceLock::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestInstanceLock::cleanup()
{
    m_dir.reset();
}

void TestInstanceLock::lockFileName()
{
    QCOMPARE(InstanceLock::lockFileNameFor(u"/opt/lapsmith/Data.ini"_s), u"/opt/lapsmith/Data.ini.lock"_s);
    QCOMPARE(InstanceLock::lockFileNameFor(u"/home/u/.config/Lapsmith/Data.ini"_s),
        u"/home/u/.config/Lapsmith/Data.ini.lock"_s);
}

// Made on first use as a private regular file, held by one object at a time, free again at
// unlock() and at the holder's end.
void TestInstanceLock::oneHolderAtATime()
{
    const QString name = path(u"Data.ini.lock"_s);
    {
        InstanceLock first;
        QVERIFY(!first.isLocked());
        QCOMPARE(first.tryLock(name), InstanceLock::Outcome::Locked);
        QVERIFY(first.isLocked());
        QVERIFY(S_ISREG(lstatMode(name)));
        QCOMPARE(lstatMode(name) & 07777, mode_t(0600));

        InstanceLock second;
        QCOMPARE(second.tryLock(name), InstanceLock::Outcome::HeldByAnother);
        QVERIFY(!second.isLocked());
        QVERIFY(!second.errorString().isEmpty());
        // Asking again while holding it keeps it.
        QCOMPARE(first.tryLock(name), InstanceLock::Outcome::Locked);
        QCOMPARE(second.tryLock(name), InstanceLock::Outcome::HeldByAnother);

        first.unlock();
        QVERIFY(!first.isLocked());
        QCOMPARE(second.tryLock(name), InstanceLock::Outcome::Locked);
        QCOMPARE(first.tryLock(name), InstanceLock::Outcome::HeldByAnother);
    }
    InstanceLock third;
    QCOMPARE(third.tryLock(name), InstanceLock::Outcome::Locked);
    // The file stays: removing it would let two copies lock two different files.
    third.unlock();
    QVERIFY(QFileInfo::exists(name));
}

// A lock file that is already there is locked as it stands, never written.
void TestInstanceLock::keepsWhatIsThere()
{
    const QString name = path(u"Data.ini.lock"_s);
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("left by someone");
    file.close();
    QVERIFY(QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    InstanceLock lock;
    QCOMPARE(lock.tryLock(name), InstanceLock::Outcome::Locked);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("left by someone"));
    QCOMPARE(lstatMode(name) & 07777, mode_t(0640));
}

// Another process's lock keeps this one out; when that process is killed the kernel frees it.
void TestInstanceLock::anotherProcessHoldsIt()
{
    const QString name = path(u"Data.ini.lock"_s);
    // The shell opens the file, flock locks it, and the shell becomes sleep, holding it alone.
    const QString script = u"exec 9>>\"$1\" && flock -n 9 && echo locked && exec sleep 300"_s;
    SpawnedProcess holder(u"sh"_s, {u"-c"_s, script, u"sh"_s, name}, QProcessEnvironment::systemEnvironment(),
        path(u"holder.log"_s));
    QVERIFY(holder.started());
    QVERIFY2(waitForOutput(holder, "locked"), holder.output().constData());

    InstanceLock lock;
    QCOMPARE(lock.tryLock(name), InstanceLock::Outcome::HeldByAnother);
    holder.kill(SIGKILL);
    holder.waitForEnd();
    QCOMPARE(lock.tryLock(name), InstanceLock::Outcome::Locked);
}

// A program started by the holder (a browser for the report, say) does not keep the lock.
void TestInstanceLock::notPassedToChildren()
{
    const QString name = path(u"Data.ini.lock"_s);
    InstanceLock lock;
    QCOMPARE(lock.tryLock(name), InstanceLock::Outcome::Locked);
    SpawnedProcess child(u"sleep"_s, {u"300"_s}, QProcessEnvironment::systemEnvironment(), path(u"child.log"_s));
    QVERIFY(child.started());
    lock.unlock();
    InstanceLock next;
    QCOMPARE(next.tryLock(name), InstanceLock::Outcome::Locked);
}

void TestInstanceLock::refusedNames_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<InstanceLock::Outcome>("outcome");
    const auto unusable = InstanceLock::Outcome::Unusable;
    QTest::newRow("a link to a file of ours") << u"link"_s << u"symbolic link"_s << unusable;
    QTest::newRow("a link to nowhere") << u"dangling"_s << u"symbolic link"_s << unusable;
    QTest::newRow("a folder") << u"folder"_s << u"folder"_s << unusable;
    QTest::newRow("a pipe") << u"fifo"_s << u"not a regular file"_s << unusable;
    // Nothing can be locked there, by anyone of this user: told apart from a refusal.
    QTest::newRow("in a folder that is not there") << u"missing"_s << u"No such file"_s
                                                   << InstanceLock::Outcome::CannotCreate;
}

void TestInstanceLock::refusedNames()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QFETCH(InstanceLock::Outcome, outcome);
    QString name = path(u"Data.ini.lock"_s);
    const QString target = path(u"target"_s);
    const QByteArray native = QFile::encodeName(name);
    if (kind == u"link" || kind == u"dangling") {
        if (kind == u"link") {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("mine");
        }
        QVERIFY(QFile::link(target, name));
    } else if (kind == u"folder") {
        QVERIFY(QDir().mkdir(name));
    } else if (kind == u"fifo") {
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    } else {
        name = path(u"gone/Data.ini.lock"_s);
    }
    const mode_t before = lstatMode(name);

    QElapsedTimer clock;
    clock.start();
    InstanceLock lock;
    QCOMPARE(lock.tryLock(name), outcome);
    QVERIFY2(clock.elapsed() < 5000, "the lock waited");
    QVERIFY(!lock.isLocked());
    QVERIFY2(lock.errorString().contains(reason), qPrintable(lock.errorString()));
    QCOMPARE(lstatMode(name), before); // left as it was
    if (kind == u"link") {
        // The file the link points at was neither locked nor changed.
        InstanceLock direct;
        QCOMPARE(direct.tryLock(target), InstanceLock::Outcome::Locked);
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("mine"));
    } else if (kind == u"dangling") {
        QVERIFY(!QFileInfo::exists(target)); // nothing made where it points
    } else if (kind == u"missing") {
        QVERIFY(!QFileInfo::exists(path(u"gone"_s)));
    }
}

QTEST_GUILESS_MAIN(TestInstanceLock)
#include "tst_instancelock.moc"

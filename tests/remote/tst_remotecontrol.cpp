// What "--remote" and "--status" rest on: the words and options of the command line, the status
// frame's bytes, and the status a stopwatch gives and the line printed of it.

#include "app/CommandFrame.h"
#include "app/CommandLine.h"
#include "common/RemoteCommands.h"
#include "app/RemoteControl.h"
#include "stopwatch/Stopwatch.h"
#include "stopwatch/StopwatchSession.h"
#include "stopwatch/StopwatchSet.h"
#include "tests/ManualClock.h"
#include "stopwatch/TimeText.h"

#include <QTest>
#include <QtEndian>

using namespace Qt::StringLiterals;

// Checks the remote control in layers, from the words of a command line to bytes and on to the
// stopwatch they reach. Most tests are tables of rows fed to one function, with encoded frames
// read back by their decoder. The decoders take a buffer that may hold part of a frame, several
// frames or broken ones, so the tests look at what stays in the buffer as well as at what comes
// out. The last test joins word lookup, commands and status on a real set under a clock moved by
// hand.
class TestRemoteControl : public QObject
{
    Q_OBJECT

private slots:
    // The separator is set once for all tests, because the expected status lines are spelled with
    // colons.
    void initTestCase() { setTimeSeparator(u':'); }
    void options_data();
    void options();
    void words_data();
    void words();
    void statusFrame_data();
    void statusFrame();
    void statusRefused_data();
    void statusRefused();
    void statusIncomplete();
    void stopwatchStatusAndLine();
    void stopwatchOption_data();
    void stopwatchOption();
    void namedFrames_data();
    void namedFrames();
    void namedFramesArriveInPieces();
    void noSuchStopwatchFlag();
    void stopwatchForWord_data();
    void stopwatchForWord();
    void namedCommandsOfASet();
};

void TestRemoteControl::options_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("remote");
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("status");
    QTest::addColumn<bool>("start"); // the old switch, untouched

    QTest::newRow("none") << QStringList{} << false << QString() << false << false;
    QTest::newRow("remote lap") << QStringList{u"--remote"_s, u"lap"_s} << true << u"lap"_s << false << false;
    QTest::newRow("remote=stop") << QStringList{u"--remote=stop"_s} << true << u"stop"_s << false << false;
    // A missing word still counts as a remote request. The word stays empty, and an empty word
    // maps to message 0 in words_data().
    QTest::newRow("remote without a word") << QStringList{u"--remote"_s} << true << QString() << false << false;
    // The argument after "--remote" is taken as its value even with a leading dash, so start has
    // to stay false here.
    QTest::newRow("word is not taken as a switch") << QStringList{u"--remote"_s, u"-start"_s} << true << u"-start"_s
                                                   << false << false;
    QTest::newRow("status") << QStringList{u"--status"_s} << false << QString() << true << false;
    QTest::newRow("old switch beside") << QStringList{u"-start"_s, u"--remote"_s, u"reset"_s} << true << u"reset"_s
                                       << false << true;
    QTest::newRow("single dash is no long option") << QStringList{u"-remote"_s, u"lap"_s} << false << QString() << false
                                                   << false;
    QTest::newRow("letter case counts") << QStringList{u"--REMOTE"_s, u"lap"_s, u"--Status"_s} << false << QString()
                                        << false << false;
}

void TestRemoteControl::options()
{
    QFETCH(QStringList, arguments);
    const CommandLine line = parseCommandLine(arguments);
    QTEST(line.remote, "remote");
    QTEST(line.remoteWord, "word");
    QTEST(line.status, "status");
    QTEST(line.start, "start");
}

void TestRemoteControl::words_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("message");
    // The numbers are written out rather than taken from the kRemote constants, so a changed
    // constant fails here instead of silently changing what goes over the wire.
    QTest::newRow("start") << u"start"_s << 1385;
    QTest::newRow("stop") << u"stop"_s << 1384;
    QTest::newRow("toggle") << u"toggle"_s << 1388;
    QTest::newRow("lap") << u"lap"_s << 1387;
    QTest::newRow("reset") << u"reset"_s << 1386;
    QTest::newRow("exit") << u"exit"_s << 1426;
    QTest::newRow("upper case") << u"LAP"_s << 1387;
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("unknown") << u"split"_s << 0;
    QTest::newRow("with a blank") << u"lap "_s << 0;
    QTest::newRow("prefix") << u"la"_s << 0;
    QTest::newRow("status is no command") << u"status"_s << 0;
}

void TestRemoteControl::words()
{
    QFETCH(QString, word);
    // 0 means no command. Letter case is ignored but the word must match whole: "LAP" gives 1387,
    // while "lap " and "la" give 0.
    QTEST(remoteMessageForWord(word), "message");
}

void TestRemoteControl::statusFrame_data()
{
    QTest::addColumn<RemoteStatus>("status");
    QTest::newRow("clear") << RemoteStatus{};
    QTest::newRow("owner, running") << RemoteStatus{true, true, 62500, 12250, 3};
    QTest::newRow("stopped, not the owner") << RemoteStatus{false, false, 1, 0, 0};
    // These values need 64-bit fields: 400 days are 34560000000 ms, and both that and a count of
    // 2^40 would be cut in 32 bits.
    QTest::newRow("large") << RemoteStatus{true, false, Q_INT64_C(0x7fffffffffffffff), Q_INT64_C(86400000) * 400,
                                          Q_INT64_C(1) << 40};
}

void TestRemoteControl::statusFrame()
{
    QFETCH(RemoteStatus, status);
    const QByteArray bytes = encodeStatusFrame(status);
    QCOMPARE(bytes.size(), kStatusFrameSize);
    QCOMPARE(bytes.left(4), "LSS\x01"_ba);
    QByteArray buffer = bytes + "LSC"_ba; // what follows stays
    RemoteStatus read;
    // Taking a complete frame removes just its own bytes from the front, so the three bytes added
    // behind it must be all that is left.
    QCOMPARE(takeStatusFrame(&buffer, &read), FrameStatus::Complete);
    QCOMPARE(read, status);
    QCOMPARE(buffer, "LSC"_ba);
}

void TestRemoteControl::statusRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = encodeStatusFrame(RemoteStatus{true, true, 5, 4, 3});
    QByteArray version = good;
    // Byte 3 is the version, the \x01 that statusFrame() checks after the letters. Each broken
    // frame here differs from the good one in a single field, so a refusal can be traced to that
    // field.
    version[3] = 2;
    QByteArray magic = good;
    magic[2] = 'C';
    QByteArray negative = good;
    // The lap count is a 64-bit little-endian number at byte 24, and one of the times is at byte
    // 8. The right size and header are not enough: a negative value makes the frame invalid.
    qToLittleEndian(qint64(-1), negative.data() + 24);
    QByteArray negativeTime = good;
    qToLittleEndian(qint64(-5), negativeTime.data() + 8);
    QTest::newRow("another version") << version;
    QTest::newRow("another magic") << magic;
    QTest::newRow("an identity frame") << encodeIdentityFrame(12, u"/x"_s);
    QTest::newRow("negative count") << negative;
    QTest::newRow("negative time") << negativeTime;
}

void TestRemoteControl::statusRefused()
{
    QFETCH(QByteArray, bytes);
    QByteArray buffer = bytes;
    // The output starts with values of its own, so a decoder that fills in some fields before it
    // refuses the frame would be caught by the comparison below.
    RemoteStatus read{true, true, 9, 9, 9};
    QCOMPARE(takeStatusFrame(&buffer, &read), FrameStatus::Invalid);
    QCOMPARE(read, (RemoteStatus{true, true, 9, 9, 9}));
    QCOMPARE(buffer, bytes);
}

void TestRemoteControl::statusIncomplete()
{
    const QByteArray bytes = encodeStatusFrame(RemoteStatus{true, false, 7, 6, 5});
    // Each length short of a full frame is tried, from the empty buffer up. Incomplete must leave
    // the bytes in place, since the caller appends the rest and tries again.
    for (int n = 0; n < kStatusFrameSize; ++n) {
        QByteArray buffer = bytes.left(n);
        RemoteStatus read;
        QCOMPARE(takeStatusFrame(&buffer, &read), FrameStatus::Incomplete);
        QCOMPARE(buffer.size(), n);
    }
}

void TestRemoteControl::stopwatchStatusAndLine()
{
    Stopwatch stopwatch;
    // Clear: stale clock values count for nothing.
    stopwatch.setCurrentTime(5.0);
    // The stopwatch was never started, so the 5.0 set as its current time must not show up as
    // elapsed time.
    RemoteStatus status = stopwatchStatus(stopwatch, true);
    QCOMPARE(status, (RemoteStatus{true, false, 0, 0, 0}));
    QCOMPARE(statusLine(status), u"stopped 00:00:00.00 00:00:00.00 0"_s);

    const DateTime t0 = 46000.0;
    // DateTime counts in days, so milliseconds are divided by the length of a day before they are
    // added.
    const auto at = [t0](double ms) { return t0 + ms / MSecsPerDay; };
    stopwatch.start(at(0));
    stopwatch.lap(at(1500));
    stopwatch.lap(at(61234));
    stopwatch.setCurrentTime(at(62509));
    status = stopwatchStatus(stopwatch, false);
    // The running lap began at the last lap mark: 62509 - 61234 = 1275 ms. Cut to hundredths that
    // is 1.27, where rounding would print 1.28; in the same way 62509 ms prints as 01:02.50 and
    // not 02.51.
    QCOMPARE(status, (RemoteStatus{false, true, 62509, 62509 - 61234, 2}));
    // The line shows the times as the window does: hundredths cut, not rounded.
    QCOMPARE(statusLine(status), u"running 00:01:02.50 00:00:01.27 2"_s);
    QCOMPARE(statusLine(status).section(u' ', 1, 1), formatTimeText(stopwatch.elapsed()));
    QCOMPARE(statusLine(status).section(u' ', 2, 2), formatTimeText(stopwatch.lapElapsed()));
    // Stopping keeps the time reached, so only the first word of the line changes.
    stopwatch.stop();
    QVERIFY(statusLine(stopwatchStatus(stopwatch, true)).startsWith(u"stopped 00:01:02.50"_s));
}

void TestRemoteControl::stopwatchOption_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("given");
    QTest::addColumn<QString>("stopwatch");
    QTest::addColumn<QString>("word");
    QTest::newRow("none") << QStringList{u"--remote"_s, u"lap"_s} << false << QString() << u"lap"_s;
    QTest::newRow("after the word") << QStringList{u"--remote"_s, u"lap"_s, u"--stopwatch"_s, u"Track B"_s} << true
                                    << u"Track B"_s << u"lap"_s;
    QTest::newRow("before it") << QStringList{u"--stopwatch"_s, u"2"_s, u"--remote"_s, u"lap"_s} << true << u"2"_s << u"lap"_s;
    QTest::newRow("with =") << QStringList{u"--remote=lap"_s, u"--stopwatch=Pool"_s} << true << u"Pool"_s << u"lap"_s;
    // An option without its word is still reported as given. That flag is what tells this row from
    // the first one, as the stopwatch text is empty in both.
    QTest::newRow("without a word") << QStringList{u"--remote"_s, u"lap"_s, u"--stopwatch"_s} << true << QString() << u"lap"_s;
}

void TestRemoteControl::stopwatchOption()
{
    QFETCH(QStringList, arguments);
    const CommandLine line = parseCommandLine(arguments);
    QTEST(line.stopwatchGiven, "given");
    QTEST(line.stopwatch, "stopwatch");
    QTEST(line.remoteWord, "word");
}

// Named frames among plain ones, in order; broken ones are skipped and lose no command after them.
void TestRemoteControl::namedFrames_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("taken"); // "message" or "message@word"
    const QByteArray lap = encodeCommandFrame(kRemoteLap);
    const QByteArray namedLap = encodeNamedCommandFrame(kRemoteLap, u"Track B"_s);
    QByteArray badLength = namedLap;
    // Byte 16 belongs to the length of the word, and the word itself starts at byte 20. With the
    // length broken, the reader can't rely on it to find the next frame, yet the lap behind it
    // must still come out.
    badLength[16] = char(0);
    QByteArray tooLong = encodeNamedCommandFrame(kRemoteLap, QString(300, u'x'));
    QByteArray badUtf8 = encodeNamedCommandFrame(kRemoteLap, u"ab"_s);
    // 0xC3 opens a two-byte UTF-8 sequence and 0x28 can't continue one, so the two letters of the
    // word become invalid text of the same length.
    badUtf8[20] = char(0xC3);
    badUtf8[21] = char(0x28);
    QByteArray noMarkers = namedLap;
    noMarkers[8] = char(0);
    QByteArray controlChar = encodeNamedCommandFrame(kRemoteLap, u"a\nb"_s);
    QTest::newRow("named lap") << namedLap << QStringList{u"1387@Track B"_s};
    QTest::newRow("plain, named, plain") << lap + namedLap + lap << QStringList{u"1387"_s, u"1387@Track B"_s, u"1387"_s};
    QTest::newRow("named status request") << encodeNamedCommandFrame(kRemoteStatusRequest, u"2"_s) << QStringList{u"1389@2"_s};
    // Exit is accepted only as a plain command. With a stopwatch name it is dropped, and the lap
    // after it still counts.
    QTest::newRow("named exit is no command") << encodeNamedCommandFrame(kRemoteExit, u"2"_s) + lap << QStringList{u"1387"_s};
    QTest::newRow("length 0") << badLength + lap << QStringList{u"1387"_s};
    QTest::newRow("word too long") << tooLong + lap << QStringList{u"1387"_s};
    QTest::newRow("not UTF-8") << badUtf8 + lap << QStringList{u"1387"_s};
    QTest::newRow("control character") << controlChar + lap << QStringList{u"1387"_s};
    QTest::newRow("wrong markers") << noMarkers + lap << QStringList{u"1387"_s};
    QTest::newRow("unicode name") << encodeNamedCommandFrame(kRemoteStart, u"Bahn ü 2"_s) << QStringList{u"1385@Bahn ü 2"_s};
}

void TestRemoteControl::namedFrames()
{
    QFETCH(QByteArray, bytes);
    QStringList taken;
    // Each frame is written as text so that order, message and name are compared at once: a named
    // lap becomes "1387@Track B", a plain one "1387".
    for (const CommandFrame &frame : takeCommandFrames(&bytes))
        taken << QString::number(frame.message) + (frame.named ? u"@"_s + frame.stopwatch : QString());
    QTEST(taken, "taken");
    // Whatever stays must be shorter than a plain frame; a longer rest would mean that the reader
    // stopped before the end.
    QVERIFY(bytes.size() < kCommandFrameSize);
}

// A named frame cut anywhere waits for the rest, then is taken whole.
void TestRemoteControl::namedFramesArriveInPieces()
{
    const QByteArray all = encodeNamedCommandFrame(kRemoteLap, u"Track B"_s) + encodeCommandFrame(kRemoteStop);
    // The cut passes through every inner position, in the header, in the word and in the plain
    // frame behind. The results of both calls are joined, because a late cut lets the named frame
    // out on the first call and an early one only on the second.
    for (qsizetype cut = 1; cut < all.size(); ++cut) {
        QByteArray buffer = all.left(cut);
        QList<CommandFrame> frames = takeCommandFrames(&buffer);
        buffer += all.mid(cut);
        frames += takeCommandFrames(&buffer);
        QCOMPARE(frames.size(), 2);
        QVERIFY2(frames.at(0).named && frames.at(0).stopwatch == u"Track B"_s, qPrintable(QString::number(cut)));
        QCOMPARE(frames.at(1).message, int(kRemoteStop));
        QVERIFY(buffer.isEmpty());
    }
}

void TestRemoteControl::noSuchStopwatchFlag()
{
    RemoteStatus status;
    status.ownsState = true;
    status.noSuchStopwatch = true;
    QByteArray bytes = encodeStatusFrame(status);
    // The flags share byte 4: the two set here give 1 | 4 = 5, and no other bit may be on.
    QCOMPARE(quint8(bytes.at(4)), quint8(1 | 4));
    RemoteStatus read;
    QCOMPARE(takeStatusFrame(&bytes, &read), FrameStatus::Complete);
    QCOMPARE(read, status);
}

void TestRemoteControl::stopwatchForWord_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("index");
    // Three stopwatches, numbers 1, 3 and 4 (the second was removed once).
    QTest::newRow("by name") << u"Kitchen"_s << 0;
    QTest::newRow("letter case aside") << u"track b"_s << 2;
    QTest::newRow("spaces around") << u"  Kitchen "_s << 0;
    QTest::newRow("by number") << u"4"_s << 2;
    QTest::newRow("the first by number") << u"1"_s << 0;
    // Numbers are not positions. The set has a second stopwatch, but number 2 went with the
    // removed one, so the word finds nothing; "4" finds index 2.
    QTest::newRow("a removed number") << u"2"_s << -1;
    QTest::newRow("a name that is a number wins") << u"3"_s << 1;
    QTest::newRow("zero") << u"0"_s << -1;
    QTest::newRow("negative") << u"-1"_s << -1;
    QTest::newRow("unknown name") << u"Garden"_s << -1;
    QTest::newRow("empty") << QString() << -1;
}

void TestRemoteControl::stopwatchForWord()
{
    QFETCH(QString, word);
    const QStringList names{u"Kitchen"_s, u"3"_s, u"Track B"_s};
    // The leading :: is needed, because inside the class the plain name means this test method.
    QTEST(::stopwatchForWord(names, {1, 3, 4}, word), "index");
}

// The named commands of a set of three (the second removed once): each word reaches its stopwatch
// or none, and the status is that stopwatch's.
void TestRemoteControl::namedCommandsOfASet()
{
    ManualClock clock{46013.5};
    Clock::setInstance(&clock);
    {
        // The inner block makes the set go away while the manual clock is still installed; the
        // clock is taken out only after that, before it goes out of scope itself.
        StopwatchSet set;
        set.setOwnsState(true);
        set.rename(0, u"Kitchen"_s);
        set.add(u"Gone"_s);
        set.add(u"Track B"_s);
        set.add(u"Pool"_s);
        // Removing "Gone" moves the later ones down but keeps their numbers: "Track B" is now
        // index 1 with number 3, "Pool" index 2 with number 4.
        QVERIFY(set.remove(1)); // numbers 1, 3, 4 remain
        QList<QPair<int, int>> ran;
        // The callback gets the index already looked up, not the word. It starts the stopwatch
        // whatever the message is, so the lap further down is made on the session directly.
        const InstanceBus::NamedCommands named = namedCommandsFor(&set, [&ran, &set](int index, int message) {
            ran << qMakePair(index, message);
            set.session(index)->start();
        });
        QVERIFY(named.run(u"track b"_s, kRemoteStart));
        QVERIFY(named.run(u"4"_s, kRemoteStart));
        // A word without a stopwatch must return false and also leave the callback uncalled, which
        // is why the list below holds only the two starts.
        QVERIFY(!named.run(u"2"_s, kRemoteStart));
        QVERIFY(!named.run(u"Gone"_s, kRemoteLap));
        QCOMPARE(ran, (QList<QPair<int, int>>{{1, kRemoteStart}, {2, kRemoteStart}}));
        clock.advanceMSecs(1500);
        set.session(1)->lap();
        const RemoteStatus track = named.status(u"3"_s);
        QVERIFY(track.running && track.ownsState && !track.noSuchStopwatch);
        QCOMPARE(track.lapCount, 1);
        // The clock moves only when told to, so the elapsed time can be compared exactly, without
        // a tolerance.
        QCOMPARE(track.elapsedMs, 1500);
        const RemoteStatus kitchen = named.status(u"Kitchen"_s);
        QVERIFY(!kitchen.running && !kitchen.noSuchStopwatch);
        // An unknown word still gets a status, marked by its flag; the stopped Kitchen above shows
        // that a clear stopwatch is not mistaken for a missing one.
        QVERIFY(named.status(u"Garden"_s).noSuchStopwatch);
        set.shutdown();
    }
    Clock::setInstance(nullptr);
}

QTEST_GUILESS_MAIN(TestRemoteControl)
#include "tst_remotecontrol.moc"

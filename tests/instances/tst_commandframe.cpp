// The bytes of the instance bus: command frames are found in any stream of bytes, whole or in
// pieces, and nothing but a whole command with both markers counts; identity frames are read
// exactly or refused.

#include "app/CommandFrame.h"
#include "common/RemoteCommands.h"

#include <QRandomGenerator>
#include <QTest>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace {

QList<int> messagesOf(const QList<CommandFrame> &frames)
{
    QList<int> messages;
    for (const CommandFrame &frame : frames)
        messages.append(frame.message);
    return messages;
}

QByteArray frame(int message) { return encodeCommandFrame(message); }

// Takes the bytes by value, so the caller's frame stays as it was. Byte 3 is the last of the four
// magic bytes, the version, in command and identity frames alike; the bytes must be at least four
// long.
QByteArray withVersion(QByteArray bytes, char version)
{
    bytes[3] = version;
    return bytes;
}

// Random bytes in which the magic turns up now and then, whole or in part.
QByteArray garbage(QRandomGenerator *random, int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(random->bounded(256));
    // Each pass writes 4 bytes over 4, so the size stays: the first 1 to 4 bytes of the magic,
    // filled up with "x", as in "LSxx" for 2. Passes are 1 to 40 bytes apart, so one may overwrite
    // part of the one before.
    for (int i = 0; i + 4 < size; i += 1 + int(random->bounded(40)))
        bytes.replace(i, 4, QByteArray("LSC\x01", 1 + int(random->bounded(4))).leftJustified(4, 'x'));
    return bytes;
}

// Builds the 16 bytes before the path by hand, so that the refusal rows can hold numbers a proper
// frame would not: the magic, the process id in 8 bytes and the path's length in 4, both
// little-endian. The caller appends the path; length is not checked against it.
QByteArray identityHeader(const char magic[4], qint64 pid, quint32 length)
{
    QByteArray bytes(magic, 4);
    char raw[8];
    qToLittleEndian(pid, raw);
    bytes.append(raw, 8);
    char len[4];
    qToLittleEndian(length, len);
    bytes.append(len, 4);
    return bytes;
}

} // namespace

class TestCommandFrame : public QObject
{
    Q_OBJECT

private slots:
    void layout();
    void commands_data();
    void commands();
    void anySplit();
    void bufferStaysSmall();
    void identity_data();
    void identity();
    void identityRefused_data();
    void identityRefused();
    void identityIncomplete();
};

// The layout other programs write by hand.
void TestCommandFrame::layout()
{
    // The magic "LSC" with version 1, then 69 05 00 00, which is 0x569 or 1385 in little-endian
    // order, then the two markers. The bytes are written out, so a change to the encoder shows up
    // here even if the decoder changes along with it.
    const QByteArray expected = QByteArray::fromHex("4c534301" "69050000" "4d70614c" "63747753");
    QCOMPARE(encodeCommandFrame(kRemoteStart).toHex(), expected.toHex());
    QCOMPARE(kCommandFrameSize, 16);
}

void TestCommandFrame::commands_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<int>("left"); // bytes kept for the next read

    const QByteArray start = frame(kRemoteStart);
    const QByteArray stop = frame(kRemoteStop);
    const QByteArray reset = frame(kRemoteReset);
    const QByteArray exit = frame(kRemoteExit);
    // This flips the lowest bit of the first marker, the next line the highest bit of the second:
    // a single wrong bit at either end is enough to refuse a frame.
    const QByteArray wrong1 = encodeCommandFrame(kRemoteStart, kRemoteMarker1 ^ 1, kRemoteMarker2);
    const QByteArray wrong2 = encodeCommandFrame(kRemoteStart, kRemoteMarker1, kRemoteMarker2 ^ 0x80000000U);
    const QByteArray swapped = encodeCommandFrame(kRemoteStart, kRemoteMarker2, kRemoteMarker1);

    QTest::newRow("empty") << QByteArray() << QList<int>{} << 0;
    // The numbers are written out instead of using the constants, since other programs send them:
    // a changed constant must fail here.
    QTest::newRow("stop") << stop << QList<int>{1384} << 0;
    QTest::newRow("start") << start << QList<int>{1385} << 0;
    QTest::newRow("reset") << reset << QList<int>{1386} << 0;
    QTest::newRow("exit") << exit << QList<int>{1426} << 0;
    QTest::newRow("all four in order") << exit + start + reset + stop << QList<int>{1426, 1385, 1386, 1384} << 0;
    QTest::newRow("wrong first marker") << wrong1 << QList<int>{} << 0;
    QTest::newRow("wrong second marker") << wrong2 << QList<int>{} << 0;
    // The frame ends in "L", which may begin the next frame.
    QTest::newRow("markers swapped") << swapped << QList<int>{} << 1;
    QTest::newRow("wrong markers, then a command") << wrong1 + stop << QList<int>{1384} << 0;
    QTest::newRow("lap") << frame(kRemoteLap) << QList<int>{1387} << 0;
    QTest::newRow("start/stop") << frame(kRemoteStartStop) << QList<int>{1388} << 0;
    QTest::newRow("status request") << frame(kRemoteStatusRequest) << QList<int>{1389} << 0;
    QTest::newRow("old and new in order") << stop + frame(kRemoteLap) + frame(kRemoteStatusRequest) + exit
                                          << QList<int>{1384, 1387, 1389, 1426} << 0;
    QTest::newRow("unknown number") << encodeCommandFrame(1390) << QList<int>{} << 0;
    QTest::newRow("unknown number between the old ones") << encodeCommandFrame(1383) << QList<int>{} << 0;
    QTest::newRow("number 0") << encodeCommandFrame(0) << QList<int>{} << 0;
    QTest::newRow("negative number") << encodeCommandFrame(-1384) << QList<int>{} << 0;
    // In the frame this number is 00 00 69 05; it must not be read as 1385 by taking the wrong
    // half.
    QTest::newRow("number in the high bytes") << encodeCommandFrame(1385 << 16) << QList<int>{} << 0;
    QTest::newRow("another version") << withVersion(start, 2) << QList<int>{} << 0;
    QTest::newRow("version 0, then a command") << withVersion(start, 0) + reset << QList<int>{1386} << 0;
    QTest::newRow("cut short") << start.left(15) << QList<int>{} << 15;
    // 12 bytes of the first frame and 4 of the second make 16 with a right magic but a wrong
    // second marker. The search has to go on inside those 16 bytes; skipping them all would lose
    // the second command.
    QTest::newRow("cut short, then a command") << start.left(12) + stop << QList<int>{1384} << 0;
    QTest::newRow("magic only, then a command") << start.left(4) + stop << QList<int>{1384} << 0;
    QTest::newRow("a command with a byte more") << start + 'x' << QList<int>{1385} << 0;
    QTest::newRow("a command, then part of the magic") << start + "LS" << QList<int>{1385} << 2;
    QTest::newRow("stray bytes, then a command") << "garbage!"_ba + stop << QList<int>{1384} << 0;
    QTest::newRow("a command amid stray bytes") << "\x01\x02"_ba + reset + "xyz"_ba + start + "\xff"_ba
                                                << QList<int>{1386, 1385} << 0;
    QTest::newRow("zeros") << QByteArray(100, '\0') << QList<int>{} << 0;
    QTest::newRow("long frame: a command with 4 more bytes, then a command")
        << start + "\0\0\0\0"_ba + reset << QList<int>{1385, 1386} << 0;
}

void TestCommandFrame::commands()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<int>, expected);
    QFETCH(int, left);
    QByteArray buffer = bytes;
    const QList<CommandFrame> frames = takeCommandFrames(&buffer);
    QCOMPARE(messagesOf(frames), expected);
    for (const CommandFrame &f : frames) {
        QCOMPARE(f.marker1, kRemoteMarker1);
        QCOMPARE(f.marker2, kRemoteMarker2);
    }
    // What stays is the unchanged end of the input: the start of a frame that may still be
    // completed.
    QCOMPARE(buffer.size(), left);
    QCOMPARE(buffer, bytes.right(left));
}

// Frames arrive in pieces of any size: the commands are the same as when all bytes come at once.
void TestCommandFrame::anySplit()
{
    QRandomGenerator random(7);
    QByteArray stream;
    QList<int> expected;
    const int numbers[] = {kRemoteStop, kRemoteStart, kRemoteReset, kRemoteExit};
    for (int i = 0; i < 200; ++i) {
        stream += garbage(&random, int(random.bounded(30)));
        const int message = numbers[random.bounded(4)];
        stream += frame(message);
        expected.append(message);
    }
    // The sizes include one byte at a time and those around the 16 bytes of a frame. The buffer is
    // carried from piece to piece, so it has to keep a begun frame.
    for (int piece : {1, 2, 3, 7, 15, 16, 17, 100}) {
        QByteArray buffer;
        QList<int> got;
        for (qsizetype at = 0; at < stream.size(); at += piece) {
            buffer += stream.mid(at, piece);
            got += messagesOf(takeCommandFrames(&buffer));
        }
        QCOMPARE(got, expected);
    }
}

// However long the stream of stray bytes, what is kept for the next read stays below one frame.
void TestCommandFrame::bufferStaysSmall()
{
    QRandomGenerator random(11);
    QByteArray buffer;
    for (int i = 0; i < 256; ++i) {
        buffer += garbage(&random, 4096);
        // The magic turns up in the stream, but without the right markers after it, so it must be
        // dropped once 16 bytes are there. The 256 rounds of 4096 bytes send 1 MiB through, and at
        // most 15 bytes may be left after each round.
        QVERIFY(takeCommandFrames(&buffer).isEmpty());
        QVERIFY2(buffer.size() < kCommandFrameSize, QByteArray::number(buffer.size()));
    }
}

void TestCommandFrame::identity_data()
{
    QTest::addColumn<qint64>("pid");
    QTest::addColumn<QString>("path");

    QTest::newRow("plain") << qint64(4242) << u"/opt/lapsmith/lapsmith"_s;
    QTest::newRow("blanks and letter case") << qint64(1) << u"/home/Ann Lee/Apps/LapSmith"_s;
    QTest::newRow("not ASCII") << qint64(99999) << u"/home/j\u00FCrgen/\u6587\u4EF6/lapsmith"_s;
    QTest::newRow("large pid") << qint64(0x7fffffffffffLL) << u"/x"_s;
    QTest::newRow("longest") << qint64(5) << (u'/' + QString(int(kMaxIdentityPathBytes) - 1, u'a'));
}

void TestCommandFrame::identity()
{
    QFETCH(qint64, pid);
    QFETCH(QString, path);
    const QByteArray bytes = encodeIdentityFrame(pid, path);
    // The length field alone tells where the path ends, so the bytes of a next message must stay
    // in the buffer.
    QByteArray buffer = bytes + "next"_ba;
    InstanceIdentity identity;
    QCOMPARE(takeIdentityFrame(&buffer, &identity), FrameStatus::Complete);
    QCOMPARE(identity.processId, pid);
    QCOMPARE(identity.programPath, path);
    QCOMPARE(buffer, "next"_ba);
}

void TestCommandFrame::identityRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray good = encodeIdentityFrame(10, u"/a/b"_s);
    QTest::newRow("a command frame") << frame(kRemoteStart);
    QTest::newRow("another magic") << "XSI\x01"_ba + good.mid(4);
    QTest::newRow("another version") << withVersion(good, 2);
    // A wrong first byte is refused at once, without waiting for the rest of a header.
    QTest::newRow("first byte wrong") << "Q"_ba;
    QTest::newRow("pid 0") << identityHeader("LSI\x01", 0, 4) + "/a/b"_ba;
    QTest::newRow("pid negative") << identityHeader("LSI\x01", -5, 4) + "/a/b"_ba;
    QTest::newRow("empty path") << identityHeader("LSI\x01", 5, 0);
    // No path bytes follow: the length is refused as soon as the header is there, rather than
    // asking for more bytes.
    QTest::newRow("path too long") << identityHeader("LSI\x01", 5, kMaxIdentityPathBytes + 1);
    // Added to a 16-byte header in 32 bits, this length would wrap round to 15, and read as signed
    // it would be -1.
    QTest::newRow("length near 4 GiB") << identityHeader("LSI\x01", 5, 0xffffffffU);
    QTest::newRow("not UTF-8") << identityHeader("LSI\x01", 5, 4) + "/a\xff\xfe"_ba;
    QTest::newRow("NUL in the path") << identityHeader("LSI\x01", 5, 4) + "/a\0b"_ba;
}

void TestCommandFrame::identityRefused()
{
    QFETCH(QByteArray, bytes);
    QByteArray buffer = bytes;
    InstanceIdentity identity;
    QCOMPARE(takeIdentityFrame(&buffer, &identity), FrameStatus::Invalid);
    // A refused frame leaves the identity at its defaults, without a half-read process id.
    QCOMPARE(identity.processId, 0);
    QVERIFY(identity.programPath.isEmpty());
}

// Every prefix of a frame asks for more bytes and leaves the buffer as it was.
void TestCommandFrame::identityIncomplete()
{
    const QByteArray bytes = encodeIdentityFrame(77, u"/usr/local/bin/lapsmith"_s);
    // n runs from an empty buffer to one byte short, so it covers cuts within the header and
    // within the path.
    for (qsizetype n = 0; n < bytes.size(); ++n) {
        QByteArray buffer = bytes.left(n);
        InstanceIdentity identity;
        QCOMPARE(takeIdentityFrame(&buffer, &identity), FrameStatus::Incomplete);
        QCOMPARE(buffer, bytes.left(n));
    }
}

QTEST_GUILESS_MAIN(TestCommandFrame)
#include "tst_commandframe.moc"

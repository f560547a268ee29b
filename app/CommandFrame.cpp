/*
 * Turns commands, instance identities and stopwatch states into little-endian byte frames, and
 * reads them back from a buffer that fills as bytes arrive. The encoders return a whole frame; the
 * readers work on the caller's buffer and remove what they have used, so they can be called again
 * after each read. Reading commands is forgiving: it hunts for the next magic and skips what does
 * not fit. Reading an identity or a status is strict: the frame must start at the first byte, and
 * a mismatch is Invalid. Nothing but the buffer is kept between calls.
 */
#include "app/CommandFrame.h"

#include "common/RemoteCommands.h"

#include <QStringDecoder>
#include <QtEndian>

#include <cstring>

namespace {

// The version is the fourth byte, so one four-byte comparison checks magic and version together.
// The arrays have no terminating NUL, so their length must be given wherever they are used.
constexpr char kCommandMagic[4] = {'L', 'S', 'C', char(kFrameVersion)};
constexpr char kIdentityMagic[4] = {'L', 'S', 'I', char(kFrameVersion)};
constexpr char kStatusMagic[4] = {'L', 'S', 'S', char(kFrameVersion)};
constexpr char kNamedMagic[4] = {'L', 'S', 'N', char(kFrameVersion)};
// The flags are separate bits that add up: an owner whose stopwatch runs sends 1 + 2 = 3.
constexpr quint32 kStatusOwnsState = 1;
constexpr quint32 kStatusRunning = 2;
constexpr quint32 kStatusNoSuchStopwatch = 4;

void appendLittleEndian32(QByteArray *bytes, quint32 value)
{
    char raw[4];
    qToLittleEndian(value, raw);
    bytes->append(raw, 4);
}

quint32 readLittleEndian32(const char *at)
{
    return qFromLittleEndian<quint32>(at);
}

// Where a command frame or a named one may begin at or after from: the magic and version whole,
// or, at the very end, as many of its first bytes as there are.
qsizetype findCommandStart(const QByteArray &buffer, qsizetype from)
{
    const qsizetype size = buffer.size();
    const char *data = buffer.constData();
    for (qsizetype i = from; i < size; ++i) {
        // Fewer than four bytes are compared just at the last three positions. In "xxLS" the two
        // bytes at 2 match, so 2 is returned and a magic split between two reads is kept.
        const qsizetype n = qMin<qsizetype>(4, size - i);
        if (std::memcmp(data + i, kCommandMagic, size_t(n)) == 0 || std::memcmp(data + i, kNamedMagic, size_t(n)) == 0)
            return i;
    }
    return size;
}

// The stopwatch word of a named frame: UTF-8, no NUL, no control characters; empty when it is not.
QString stopwatchWord(const char *data, quint32 length)
{
    // Stateless makes a UTF-8 sequence cut off at the end an error, as no later call will complete
    // it. The decoding runs when the result becomes a QString, so hasError() has to be asked after
    // that.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString word = decoder(QByteArrayView(data, qsizetype(length)));
    if (decoder.hasError())
        return QString();
    for (const QChar c : word) {
        if (c.category() == QChar::Other_Control)
            return QString();
    }
    return word;
}

} // namespace

bool isCommandMessage(qint32 message)
{
    // The status request counts as a command, so it comes out of takeCommandFrames() in its place
    // among the commands around it.
    return message == kRemoteStop || message == kRemoteStart || message == kRemoteReset
        || message == kRemoteLap || message == kRemoteStartStop || message == kRemoteExit
        || message == kRemoteStatusRequest;
}

QByteArray encodeCommandFrame(qint32 message, quint32 marker1, quint32 marker2)
{
    QByteArray frame(kCommandMagic, 4);
    appendLittleEndian32(&frame, quint32(message));
    appendLittleEndian32(&frame, marker1);
    appendLittleEndian32(&frame, marker2);
    return frame;
}

QByteArray encodeCommandFrame(qint32 message)
{
    return encodeCommandFrame(message, kRemoteMarker1, kRemoteMarker2);
}

QList<CommandFrame> takeCommandFrames(QByteArray *buffer)
{
    QList<CommandFrame> commands;
    const qsizetype size = buffer->size();
    const char *data = buffer->constData();
    // The buffer stays unchanged until the loop has ended, which keeps data valid; until then only
    // this position moves forward.
    qsizetype at = findCommandStart(*buffer, 0);
    while (size - at >= kCommandFrameSize) {
        CommandFrame frame;
        frame.message = qint32(readLittleEndian32(data + at + 4));
        frame.marker1 = readLittleEndian32(data + at + 8);
        frame.marker2 = readLittleEndian32(data + at + 12);
        // Both kinds of frame have the same layout in their first 16 bytes, so message and markers
        // can be read and checked for either.
        const bool named = std::memcmp(data + at, kNamedMagic, 4) == 0;
        const bool valid = isCommandMessage(frame.message) && frame.marker1 == kRemoteMarker1 && frame.marker2 == kRemoteMarker2;
        if (valid && !named) {
            commands.append(frame);
            at = findCommandStart(*buffer, at + kCommandFrameSize);
            continue;
        }
        // Exit ends the whole program: it is never for one stopwatch.
        if (valid && frame.message != kRemoteExit) {
            if (size - at < kNamedHeaderSize)
                break; // the length is still to come
            const quint32 length = readLittleEndian32(data + at + 16);
            // The length is checked before waiting for the word, so a senseless one cannot hold up
            // the commands behind it. An unfinished named frame keeps at most 20 + 256 - 1 = 275
            // bytes in the buffer.
            if (length >= 1 && length <= kMaxStopwatchWordBytes) {
                if (size - at < kNamedHeaderSize + qsizetype(length))
                    break; // the word is still to come
                frame.stopwatch = stopwatchWord(data + at + kNamedHeaderSize, length);
                if (!frame.stopwatch.isEmpty()) {
                    frame.named = true;
                    commands.append(frame);
                    at = findCommandStart(*buffer, at + kNamedHeaderSize + qsizetype(length));
                    continue;
                }
            }
        }
        // One byte on, not a whole frame: the bytes just refused may contain the start of a good
        // frame.
        at = findCommandStart(*buffer, at + 1);
    }
    // After a break this leaves the unfinished frame at the front; when no start was found, the
    // position equals the size and the buffer becomes empty.
    buffer->remove(0, at);
    return commands;
}

QByteArray encodeNamedCommandFrame(qint32 message, const QString &stopwatch)
{
    // The length field counts UTF-8 bytes, not characters: "é" counts as 2. A word that is empty
    // or over the limit is still encoded here, but takeCommandFrames() skips such a frame.
    const QByteArray word = stopwatch.toUtf8();
    QByteArray frame(kNamedMagic, 4);
    appendLittleEndian32(&frame, quint32(message));
    appendLittleEndian32(&frame, kRemoteMarker1);
    appendLittleEndian32(&frame, kRemoteMarker2);
    appendLittleEndian32(&frame, quint32(word.size()));
    frame.append(word);
    return frame;
}

QByteArray encodeIdentityFrame(qint64 processId, const QString &programPath)
{
    const QByteArray path = programPath.toUtf8();
    QByteArray frame(kIdentityMagic, 4);
    char pid[8];
    qToLittleEndian(processId, pid);
    frame.append(pid, 8);
    appendLittleEndian32(&frame, quint32(path.size()));
    frame.append(path);
    return frame;
}

FrameStatus takeIdentityFrame(QByteArray *buffer, InstanceIdentity *identity)
{
    const char *data = buffer->constData();
    const qsizetype size = buffer->size();
    // Compares as many bytes as have come: a wrong first byte is Invalid at once, while an empty
    // buffer matches and ends as Incomplete below.
    if (std::memcmp(data, kIdentityMagic, size_t(qMin<qsizetype>(4, size))) != 0)
        return FrameStatus::Invalid;
    if (size < kIdentityHeaderSize)
        return FrameStatus::Incomplete;
    const qint64 processId = qFromLittleEndian<qint64>(data + 4);
    const quint32 length = readLittleEndian32(data + 12);
    // Refused before the path has come, so the caller never waits for more than
    // kMaxIdentityPathBytes of it.
    if (processId < 1 || length == 0 || length > kMaxIdentityPathBytes)
        return FrameStatus::Invalid;
    if (size - kIdentityHeaderSize < qsizetype(length))
        return FrameStatus::Incomplete;
    const QByteArrayView pathBytes(data + kIdentityHeaderSize, qsizetype(length));
    if (pathBytes.contains('\0'))
        return FrameStatus::Invalid;
    // ConvertInitialBom keeps a leading byte order mark as a character instead of dropping it, so
    // the path compares equal to the one that was sent.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString path = decoder.decode(pathBytes);
    if (decoder.hasError())
        return FrameStatus::Invalid;
    identity->processId = processId;
    identity->programPath = path;
    // Bytes behind the frame stay, since a status frame may already follow on the same connection.
    buffer->remove(0, kIdentityHeaderSize + qsizetype(length));
    return FrameStatus::Complete;
}

QByteArray encodeStatusFrame(const RemoteStatus &status)
{
    QByteArray frame(kStatusMagic, 4);
    appendLittleEndian32(&frame, (status.ownsState ? kStatusOwnsState : 0U) | (status.running ? kStatusRunning : 0U)
                                     | (status.noSuchStopwatch ? kStatusNoSuchStopwatch : 0U));
    // The order of this list is the order on the wire: offsets 8, 16 and 24, where
    // takeStatusFrame() reads them.
    for (const qint64 value : {status.elapsedMs, status.lapElapsedMs, status.lapCount}) {
        char raw[8];
        qToLittleEndian(value, raw);
        frame.append(raw, 8);
    }
    return frame;
}

FrameStatus takeStatusFrame(QByteArray *buffer, RemoteStatus *status)
{
    const char *data = buffer->constData();
    const qsizetype size = buffer->size();
    if (std::memcmp(data, kStatusMagic, size_t(qMin<qsizetype>(4, size))) != 0)
        return FrameStatus::Invalid;
    if (size < kStatusFrameSize)
        return FrameStatus::Incomplete;
    const quint32 flags = readLittleEndian32(data + 4);
    // Filled apart from the caller's status, which keeps its old values when a negative number
    // makes the frame Invalid.
    RemoteStatus read;
    read.ownsState = (flags & kStatusOwnsState) != 0;
    read.running = (flags & kStatusRunning) != 0;
    read.noSuchStopwatch = (flags & kStatusNoSuchStopwatch) != 0;
    read.elapsedMs = qFromLittleEndian<qint64>(data + 8);
    read.lapElapsedMs = qFromLittleEndian<qint64>(data + 16);
    read.lapCount = qFromLittleEndian<qint64>(data + 24);
    if (read.elapsedMs < 0 || read.lapElapsedMs < 0 || read.lapCount < 0)
        return FrameStatus::Invalid;
    *status = read;
    buffer->remove(0, kStatusFrameSize);
    return FrameStatus::Complete;
}

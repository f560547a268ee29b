#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

// What travels over the instance bus, as bytes. Little-endian throughout.
//
// Command frame, 16 bytes, from any program to an instance:
//   0  "LSC"             magic
//   3  version           1
//   4  int32             message number (1384 Stop, 1385 Start, 1386 Reset, 1387 Lap,
//                        1388 Start/Stop, 1426 Exit; 1389 asks for a status frame)
//   8  uint32            first marker
//   12 uint32            second marker
//
// Identity frame, from an instance to whoever connects, sent at once on every connection:
//   0  "LSI"             magic
//   3  version           1
//   4  int64             process id
//   12 uint32            length n of the path in bytes (at most kMaxIdentityPathBytes)
//   16 n bytes           the program file's full path, UTF-8
//
// Status frame, 32 bytes, from an instance to whoever sent it a status request (message 1389), once
// every command sent before the request on that connection has run:
//   0  "LSS"             magic
//   3  version           1
//   4  uint32            flags: 1 the instance owns the stored stopwatch state, 2 it runs;
//                        other bits are 0 and ignored
//   8  int64             total elapsed time, milliseconds
//   16 int64             elapsed time of the current lap, milliseconds
//   24 int64             number of laps
// An instance that does not know the request skips it, as any unknown message, and never answers.
//
// Named command frame, from any program to an instance: a command or status request for one of
// several stopwatches, 20 + n bytes:
//   0  "LSN"             magic
//   3  version           1
//   4  int32             message number, as in the command frame (not 1426 Exit)
//   8  uint32            first marker
//   12 uint32            second marker
//   16 uint32            length n of the stopwatch word in bytes, 1 to kMaxStopwatchWordBytes
//   20 n bytes           the stopwatch's name or number as the user wrote it, UTF-8
// The status frame that answers a named request tells that stopwatch's state, with flag 4 when
// the instance has no stopwatch of that name or number (then it ran nothing for the word). An
// instance of an older version skips the frame as stray bytes and never answers the request.

inline constexpr qsizetype kCommandFrameSize = 16;
inline constexpr qsizetype kIdentityHeaderSize = 16;
inline constexpr qsizetype kStatusFrameSize = 32;
inline constexpr quint32 kMaxIdentityPathBytes = 16384;
inline constexpr quint8 kFrameVersion = 1;
inline constexpr qsizetype kNamedHeaderSize = 20;
inline constexpr quint32 kMaxStopwatchWordBytes = 256;

struct CommandFrame
{
    qint32 message = 0;
    quint32 marker1 = 0;
    quint32 marker2 = 0;
    bool named = false;  // from a named frame: for the stopwatch the word names
    QString stopwatch;

    friend bool operator==(const CommandFrame &, const CommandFrame &) = default;
};

// What a status frame tells.
struct RemoteStatus
{
    bool ownsState = false;
    bool running = false;
    qint64 elapsedMs = 0;
    qint64 lapElapsedMs = 0;
    qint64 lapCount = 0;
    bool noSuchStopwatch = false; // the answer to a named request whose word names none

    friend bool operator==(const RemoteStatus &, const RemoteStatus &) = default;
};

struct InstanceIdentity
{
    qint64 processId = 0;
    QString programPath;
};

// A command frame for message with the given markers (by default the program's own).
QByteArray encodeCommandFrame(qint32 message, quint32 marker1, quint32 marker2);
QByteArray encodeCommandFrame(qint32 message);
// A named command frame for message and the stopwatch word (at most kMaxStopwatchWordBytes of UTF-8).
QByteArray encodeNamedCommandFrame(qint32 message, const QString &stopwatch);

// Whether message is one of the command numbers or the status request.
bool isCommandMessage(qint32 message);

// Takes every command, named ones too, from the front of buffer, in order, and leaves in it only the bytes that
// may still become the start of a frame (fewer than kCommandFrameSize). A command is a frame with
// the magic, the version, a number isCommandMessage() knows and both markers; anything else (another
// version, wrong markers, an unknown number, a frame cut short, stray bytes) is skipped a byte at
// a time, so that a command following it is still found.
QList<CommandFrame> takeCommandFrames(QByteArray *buffer);

QByteArray encodeIdentityFrame(qint64 processId, const QString &programPath);

enum class FrameStatus { Incomplete, Complete, Invalid };

// Reads the identity frame at the start of buffer. Complete fills identity and removes the frame
// from buffer; Incomplete leaves buffer alone (more bytes are needed); Invalid when the bytes can
// never become an identity frame: another magic or version, a process id below 1, a length over
// kMaxIdentityPathBytes, a path that is not valid UTF-8, empty or holds a NUL.
FrameStatus takeIdentityFrame(QByteArray *buffer, InstanceIdentity *identity);

QByteArray encodeStatusFrame(const RemoteStatus &status);

// Reads the status frame at the start of buffer, as takeIdentityFrame reads its frame. Invalid
// for another magic or version, or negative times or count.
FrameStatus takeStatusFrame(QByteArray *buffer, RemoteStatus *status);

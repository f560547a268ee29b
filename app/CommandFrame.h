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
//   4  int32             message number (1384 Stop, 1385 Start, 1386 Reset, 1426 Exit)
//   8  uint32            first marker
//   12 uint32            second marker
//
// Identity frame, from an instance to whoever connects, sent at once on every connection:
//   0  "LSI"             magic
//   3  version           1
//   4  int64             process id
//   12 uint32            length n of the path in bytes (at most kMaxIdentityPathBytes)
//   16 n bytes           the program file's full path, UTF-8

inline constexpr qsizetype kCommandFrameSize = 16;
inline constexpr qsizetype kIdentityHeaderSize = 16;
inline constexpr quint32 kMaxIdentityPathBytes = 16384;
inline constexpr quint8 kFrameVersion = 1;

struct CommandFrame
{
    qint32 message = 0;
    quint32 marker1 = 0;
    quint32 marker2 = 0;

    friend bool operator==(const CommandFrame &, const CommandFrame &) = default;
};

struct InstanceIdentity
{
    qint64 processId = 0;
    QString programPath;
};

// A command frame for message with the given markers (by default the program's own).
QByteArray encodeCommandFrame(qint32 message, quint32 marker1, quint32 marker2);
QByteArray encodeCommandFrame(qint32 message);

// Whether message is one of the four command numbers.
bool isCommandMessage(qint32 message);

// Takes every command from the front of buffer, in order, and leaves in it only the bytes that
// may still become the start of a frame (fewer than kCommandFrameSize). A command is a frame with
// the magic, the version, one of the four numbers and both markers; anything else (another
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

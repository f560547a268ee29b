// The bytes another program sends to an instance, and the answer of a peer: the frame readers
// must take any bytes, in any pieces, without a fault, and agree with themselves.

#include "app/CommandFrame.h"
#include "common/RemoteCommands.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    // All at once, then in pieces whose sizes the first byte chooses: the same commands. What is
    // left waiting is at most the start of one frame: a plain one, or a named one with its word.
    QByteArray whole = bytes;
    const QList<CommandFrame> all = takeCommandFrames(&whole);
    if (whole.size() >= kNamedHeaderSize + qsizetype(kMaxStopwatchWordBytes))
        std::abort();
    for (const CommandFrame &frame : all) {
        if (!isCommandMessage(frame.message) || frame.marker1 != kRemoteMarker1 || frame.marker2 != kRemoteMarker2)
            std::abort();
    }
    const qsizetype piece = size > 0 ? 1 + data[0] % 23 : 1;
    QByteArray buffer;
    QList<CommandFrame> pieces;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        buffer += bytes.mid(at, piece);
        pieces += takeCommandFrames(&buffer);
    }
    if (pieces != all || buffer != whole)
        std::abort();

    // An identity frame read back is the one that would be written for it.
    QByteArray identityBytes = bytes;
    InstanceIdentity identity;
    const FrameStatus status = takeIdentityFrame(&identityBytes, &identity);
    if (status == FrameStatus::Complete) {
        const QByteArray again = encodeIdentityFrame(identity.processId, identity.programPath);
        if (!bytes.startsWith(again) || identityBytes != bytes.mid(again.size()))
            std::abort();
    } else if (identityBytes != bytes) {
        std::abort();
    }
    return 0;
}

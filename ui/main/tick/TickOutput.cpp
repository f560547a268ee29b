// The metronome's sound output through Qt Multimedia, built as the module lapsmith_tick. The
// program loads it (with Qt Multimedia and the sound server's libraries) at the first tick.

#include "ui/main/TickSound.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QByteArray>
#include <QIODevice>
#include <QMediaDevices>

#include <memory>
#include <type_traits>

namespace {

struct TickOutput
{
    QAudioFormat format;
    std::unique_ptr<QAudioSink> sink;
};

} // namespace

extern "C" {

Q_DECL_EXPORT int lapsmith_tick_interface()
{
    return LapsmithTickInterface;
}

Q_DECL_EXPORT void *lapsmith_tick_open(int sampleRate, int channelCount, int bitsPerSample)
{
    QAudioFormat format;
    if (bitsPerSample == 8)
        format.setSampleFormat(QAudioFormat::UInt8);
    else if (bitsPerSample == 16)
        format.setSampleFormat(QAudioFormat::Int16);
    else if (bitsPerSample == 32)
        format.setSampleFormat(QAudioFormat::Int32);
    else
        return nullptr;
    if (channelCount < 1 || channelCount > 8 || sampleRate < 1000 || sampleRate > 384000)
        return nullptr;
    format.setChannelCount(channelCount);
    format.setSampleRate(sampleRate);
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return nullptr;
    auto *output = new TickOutput;
    output->format = format;
    output->sink = std::make_unique<QAudioSink>(device, format);
    return output;
}

Q_DECL_EXPORT int lapsmith_tick_play(void *handle, const char *samples, qint64 size, qint64 leadMicroseconds)
{
    auto *output = static_cast<TickOutput *>(handle);
    if (!output || !samples || size < 0)
        return -1;
    const QAudioFormat &format = output->format;
    QAudioSink &sink = *output->sink;
    // Each tick goes to a new stream: one that ran dry skips what is written after the gap (the
    // server keeps its clock running), so the start of the tick would be lost. This also cuts
    // off a tick still playing, and the output opens again after a fault (the server went away).
    // A new stream joins a sink that has already mixed a little ahead, so its first milliseconds
    // may be dropped: the tick follows a short silence.
    sink.stop();
    QIODevice *device = sink.start();
    if (!device)
        return -1;
    const qsizetype frame = format.bytesPerFrame();
    const char silence = format.sampleFormat() == QAudioFormat::UInt8 ? char(0x80) : char(0);
    device->write(QByteArray(qsizetype(format.bytesForDuration(leadMicroseconds)) / frame * frame, silence));
    device->write(samples, size);
    const qint64 room = sink.bytesFree() / frame * frame;
    if (room > 0)
        device->write(QByteArray(qsizetype(room), silence));
    return 0;
}

Q_DECL_EXPORT void lapsmith_tick_close(void *handle)
{
    auto *output = static_cast<TickOutput *>(handle);
    if (!output)
        return;
    output->sink->stop();
    delete output;
}

} // extern "C"

// The program calls these through the types of the interface.
static_assert(std::is_same_v<decltype(&lapsmith_tick_interface), LapsmithTickInterfaceFunction>);
static_assert(std::is_same_v<decltype(&lapsmith_tick_open), LapsmithTickOpenFunction>);
static_assert(std::is_same_v<decltype(&lapsmith_tick_play), LapsmithTickPlayFunction>);
static_assert(std::is_same_v<decltype(&lapsmith_tick_close), LapsmithTickCloseFunction>);

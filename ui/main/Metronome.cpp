#include "ui/main/Metronome.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QFile>
#include <QIODevice>
#include <QMediaDevices>
#include <QtEndian>

#include <cstring>

namespace {

// The samples and their format from a PCM RIFF/WAVE file; empty when the file is not one.
QByteArray readWave(const QByteArray &file, QAudioFormat &format)
{
    const auto word = [&file](qsizetype at) { return qFromLittleEndian<quint16>(file.constData() + at); };
    const auto dword = [&file](qsizetype at) { return qFromLittleEndian<quint32>(file.constData() + at); };
    if (file.size() < 12 || std::memcmp(file.constData(), "RIFF", 4) != 0
        || std::memcmp(file.constData() + 8, "WAVE", 4) != 0)
        return {};
    bool haveFormat = false;
    qsizetype at = 12;
    while (file.size() - at >= 8) {
        const qsizetype size = dword(at + 4);
        const qsizetype body = at + 8;
        if (size > file.size() - body)
            return {};
        if (std::memcmp(file.constData() + at, "fmt ", 4) == 0 && size >= 16) {
            const int tag = word(body);
            const int channels = word(body + 2);
            const int rate = int(dword(body + 4));
            const int bits = word(body + 14);
            if (tag != 1 || channels < 1 || channels > 8 || rate < 1000 || rate > 384000)
                return {};
            if (bits == 8)
                format.setSampleFormat(QAudioFormat::UInt8);
            else if (bits == 16)
                format.setSampleFormat(QAudioFormat::Int16);
            else if (bits == 32)
                format.setSampleFormat(QAudioFormat::Int32);
            else
                return {};
            format.setChannelCount(channels);
            format.setSampleRate(rate);
            haveFormat = true;
        } else if (std::memcmp(file.constData() + at, "data", 4) == 0 && haveFormat) {
            const qsizetype frame = format.bytesPerFrame();
            return file.mid(body, size - size % frame);
        }
        at = body + size + (size & 1);
    }
    return {};
}

const qint64 leadMicroseconds = 50000;

} // namespace

Metronome::Metronome(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("metronome"));
}

Metronome::~Metronome()
{
    if (m_sink)
        m_sink->stop();
}

void Metronome::prepare()
{
    if (!m_loaded) {
        m_loaded = true;
        QFile file(QStringLiteral(":/METRONOMWAV"));
        if (file.open(QIODevice::ReadOnly))
            m_sound = readWave(file.readAll(), m_format);
    }
    if (!m_sink && !m_sound.isEmpty()) {
        // No output device (no sound server): the metronome stays silent and looks again
        // at the next tick.
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (!device.isNull())
            m_sink = std::make_unique<QAudioSink>(device, m_format);
    }
}

void Metronome::tick()
{
    ++m_ticks;
    prepare();
    if (!m_sink)
        return;
    // Each tick goes to a new stream: one that ran dry skips what is written after the gap (the
    // server keeps its clock running), so the start of the tick would be lost. This also cuts
    // off a tick still playing, and the output opens again after a fault (the server went away).
    // A new stream joins a sink that has already mixed a little ahead, so its first milliseconds
    // may be dropped: the tick follows a short silence.
    m_sink->stop();
    QIODevice *output = m_sink->start();
    if (!output)
        return;
    const qsizetype frame = m_format.bytesPerFrame();
    const char silence = m_format.sampleFormat() == QAudioFormat::UInt8 ? char(0x80) : char(0);
    output->write(QByteArray(qsizetype(m_format.bytesForDuration(leadMicroseconds)) / frame * frame, silence));
    output->write(m_sound);
    const qint64 room = m_sink->bytesFree() / frame * frame;
    if (room > 0)
        output->write(QByteArray(qsizetype(room), silence));
}

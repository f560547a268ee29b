#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QObject>

#include <memory>

class QAudioSink;

// The once-a-second tick. The sound is loaded when the metronome is switched on, so a program
// that never ticks never opens the audio device.
//
// Each tick is pushed to the audio output followed by silence up to the output's buffer size: a
// sound server starts a stream only once its buffer is full, so a bare tick (shorter than the
// buffer) would wait there until later ticks fill it, and several would sound at once or none.
class Metronome : public QObject
{
    Q_OBJECT

public:
    explicit Metronome(QObject *parent = nullptr);
    ~Metronome();

    // Loads the sound ahead of the first tick (when the metronome is switched on).
    void prepare();
    // Plays the tick from the start, cutting off one still playing.
    void tick();
    int tickCount() const { return m_ticks; }

private:
    QByteArray m_sound;
    QAudioFormat m_format;
    bool m_loaded = false;
    std::unique_ptr<QAudioSink> m_sink;
    int m_ticks = 0;
};

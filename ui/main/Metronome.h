#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QLibrary;

// The once-a-second tick. The sound is loaded when the metronome is switched on, so a program
// that never ticks never opens the audio device. The sound output is the module lapsmith_tick
// beside the program file (see TickSound.h), loaded with it; without the module, or without an
// output device, the metronome stays silent.
//
// Each tick is pushed to the audio output followed by silence up to the output's buffer size: a
// sound server starts a stream only once its buffer is full, so a bare tick (shorter than the
// buffer) would wait there until later ticks fill it, and several would sound at once or none.
class Metronome : public QObject
{
    Q_OBJECT

public:
    // modulePath: the sound output module's file; empty: tickModulePath().
    explicit Metronome(QObject *parent = nullptr, QString modulePath = QString());
    ~Metronome() override;

    // The module's file beside the program file.
    static QString tickModulePath();

    // Loads the sound ahead of the first tick (when the metronome is switched on).
    void prepare();
    // Plays the tick from the start, cutting off one still playing.
    void tick();
    int tickCount() const { return m_ticks; }
    // Whether an audio output is open (the module loaded and a device found).
    bool hasOutput() const { return m_output != nullptr; }

private:
    bool loadModule();

    struct Module;
    QString m_modulePath;
    QByteArray m_sound;
    int m_sampleRate = 0;
    int m_channels = 0;
    int m_bits = 0;
    bool m_loaded = false;
    std::unique_ptr<Module> m_module; // once tried: the functions found, or none
    void *m_output = nullptr;
    int m_ticks = 0;
};

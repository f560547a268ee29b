#pragma once

#include <QObject>

#include <memory>

class QSoundEffect;

// The once-a-second tick. The sound is loaded when the metronome is switched on, so a program
// that never ticks never opens the audio device.
class Metronome
{
public:
    Metronome();
    ~Metronome();

    // Loads the sound ahead of the first tick (when the metronome is switched on).
    void prepare();
    // Plays the tick from the start, cutting off one still playing.
    void tick();
    int tickCount() const { return m_ticks; }

private:
    std::unique_ptr<QSoundEffect> m_effect;
    int m_ticks = 0;
};

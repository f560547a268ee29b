#pragma once

// The metronome's sound output lives in a module of its own (lapsmith_tick, a shared library
// beside the program file), so that the audio libraries are loaded only once the metronome is
// turned on or ticks. The program finds these functions in it by name; the module exports
// nothing else. Every call comes from the user-interface thread.

#include <QtGlobal>

// The revision of this interface: lapsmith_tick_interface() returns it, and the program uses
// a module only when the numbers match.
inline constexpr int LapsmithTickInterface = 1;

extern "C" {

// Returns LapsmithTickInterface.
using LapsmithTickInterfaceFunction = int (*)();
// Opens a stream on the default audio output for PCM samples of the given rate, number of
// channels and bits per sample (8 unsigned, 16 or 32 signed); nullptr when there is no output
// device or the format is not one of these.
using LapsmithTickOpenFunction = void *(*)(int sampleRate, int channelCount, int bitsPerSample);
// Plays samples (whole frames) from the start as a new stream: leadMicroseconds of silence, the
// samples, then silence up to the output's buffer size. A tick still playing is cut off.
// Returns 0 when the output took the samples, -1 otherwise.
using LapsmithTickPlayFunction = int (*)(void *output, const char *samples, qint64 size, qint64 leadMicroseconds);
// Stops and frees an output made by the open function.
using LapsmithTickCloseFunction = void (*)(void *output);

} // extern "C"

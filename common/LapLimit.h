#pragma once

#include <QtGlobal>

// The most laps a stopwatch holds. The Lap command takes no lap beyond it, a results file with
// more is not loaded, and the settings file is sized so that a state of this many laps, written
// by the program, is always read back.
inline constexpr qsizetype kMaxLaps = 400'000;

// The longest line a lap takes in "Data.ini": the name "Lap399999=" (10 bytes), a value of at
// most 24 characters (the longest formatIniFloat writes, "-1.7976931348623157E308", has 23) and
// CR LF.
inline constexpr qint64 kMaxLapLineBytes = 10 + 24 + 2;

// Room in "Data.ini" for everything beside the laps: the program's own keys take less than
// 2 KB (the state, the options and the window placements); the rest is left for keys added by
// hand or by another version, which the program keeps as they are.
inline constexpr qint64 kSettingsRoomBytes = 2 * 1024 * 1024;

// The largest "Data.ini" read back, and written: 400,000 × 36 + 2,097,152 = 16,497,152 bytes.
inline constexpr qint64 kMaxSettingsFileBytes = kMaxLaps * kMaxLapLineBytes + kSettingsRoomBytes;

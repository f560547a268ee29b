#pragma once

// Rows whose point is the size alone (hundreds of thousands of laps) run in the plain build. A
// sanitizer build, many times slower, skips them: the code they run is the code the smaller rows
// run, and the size proves nothing more there. The test executables of a sanitizer build are
// compiled with LAPSMITH_SANITIZED (tests/CMakeLists.txt).

#include <QTest>

// Laps from this many on make a size-only row.
inline constexpr long long kSizeOnlyLaps = 100'000;

#ifdef LAPSMITH_SANITIZED
#define LAPSMITH_SKIP_SIZE_ONLY_ROW(laps)                                                          \
    do {                                                                                           \
        if ((laps) >= kSizeOnlyLaps)                                                               \
            QSKIP("a size-only row (hundreds of thousands of laps): the plain build runs it");    \
    } while (false)
#else
#define LAPSMITH_SKIP_SIZE_ONLY_ROW(laps)                                                          \
    do {                                                                                           \
    } while (false)
#endif

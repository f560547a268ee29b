#pragma once

// "lapsmith --export csv|json [FILE]": the stored stopwatch's laps written to FILE (atomically,
// as Save writes) or to standard output, without a window. The data file is only read, never
// written, so it is safe while the program runs: it is read whole into memory, any conversion a
// read makes happens on a copy.

#include "settings/DataFileLocation.h"
#include "common/DateTime.h"

#include <QString>

#include <cstdio>

// Exit codes: 0 written; 2 the format word is not "csv" or "json"; 3 the data file exists but
// cannot be read; 4 the output cannot be written. A missing data file is a reset stopwatch.
enum ExportExitCode { ExportWritten = 0, ExportBadUsage = 2, ExportUnreadableData = 3, ExportUnwritable = 4 };

// formatWord as given ("csv" or "json", case ignored); file empty or "-" for standard output.
// now is the clock reading the running stopwatch's total is taken at. Messages go to err.
int runLapExportCommand(const QString &formatWord, const QString &file, const DataFileLocation &location,
                        DateTime now, std::FILE *out, std::FILE *err);

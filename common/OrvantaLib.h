#pragma once

// The shared utility unit: paths, version strings, operating-system flags and small text helpers.
// Everything here needs QtCore only; the window helpers are in OrvantaLibGui.h.

#include "common/TextUtils.h"

#include <QString>

// Folder, one path separator unless Folder already ends in one, then Name (appended unchanged).
QString joinPath(const QString &folder, const QString &name);

// The compiled-in version strings: the first five characters of the file version ("4.0.0")
// and the whole product version ("4.0").
QString fileVersionString();
QString productVersionString();
QString appVersion();
QString appProductVersion();

// Operating-system flags fixed at start-up. On systems other than Windows both report the
// modern system.
bool isVistaOrLater();
bool isWin8OrLater();

// The unit's start-up step: records the two flags.
void orvantaLibStartup();

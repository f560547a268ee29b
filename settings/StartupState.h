#pragma once

#include <QString>
#include <QStringList>

// Set once by the settings unit's start-up step and only read afterwards.
extern QString documentsFolderPath; // the user's documents folder, ending in "/"; "/" when unknown
extern bool closeRequested;
extern bool startRequested;
extern bool stopRequested;
extern bool resetRequested;

// Creates the settings store, takes the documents folder, points the store at the data file of this run
// (DataFileLocation::findForProgram: the portable Data.ini beside the program when it may be
// written there, else the user's own; appIni->dataFile() tells which) and reads the switches.
// False when that file exists but could not be read or converted (the store's errorString() says
// why).
bool appIniClassStartup(const QStringList &arguments);
void appIniClassShutdown();

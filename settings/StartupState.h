#pragma once

#include <QString>
#include <QStringList>

// Set once by the settings unit's start-up step and only read afterwards.
extern QString programFolder;   // the program file's folder, ending in "/"
extern QString documentsFolderPath; // the user's documents folder, ending in "/"; "/" when unknown
extern bool closeRequested;
extern bool startRequested;
extern bool stopRequested;
extern bool resetRequested;

// Creates the settings store, takes the folders, points the store at programFolder + "Data.ini"
// and reads the switches. False when "Data.ini" exists but could not be read or converted
// (the store's errorString() says why).
bool appIniClassStartup(const QString &programFilePath, const QStringList &arguments);
void appIniClassShutdown();

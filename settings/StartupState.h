#pragma once

#include <QString>
#include <QStringList>

// Set once by the settings unit's start-up step and only read afterwards.
extern QString ProgramFolder;   // the program file's folder, ending in "/"
extern QString DocumentsFolder; // the user's documents folder, ending in "/"; "/" when unknown
extern bool CloseRequested;
extern bool StartRequested;
extern bool StopRequested;
extern bool ResetRequested;

// Creates the settings store, takes the folders, points the store at ProgramFolder + "Data.ini"
// and reads the switches. False when "Data.ini" exists but could not be read or converted
// (the store's errorString() says why).
bool AppIniClassStartup(const QString &programFilePath, const QStringList &arguments);
void AppIniClassShutdown();

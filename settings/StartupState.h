#pragma once

#include <QString>

// What this run was started for (the switches of its command line) and where its reports go.
// Built once at start-up and handed to what needs it.
struct StartupState
{
    QString documentsFolder = QStringLiteral("/"); // the user's documents folder, ending in "/"
    bool close = false; // end the other instances and start none
    bool start = false;
    bool stop = false;
    bool reset = false;
};

// The user's documents folder, ending in "/"; "/" when unknown.
QString userDocumentsFolder();

class AppIni;

// Points the program's settings store at the data file of this run
// (DataFileLocation::findForProgram: the portable Data.ini beside the program when it may be
// written there, else the user's own; store.dataFile() tells which).
// False when that file exists but could not be read or converted (the store's errorString() says
// why).
bool openProgramStore(AppIni &store);

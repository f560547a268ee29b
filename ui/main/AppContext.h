#pragma once

class AppIni;
class LanguageCatalog;
struct OrvantaTheme;

// What the program makes once at start-up and hands to its main window, which hands the parts on
// to what it builds: the settings store, the language catalog and the row palette. Each may be
// nullptr: then nothing is read or stored, the texts stay English, and the window paints with a
// palette of its own.
struct AppContext
{
    AppIni *store = nullptr;
    LanguageCatalog *languages = nullptr;
    OrvantaTheme *theme = nullptr; // filled by the main window when it is set up
};

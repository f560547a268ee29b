#pragma once

#include <QString>
#include <QStringList>

// The switches the program understands. A parameter is a switch when it is "-" or "/" followed
// by the switch's name, letter case ignored; everything else is ignored. The long options
// "--remote" and "--status" are written exactly so; the word after "--remote" is taken with it.
struct CommandLine
{
    bool close = false;
    bool start = false;
    bool stop = false;
    bool reset = false;
    bool uninstall = false;
    // "--export csv|json [FILE]": the word after it (empty when none) and the file (empty: none).
    bool exportLaps = false;
    QString exportFormat;
    QString exportFile;
    // "--remote WORD" or "--remote=WORD": a command for the running copy (app/RemoteControl.h).
    bool remote = false;
    QString remoteWord; // empty when --remote came last, without a word
    // "--status": the running copy's state, one line on standard output.
    bool status = false;
    // "--stopwatch NAME|N" or "--stopwatch=NAME|N": --remote and --status for that stopwatch.
    bool stopwatchGiven = false;
    QString stopwatch; // empty when --stopwatch came last, without a word
};

bool isSwitch(const QString &parameter, const QString &name);

// arguments without the program's own path.
CommandLine parseCommandLine(const QStringList &arguments);

#pragma once

#include "app/CommandFrame.h"
#include "app/InstanceBus.h"

#include <QList>
#include <QString>
#include <QStringList>

class Stopwatch;
class StopwatchSet;

#include <optional>

class OrvantaLang;

// The command-line modes that talk to the copy of the program that owns the stored stopwatch state:
// "--remote WORD" runs a command there, "--status" prints its state. Neither opens a window.

// The one line "--status" prints: "running" or "stopped", the total time and the lap time as the
// window shows them, and the number of laps, e.g. "running 00:01:02.50 00:00:12.25 3".
QString statusLine(const RemoteStatus &status);

// Runs the mode argc and argv ask for, before the program's application object exists (it makes
// a plain one of its own for the while). Returns the exit code when the program is done: 0 when
// the owner ran the command or told its state; 2 for an unknown or missing word; 1 when nothing
// took it. Returns nothing when the program is to start normally: then, for "--remote" with no
// copy running, *pendingMessage is the command to run once the stored state is restored (else 0).
std::optional<int> runRemoteControl(int argc, char **argv, int *pendingMessage);

// The stopwatch a --stopwatch word names among names (in order) and their numbers: the one of
// that name (letter case aside, spaces around the word ignored) or else, for a whole number, the
// one of that number; -1 for none.
int stopwatchForWord(const QStringList &names, const QList<int> &numbers, const QString &word);

// What a status request is answered with: the stopwatch's times as the window shows them (to the
// millisecond), its laps, and whether this copy owns the stored state.
RemoteStatus stopwatchStatus(const Stopwatch &stopwatch, bool ownsState);

// The named commands of the instance bus for a set of stopwatches: a word names one of the set's
// stopwatches by name or number (stopwatchForWord); run hands that stopwatch's index and the
// command to runCommand (which runs it the way the keys do); status tells that stopwatch.
InstanceBus::NamedCommands namedCommandsFor(const StopwatchSet *set, std::function<void(int index, int message)> runCommand);
// The same while the program shows one stopwatch: only "1" names it.
InstanceBus::NamedCommands namedCommandsForOne(std::function<void(int message)> runCommand, std::function<RemoteStatus()> status);

#pragma once

class StopwatchActions;

// Runs a command message that came from outside the window (another copy's --remote, the
// instance bus, D-Bus, a global key) through the stopwatch's own actions, so that it does what
// the key or menu item does: the same state change, save timer, title, display and floating
// window. Start, Stop, Lap and Start/Stop do nothing where their key would do nothing. Reset
// is the one difference: from outside it also resets a running stopwatch, stopping it first.
// Returns whether the command changed anything; false for numbers that are no stopwatch command
// (Exit and the status request belong to the window and the bus).
bool runOutsideCommand(StopwatchActions &actions, int message);

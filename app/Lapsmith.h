#pragma once

// The program's entry: start-up in its fixed order, the message loop, and shut-down.
int LapsmithMain(int argc, char **argv);

// Removes the run-at-log-in entry (the "UNINSTALL" switch). Nothing is registered yet, so there
// is nothing to remove.
void RemoveAutostartEntry();

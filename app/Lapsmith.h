#pragma once

// The program's entry: start-up in its fixed order, the message loop, and shut-down.
int lapsmithMain(int argc, char **argv);

// Removes the user's run-at-log-in entry (the "UNINSTALL" switch).
void removeAutostartEntry();

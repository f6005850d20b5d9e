#pragma once

struct LaunchOptions;

// Takes the single-instance lock, shows the main window and runs the event loop; 1 when
// another instance holds the lock (after telling the user).
int runPelmar(const LaunchOptions &options);

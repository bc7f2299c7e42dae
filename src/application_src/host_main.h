#pragma once
// The Linux host: what the phone's operating system does for the game (starting it, calling the
// frame callback on every display refresh), plus options for headless runs, tests and benchmarks.

namespace app {

// Parses the command line, runs the entry and drives the display link until the quit path has run.
// Returns the process exit code: the entry's code, 0 after a normal quit, 2 for bad options.
int host_main(int argc, char** argv);

}  // namespace app

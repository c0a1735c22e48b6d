#pragma once
// The start of vemoipclient-cli: its command line, a core application (no display, no widget),
// the service settings and hives the window would use, and the one command. main() only calls
// cliMain.

namespace vemo::cli {

// The exit codes are the table of cli_tables.h.
int cliMain(int argc, char** argv);

}  // namespace vemo::cli

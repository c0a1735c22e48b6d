#pragma once
// The client's start: options, environment, the main window and its start-up order, the message
// loop. main() only calls clientMain.

namespace vemo {

// Exit codes: 0 normal end (also through the exit path), 2 unusable options or service settings.
int clientMain(int argc, char** argv);

}  // namespace vemo

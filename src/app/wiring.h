#pragma once
// Where the subsystems attach to the main window: each one constructs its handler class (which
// takes the window and connects itself to controls and timers) and sets the hooks it provides.

namespace vemo {

class MainWindow;

void wireSubsystems(MainWindow& frm);

}  // namespace vemo

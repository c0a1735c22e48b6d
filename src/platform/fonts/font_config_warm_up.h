#pragma once
// Fontconfig's set-up (its configuration files parsed, its font caches read) run on a thread of
// its own from the first line of the process, while the UI thread loads the platform plugin and
// builds the application: the first text the first window lays out otherwise waits for it.
// Fontconfig keeps one process-wide configuration: Qt finds it made, or, asking before this is
// done, makes one itself and fontconfig keeps whichever is installed first.

#include <thread>

namespace vemo::platform {

class FontConfigWarmUp {
  public:
    FontConfigWarmUp();
    ~FontConfigWarmUp();
    FontConfigWarmUp(const FontConfigWarmUp&) = delete;
    FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

  private:
    std::thread thread_;
};

}  // namespace vemo::platform

#pragma once
// A flag the UI thread writes while worker threads read it.

#include <atomic>

namespace vemo {

class SharedFlag {
  public:
    SharedFlag(bool on = false) : on_(on) {}
    SharedFlag(const SharedFlag& other) : on_(other.on_.load()) {}
    SharedFlag& operator=(const SharedFlag& other) {
        on_.store(other.on_.load());
        return *this;
    }
    SharedFlag& operator=(bool on) {
        on_.store(on);
        return *this;
    }
    operator bool() const { return on_.load(); }

  private:
    std::atomic<bool> on_;
};

}  // namespace vemo

#pragma once
// Takes one capability out of the calling thread's effective set while this lives, as for a
// client started without it; the permitted set keeps it, so it comes back afterwards.
// Capabilities are per thread: other threads of the test keep theirs.

namespace vemo::test {

class DroppedCapability {
  public:
    explicit DroppedCapability(int capability);
    ~DroppedCapability();
    DroppedCapability(const DroppedCapability&) = delete;
    DroppedCapability& operator=(const DroppedCapability&) = delete;
    // False when the capability could not be dropped (or was not held to begin with).
    bool ok() const { return ok_; }

  private:
    int capability_;
    bool ok_ = false;
};

}  // namespace vemo::test

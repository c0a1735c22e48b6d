#pragma once
// A TUN interface with a point-to-point IPv4 address, up while the object lives (the kernel
// removes a non-persistent TUN interface when its descriptor closes).

#include <string>

namespace standInPppd {

class TunLink {
  public:
    TunLink() = default;
    ~TunLink();
    TunLink(const TunLink&) = delete;
    TunLink& operator=(const TunLink&) = delete;

    bool open(const std::string& name, const std::string& address, const std::string& peer,
              std::string* error);
    // Serves the link for ms (for ever when negative) or until a signal of signalFd arrives:
    // that signal's number then, 0 when the time ran out. Every IPv4 packet the host sends into the
    // link comes back from the peer with its addresses swapped, so both byte counters move; with
    // blackHole none comes back.
    int serveUntilSignal(int signalFd, int ms, bool blackHole = false);

  private:
    int fd_ = -1;
};

}  // namespace standInPppd

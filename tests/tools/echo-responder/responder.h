#pragma once
// The answering loop: reads echo requests from a raw socket and sends the answers its rules
// ask for, each when its delay has passed.

#include <chrono>
#include <cstdint>
#include <queue>
#include <string>
#include <vector>

#include "rules.h"

namespace echoResponder {

class Responder {
  public:
    explicit Responder(Options options) : options_(std::move(options)) {}
    ~Responder();
    // Opens the sockets; false with error set when that fails.
    bool open(std::string* error);
    // Answers until stdin closes or a termination signal arrives.
    void run();

  private:
    using Clock = std::chrono::steady_clock;
    struct Pending {
        Clock::time_point due;
        std::vector<std::uint8_t> packet;  // complete IPv4 packet to send
        in_addr_t to;
        bool operator>(const Pending& other) const { return due > other.due; }
    };

    void receiveRequest();
    void sendDue();
    int msUntilNextDue() const;
    void report(const char* what, in_addr_t address) const;

    Options options_;
    int listen_ = -1;
    int send_ = -1;
    std::priority_queue<Pending, std::vector<Pending>, std::greater<>> pending_;
};

}  // namespace echoResponder

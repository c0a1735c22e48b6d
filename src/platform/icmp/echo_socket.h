#pragma once
// One ICMP socket carrying one echo request and waiting for its answer.

#include <QString>
#include <cstdint>
#include <memory>

#include "platform/icmp/icmp.h"
#include "platform/icmp/icmp_packet.h"
#include "platform/icmp/linux_icmp.h"

namespace vemo::platform {

class EchoSocket {
  public:
    // Opens a socket of the kind asked for (Automatic: ping socket, raw when refused); null with
    // error set when none could be opened.
    static std::unique_ptr<EchoSocket> open(IcmpSocketKind kind, QString* error);
    ~EchoSocket();
    EchoSocket(const EchoSocket&) = delete;
    EchoSocket& operator=(const EchoSocket&) = delete;

    bool isRaw() const { return raw_; }
    // destination in network byte order.
    EchoResult exchange(std::uint32_t destination, const EchoRequest& request,
                        const icmp::EchoKey& key);

  private:
    EchoSocket(int fd, bool raw) : fd_(fd), raw_(raw) {}
    bool configure(int ttl, QString* error);
    bool send(std::uint32_t destination, const EchoRequest& request, const icmp::EchoKey& key,
              QString* error);
    // Reads one queued datagram; returns the answer if it is ours.
    icmp::Answer readAnswer(std::uint32_t destination, const icmp::EchoKey& key, QString* from);
    icmp::Answer readQueuedError(const icmp::EchoKey& key, QString* from);

    int fd_;
    bool raw_;
};

}  // namespace vemo::platform

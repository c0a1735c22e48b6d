#pragma once
// ICMP echo over Linux sockets: a ping socket (SOCK_DGRAM, IPPROTO_ICMP) where the ping group
// range allows it, a raw socket otherwise. Every call opens its own socket and sends one
// request with its own sequence and payload cookie, so concurrent calls never take each
// other's answers.

#include <QString>
#include <atomic>
#include <cstdint>

#include "platform/icmp/icmp.h"

namespace vemo::platform {

enum class IcmpSocketKind {
    Automatic,   // ping socket, raw socket when the ping socket is refused
    PingSocket,  // ping socket only
    RawSocket,   // raw socket only (needs CAP_NET_RAW)
};

struct IcmpSettings {
    IcmpSocketKind kind = IcmpSocketKind::Automatic;
    // Network namespace the requests are sent from and names are resolved in ("" = our own);
    // a bare name means /run/netns/<name>.
    QString netns;
};

class LinuxIcmp : public Icmp {
  public:
    explicit LinuxIcmp(IcmpSettings settings = {});
    EchoResult echo(const EchoRequest& request) override;

  private:
    IcmpSettings settings_;
    std::atomic<std::uint32_t> nextTag_;
};

}  // namespace vemo::platform

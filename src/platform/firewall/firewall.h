#pragma once
// The client's own firewall table, "table inet vemoipclient": while it is in place, IPv6 leaves
// the machine only over loopback and link-local addresses (neighbour and router discovery
// included), so no IPv6 packet goes around an IPv4 tunnel or the cut-off. No other table is
// ever touched.

#include <QString>
#include <memory>

namespace vemo::platform {

class Firewall {
  public:
    virtual ~Firewall() = default;
    // Puts the table in place, replacing one of ours that is there, in one transaction. False
    // when it could not be made (no nftables in the kernel, no CAP_NET_ADMIN); error() says why.
    virtual bool blockIpv6() = 0;
    // Removes the table; true also when there was none (or nftables is missing, so there can be
    // none).
    virtual bool removeTable() = 0;
    // Whether the table is in place now.
    virtual bool tablePresent() = 0;
    // The last failure's message.
    virtual QString error() const = 0;
};

// The table through libnftables, in the calling thread's network namespace.
std::unique_ptr<Firewall> makeNftablesFirewall();

}  // namespace vemo::platform

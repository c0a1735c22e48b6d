#pragma once
// The client's own firewall table, "table inet vemoipclient". It holds up to two parts:
// - IPv6 kept on the link: IPv6 leaves the machine only over loopback and link-local addresses
//   (neighbour and router discovery included), so no IPv6 packet goes around an IPv4 tunnel or
//   the cut-off.
// - The IPv4 part, while the cut-off holds or a tunnel that carries everything is up: IPv4
//   leaves freely only over loopback and the tunnel; over any other interface only to what
//   dialing and the local network need (the line's server, the relay, the local DNS servers,
//   the connected networks, DHCP). A route put back by another program
//   or a socket bound to the LAN device still gets nowhere. DNS besides goes only to the chosen
//   servers, over every interface but loopback, so no query leaves in the clear around them.
// No other table is ever touched.

#include <QString>
#include <QStringList>
#include <memory>

namespace vemo::platform {

// What the table holds. Addresses are IPv4 dotted quads, networks "a.b.c.d/len"; every value is
// checked before anything reaches nftables, and one bad value fails the whole call.
struct FirewallPolicy {
    bool blockIpv6 = false;

    // The IPv4 part (named for the cut-off, which also holds it while no tunnel is up).
    bool cutOff = false;
    // The tunnel's interface; "" while no tunnel is up.
    QString tunnelInterface;
    // The line's server: PPTP (TCP 1723, GRE) and L2TP (UDP 1701) to it pass. "" when not known.
    QString serverAddress;
    // The relay the line is reached through, any protocol; "" when none.
    QString relayAddress;
    // DNS servers of the local network: UDP and TCP port 53 to them pass.
    QStringList localDnsServers;
    // Networks on the machine's own links, any protocol.
    QStringList connectedNetworks;
    // The servers the client set for the tunnel: while the cut-off holds, DNS to any other
    // server is dropped (to localDnsServers too unless keepLocalDns).
    QStringList dnsServers;
    bool keepLocalDns = false;
};

class Firewall {
  public:
    virtual ~Firewall() = default;
    // Puts the table for the policy in place, replacing one of ours that is there, in one
    // transaction: the old table stays until the new one is accepted. False when a value of the
    // policy is not valid or the table could not be made (no nftables in the kernel, no
    // CAP_NET_ADMIN); error() says why.
    virtual bool applyPolicy(const FirewallPolicy& policy) = 0;
    // The table with only IPv6 kept on the link.
    bool blockIpv6() {
        FirewallPolicy policy;
        policy.blockIpv6 = true;
        return applyPolicy(policy);
    }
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

// The nftables text that puts the policy's table in place, or "" with *error set when a value
// is not valid.
QString nftablesPolicyText(const FirewallPolicy& policy, QString* error);

}  // namespace vemo::platform

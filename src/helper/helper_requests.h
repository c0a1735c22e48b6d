#pragma once
// What the helper accepts from a caller. Every check anchors at both ends of the text and
// whatever the window already checked is checked again here: the bus is open to any program
// the user runs.

#include <QString>
#include <vector>

#include "platform/netlink/net_tables.h"

namespace vemo::helper {

// The longest user name or password a dial carries.
inline constexpr qsizetype kMaxCredentialLength = 256;
// The most DNS servers one list sets.
inline constexpr int kMaxDnsServers = 4;

// A dotted IPv4 address: four decimal numbers of 0..255 without leading zeros.
bool isIpv4Address(const QString& text);
// A host name or a dotted IPv4 address a tunnel may be dialed to, or a relay reached by a host
// route: never the unspecified or broadcast address, a multicast address, or the network or
// broadcast address of a network the host is connected to (read from the calling thread's
// network namespace; a dotted address is refused when the host's addresses cannot be read).
// A loopback server is accepted: its line gets no host route.
bool isServerAddress(const QString& text);
// The same against the given interface addresses.
bool isServerAddress(const QString& text, const std::vector<platform::AddrRow>& addresses);
// "" (no servers of the user's own) or 1..kMaxDnsServers IPv4 addresses joined by ",", each one
// a server may stand at (the refusals of isServerAddress; a loopback resolver is accepted).
bool isDnsServerList(const QString& text);
bool isDnsServerList(const QString& text, const std::vector<platform::AddrRow>& addresses);
// 1..kMaxCredentialLength characters, none of them a control character.
bool isCredential(const QString& text);

}  // namespace vemo::helper

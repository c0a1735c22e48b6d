#pragma once
// What the helper accepts from a caller. Every check anchors at both ends of the text and
// whatever the window already checked is checked again here: the bus is open to any program
// the user runs.

#include <QString>

namespace vemo::helper {

// The longest user name or password a dial carries.
inline constexpr qsizetype kMaxCredentialLength = 256;
// The most DNS servers one list sets.
inline constexpr int kMaxDnsServers = 4;

// A dotted IPv4 address: four decimal numbers of 0..255 without leading zeros.
bool isIpv4Address(const QString& text);
// A host name or a dotted IPv4 address a tunnel may be dialed to.
bool isServerAddress(const QString& text);
// "" (no servers of the user's own) or 1..kMaxDnsServers IPv4 addresses joined by ",".
bool isDnsServerList(const QString& text);
// 1..kMaxCredentialLength characters, none of them a control character.
bool isCredential(const QString& text);

}  // namespace vemo::helper

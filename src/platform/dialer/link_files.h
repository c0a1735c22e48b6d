#pragma once
// What the system tells about a running link: pppd's link pid file, the interface's byte
// counters and its IPv4 address.

#include <QString>
#include <optional>

#include "platform/dialer/dialer.h"

namespace vemo::platform {

// "<folder>/ppp-<linkName>.pid".
QString linkPidFilePath(const QString& folder, const QString& linkName);
// The interface named on the second line of a link pid file's text (pppd writes its pid, then
// the interface), without surrounding blanks; "" when there is none. Only the first 4096 bytes
// count.
QString interfaceFromLinkPidText(const QByteArray& text);
// The same, read from the file at path.
QString interfaceFromLinkPidFile(const QString& path);

// tx_bytes and rx_bytes of "<statisticsFolder>/<ifname>/statistics"; nothing when unreadable.
std::optional<ByteCounts> interfaceByteCounts(const QString& statisticsFolder,
                                              const QString& interfaceName);

// The interface's IPv4 address (dotted) in the calling thread's network namespace; "" when it
// has none.
QString interfaceIpv4Address(const QString& interfaceName);

}  // namespace vemo::platform

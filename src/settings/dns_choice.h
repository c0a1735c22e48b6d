#pragma once
// The DNS choices of the settings dialog and what confirming one does to the DNS servers. The
// choice itself is not stored: it is applied at once.

#include <QString>
#include <optional>

namespace vemo {

class DnsManager;

enum class DnsChoice {
    Keep,          // the current servers stay
    RecoverLocal,  // the local adapter's own servers come back
    DnsPod,
    Ali,
    OpenDns,
    Secure,
    Custom,  // the typed list
};

// The servers a preset applies ("" for the choices without a fixed list).
QString presetServers(DnsChoice choice);

// The typed list as it is applied: its comma-separated entries without the blanks around them,
// joined by ","; nothing when an entry is not a dotted IPv4 address (empty entries included).
std::optional<QString> customServerList(const QString& text);

enum class DnsOutcome {
    Done,                // applied, or nothing to apply; write failures are not told
    CustomEmpty,         // the typed list is blank: nothing changed
    CustomNotAddresses,  // the typed list is not addresses: nothing changed
};

// Applies the choice through dns (nothing happens without one). The local servers come back
// only when the client has changed them (DnsServersState::ClientSet). A list is set for the local
// adapter and then, when that worked, for the tunnel's adapter.
DnsOutcome applyDnsChoice(DnsManager* dns, DnsChoice choice, const QString& customText);

}  // namespace vemo

/*
 * Answers yes or no to whether server addresses, DNS server lists and credentials may be used. The
 * address checks come in pairs: the one-argument form reads the host's interface addresses and
 * hands them to the two-argument form, which holds the rules and reads nothing itself. Text that
 * is not dotted IPv4 is judged as a host name for a server and refused in a DNS list.
 */
#include "helper/helper_requests.h"

#include <QRegularExpression>
#include <QStringList>
#include <QtEndian>
#include <memory>
#include <optional>

#include "net/iphelper.h"
#include "net/route_manager.h"
#include "platform/dialer/outside_input.h"

namespace vemo::helper {

bool isIpv4Address(const QString& text) {
    static const QRegularExpression dotted(
        QStringLiteral("\\A(?:(?:25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])\\.){3}"
                       "(?:25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])\\z"));
    return dotted.match(text).hasMatch();
}

namespace {

// The host's interface addresses, read anew for each request: networks come and go.
std::optional<std::vector<platform::AddrRow>> hostAddresses() {
    const std::unique_ptr<platform::NetTables> tables = platform::makeRtNetlinkTables();
    std::vector<platform::AddrRow> rows;
    if (!tables || tables->readAddresses(rows) != 0) return std::nullopt;
    return rows;
}

// An IPv4 address a single host may stand at; loopback (the line's own machine) aside, the
// route manager's own rule.
bool isHostAddress(const QString& text, const std::vector<platform::AddrRow>& addresses) {
    const quint32 address = ipv4FromText(text);
    return (qFromBigEndian(address) >> 24) == 127u || isHostRouteDestination(address, addresses);
}

}  // namespace

bool isServerAddress(const QString& text, const std::vector<platform::AddrRow>& addresses) {
    if (!isIpv4Address(text)) return platform::isHostNameOrIpv4(text);
    return isHostAddress(text, addresses);
}

bool isServerAddress(const QString& text) {
    // A host name is settled without reading the interface table, so a failed read refuses dotted
    // addresses only.
    if (!isIpv4Address(text)) return platform::isHostNameOrIpv4(text);
    const auto addresses = hostAddresses();
    return addresses && isServerAddress(text, *addresses);
}

bool isDnsServerList(const QString& text, const std::vector<platform::AddrRow>& addresses) {
    if (text.isEmpty()) return true;
    const QStringList servers = text.split(QLatin1Char(','));
    if (servers.size() > kMaxDnsServers) return false;
    for (const QString& server : servers)
        if (!isIpv4Address(server) || !isHostAddress(server, addresses)) return false;
    return true;
}

bool isDnsServerList(const QString& text) {
    if (text.isEmpty()) return true;
    const auto addresses = hostAddresses();
    return addresses && isDnsServerList(text, *addresses);
}

bool isCredential(const QString& text) {
    return !text.isEmpty() && text.size() <= kMaxCredentialLength &&
           !platform::hasControlCharacter(text);
}

}  // namespace vemo::helper

/*
 * Turns a DNS choice into calls on the DNS manager. applyDnsChoice either returns early, restores
 * the local servers, or ends up with one comma-separated list, preset or typed, that goes to
 * setServers. A typed list is checked in full before the manager is called, so a refused one
 * changes nothing.
 */
#include "settings/dns_choice.h"

#include <QStringList>

#include "net/dns_manager.h"
#include "platform/resolver/ipv4_text.h"

namespace vemo {

namespace {

// Kept hands the remembered list back, while Adapter passes kNoList in place of a list. Only
// setLocalDns is called here, not setVpnDns.
void recoverLocalServers(DnsManager& dns) {
    if (dns.state() != DnsServersState::ClientSet) return;
    // Without a recorded source the client never read the local servers: nothing to put back.
    if (dns.localServersSource() == LocalServersSource::Kept)
        dns.setLocalDns(dns.localServers());
    else if (dns.localServersSource() == LocalServersSource::Adapter)
        dns.setLocalDns(DnsManager::kNoList);
}

void setServers(DnsManager& dns, const QString& servers) {
    if (dns.setLocalDns(servers)) dns.setVpnDns(servers);
}

}  // namespace

QString presetServers(DnsChoice choice) {
    switch (choice) {
        case DnsChoice::DnsPod:
            return QStringLiteral("119.29.29.29,182.254.116.116");
        case DnsChoice::Ali:
            return QStringLiteral("223.5.5.5,223.6.6.6");
        case DnsChoice::OpenDns:
            return QStringLiteral("208.67.222.222,208.67.220.220");
        case DnsChoice::Secure:
            return QStringLiteral("114.114.114.119,114.114.115.119");
        case DnsChoice::Keep:
        case DnsChoice::RecoverLocal:
        case DnsChoice::Custom:
            break;
    }
    return {};
}

std::optional<QString> customServerList(const QString& text) {
    QStringList servers;
    for (const QString& entry : text.split(QLatin1Char(','))) {
        const QString server = entry.trimmed();
        if (!platform::isIpv4Text(server)) return std::nullopt;
        servers << server;
    }
    return servers.join(QLatin1Char(','));
}

DnsOutcome applyDnsChoice(DnsManager* dns, DnsChoice choice, const QString& customText) {
    QString servers;
    switch (choice) {
        case DnsChoice::Keep:
            return DnsOutcome::Done;
        case DnsChoice::RecoverLocal:
            if (dns) recoverLocalServers(*dns);
            return DnsOutcome::Done;
        case DnsChoice::Custom: {
            // Must come before the parsing: a blank text splits into one empty entry and would be
            // reported as CustomNotAddresses.
            if (customText.trimmed().isEmpty()) return DnsOutcome::CustomEmpty;
            const std::optional<QString> typed = customServerList(customText);
            if (!typed) return DnsOutcome::CustomNotAddresses;
            servers = *typed;
            break;
        }
        case DnsChoice::DnsPod:
        case DnsChoice::Ali:
        case DnsChoice::OpenDns:
        case DnsChoice::Secure:
            servers = presetServers(choice);
            break;
    }
    // Tested only now, so a typed list is judged the same way without a manager.
    if (dns) setServers(*dns, servers);
    return DnsOutcome::Done;
}

}  // namespace vemo

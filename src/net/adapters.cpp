// Adapter records: a non-loopback link with its IPv4 addresses, the gateways of its default
// routes and the resolver's servers for it.
#include <cerrno>

#include "net/host_tables.h"
#include "platform/resolver/resolver.h"

namespace vemo {

namespace {

// A list of the record: room for 2 entries, doubled when full; entries past the count are "".
void appendEntry(QStringList& list, int& count, const QString& text) {
    // With 2 slots and count 2, the third entry grows the list to 4 and lands in slot 2, leaving
    // slot 3 empty. The list size is therefore not the number of entries; count is.
    if (count >= list.size()) {
        qsizetype room = list.isEmpty() ? 2 : list.size() * 2;
        while (list.size() < room) list.append(QString());
    }
    list[count++] = text;
}

// Two empty slots from the start keep index 0 readable even when no entry is ever added.
QStringList emptyList() {
    return {QString(), QString()};
}

// Dotted text as the system's address strings carry it (no padding).
QString dotted(quint32 address) {
    return ipv4Text(address).remove(QLatin1Char(' '));
}

// The current address and mask start as the zero address in ipv4Text()'s own form, not through
// dotted(), and keep it when the link has no address.
AdapterInfo freshRecord() {
    AdapterInfo a;
    a.IPAddressList = a.IPMaskList = a.GatewayList = a.DHCPServer = emptyList();
    a.DNSServerList = emptyList();
    a.CurrIPAddress = a.CurrIPMask = ipv4Text(0);
    return a;
}

AdapterInfo adapterOf(const platform::LinkRow& link,
                      const std::vector<platform::AddrRow>& addresses,
                      const std::vector<ForwardRow>& routes, platform::ResolverBackend* resolver) {
    AdapterInfo a = freshRecord();
    a.AdapterName = link.name;
    a.Description = link.alias.isEmpty() ? link.name : link.alias;
    a.MacAddress = macAddressText(reinterpret_cast<const quint8*>(link.mac.constData()),
                                  static_cast<int>(link.mac.size()));
    a.Index = link.index;
    a.aType = link.ifType;
    // Counts in step with IPAddressTot, so that a mask has the same index as its address.
    int maskCount = 0;
    for (const auto& addr : addresses) {
        if (addr.interfaceIndex != link.index) continue;
        // One dynamic address is enough to mark the whole adapter as using DHCP.
        if (addr.dynamic) a.DHCPEnabled = 1;
        appendEntry(a.IPAddressList, a.IPAddressTot, dotted(addr.addr));
        appendEntry(a.IPMaskList, maskCount, dotted(addr.mask));
    }
    // A link without addresses still gets one zero address and mask, so its IPAddressTot is 1, not
    // 0.
    if (a.IPAddressTot == 0) {
        appendEntry(a.IPAddressList, a.IPAddressTot, dotted(0));
        appendEntry(a.IPMaskList, maskCount, dotted(0));
    } else {
        a.CurrIPAddress = a.IPAddressList[0];
        a.CurrIPMask = a.IPMaskList[0];
    }
    // Destination and mask both 0 mark a default route; each one on this link adds its next hop as
    // a gateway.
    for (const auto& r : routes)
        if (r.dest == 0 && r.mask == 0 && r.interfaceIndex == link.index)
            appendEntry(a.GatewayList, a.GatewayTot, dotted(r.nextHop));
    if (resolver) {
        for (const auto& server : resolver->activeServers(link.name))
            appendEntry(a.DNSServerList, a.DNSServerTot, server);
        // The first server in the resolver's order, or "" when it names none.
        a.CurrentDNSServer = a.DNSServerList[0];
    }
    return a;
}

}  // namespace

// Returns 0 or an error code, with count left at 0 on failure. When the tables are unavailable
// records keeps its old content; a later read failure leaves it empty.
int HostTables::adapters(int& count, std::vector<AdapterInfo>& records) const {
    count = 0;
    if (!available()) return kIpHelperUnavailable;
    records.clear();
    std::vector<platform::LinkRow> links;
    std::vector<platform::AddrRow> addresses;
    if (int e = tables_->readLinks(links)) return e;
    if (int e = tables_->readAddresses(addresses)) return e;
    auto routes = forwardRows();
    if (!routes) return EIO;
    for (const auto& link : links)
        if (!link.loopback) records.push_back(adapterOf(link, addresses, *routes, resolver_));
    count = static_cast<int>(records.size());
    return 0;
}

}  // namespace vemo

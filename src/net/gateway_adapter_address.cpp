#include "net/gateway_adapter_address.h"

#include <QStringList>

#include "core/comm.h"
#include "core/held_text.h"
#include "net/host_tables.h"

namespace vemo {

namespace {

const QString kSeparator = QStringLiteral("|");

// Slot 3 of a route line is its next hop.
QString firstRouteGateway(const HostTables& tables) {
    QStringList routes;
    tables.routeLines(&routes);
    if (routes.isEmpty()) return {};
    return deleteSpaces(splitTen(routes.first(), kSeparator)[2]);
}

}  // namespace

QString gatewayAdapterMac(const HostTables& tables) {
    const QString gateway = firstRouteGateway(tables);
    if (gateway.isEmpty()) return {};
    QStringList adapters;
    tables.adapterLines(&adapters);
    // On an adapter's detail line slot 3 is its hardware address and slot 5 its first gateway.
    for (const QString& line : adapters) {
        const auto pieces = splitFive(line, kSeparator);
        if (deleteSpaces(pieces[4]) == gateway) return deleteSpaces(pieces[2]);
    }
    return {};
}

}  // namespace vemo

#include "net/gateway_adapter_address.h"

#include <QStringList>

#include "core/comm.h"
#include "core/held_text.h"
#include "net/iphelper.h"

namespace vemo {

namespace {

const QString kSeparator = QStringLiteral("|");

// Slot 3 of a route line is its next hop.
QString firstRouteGateway() {
    QStringList routes;
    getroutelines(&routes);
    if (routes.isEmpty()) return {};
    return delspace(split10(routes.first(), kSeparator)[2]);
}

}  // namespace

QString getmacaddress() {
    const QString gateway = firstRouteGateway();
    if (gateway.isEmpty()) return {};
    QStringList adapters;
    getadapterlines(&adapters);
    // On an adapter's detail line slot 3 is its hardware address and slot 5 its first gateway.
    for (const QString& line : adapters) {
        const auto pieces = split5(line, kSeparator);
        if (delspace(pieces[4]) == gateway) return delspace(pieces[2]);
    }
    return {};
}

}  // namespace vemo

#pragma once
// The hardware address of the adapter that holds the host's default gateway, as the account
// service records it with a registration.

#include <QString>

namespace vemo {

class HostTables;

// The gateway of the first row of the sorted forwarding table (normally the default route),
// then the first adapter whose first gateway is that address: its hardware address without
// spaces ("0A-1B-2C-3D-4E-5F"). "" when there is no route, the first row has no gateway text or
// no adapter matches.
QString gatewayAdapterMac(const HostTables& tables);

}  // namespace vemo

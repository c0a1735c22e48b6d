#pragma once
// The first L2TP dial on a machine: L2TP is dialed without IPsec, which the remote access
// parameters key records as ProhibitIpSec = 1; the first time, the value is written and the
// network services are restarted so that they pick it up. Without the key (no L2TP on this
// machine) the connect ends with its message.

namespace vemo {

struct ConnectionContext;
class DisconnectProcedure;

// True when the connect goes on; false after the message and the disconnect.
bool prepareL2tp(ConnectionContext& context, DisconnectProcedure& disconnect);

// Writes ProhibitIPSec = 1 (creating the key), then restarts the network service host when
// one runs and waits for the services to come back.
void restartVpnServices(const ConnectionContext& context);

}  // namespace vemo

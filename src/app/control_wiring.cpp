#include "app/control_wiring.h"

#include <QLoggingCategory>

#include "app/client_session.h"
#include "app/main_window.h"
#include "platform/control/control_service.h"
#include "platform/dialer/dialer.h"
#include "vpn/vpn_engine.h"

namespace vemo {

namespace {

Q_LOGGING_CATEGORY(windowLog, "vemoipclient.window")

// What the helper's State tells of a tunnel, from the window's own connection.
platform::ControlStatus connectionStatus(const ConnectionState& connection,
                                         platform::Dialer* dialer) {
    platform::ControlStatus status;
    status.connected = connection.connected;
    status.line = connection.line;
    if (!connection.connected) return status;
    if (dialer)
        status.interfaceName =
            dialer->currentStatus(static_cast<quint32>(connection.handle)).interfaceName;
    if (connection.since.isValid()) status.upSince = connection.since.toSecsSinceEpoch();
    return status;
}

}  // namespace

void wireControl(MainWindow& frm, VpnEngine& engine) {
    const ConnectionState& connection = frm.session().connection;
    auto* service = new platform::ControlService(
        {[&connection, &engine] { return connectionStatus(connection, engine.context().dialer); },
         [&engine] { engine.nextLine(); }, [&engine] { engine.disconnectByUser(); },
         // Connected, or a dial (the user's, a redial, a line change) on its way.
         [&connection] { return connection.connected || connection.handle != 0; }},
        QString(), &engine);
    switch (service->publish()) {
        case platform::ControlService::Publication::Published:
            return;
        case platform::ControlService::Publication::NameTaken:
            qCWarning(windowLog) << "not on the session bus:" << service->error();
            break;
        case platform::ControlService::Publication::Failed:
            qCInfo(windowLog) << "not on the session bus:" << service->error();
            break;
    }
    delete service;
}

}  // namespace vemo

#include "app/control_wiring.h"

#include <QLoggingCategory>

#include "app/client_session.h"
#include "app/main_window.h"
#include "platform/clock/clock.h"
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
    if (!connection.connected) return status;
    status.line = connection.line;
    if (dialer)
        status.interfaceName =
            dialer->currentStatus(static_cast<quint32>(connection.handle)).interfaceName;
    if (connection.upSince.isValid()) status.upSince = connection.upSince.toSecsSinceEpoch();
    return status;
}

}  // namespace

void wireControl(MainWindow& frm, VpnEngine& engine) {
    const ConnectionState& connection = frm.session().connection;
    auto* service = new platform::ControlService(
        {[&connection, &engine] { return connectionStatus(connection, engine.context().dialer); },
         [&engine] { engine.nextLine(); }, [&engine] { engine.disconnectByUser(); },
         // Connected, or a dial (the user's, a redial, a line change) on its way; a failed
         // dial leaves its handle behind, so the handle says nothing here.
         [&connection, &engine] {
             const platform::Timer* dialing = engine.timers().dialStatus;
             return connection.connected || (dialing && dialing->enabled()) ||
                    engine.changingLine();
         }},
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

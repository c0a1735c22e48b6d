/*
 * Takes a connection down in a fixed order: the flag and the view first, then the timers, the
 * hang-up and last the routes. The hang-up part can also run alone, which the connection monitor
 * uses after a failed dial.
 */
#include "vpn/disconnect_procedure.h"

#include "core/client_context.h"
#include "core/connection_state.h"
#include "core/localization.h"
#include "net/route_steps.h"
#include "platform/clock/clock.h"
#include "platform/dialer/dial_cleanup.h"
#include "platform/dialer/dialer.h"
#include "vpn/connection_context.h"
#include "vpn/connection_looks.h"
#include "vpn/connection_view.h"

namespace vemo {

namespace {

// pppd's own exit work (LCP terminate, the default route it replaced) comes before a kill.
constexpr int kHangUpWaitMs = platform::kPppdExitGraceMs;

}  // namespace

void DisconnectProcedure::run(bool stopLineChange) {
    const ConnectionTimers& t = context_.timers;
    ConnectionView& view = *context_.view;
    context_.connection->connected = false;
    showIdleLook(context_);
    view.showText(ConnectionField::Panel0,
                  context_.ui().text(QStringLiteral("Disconnected"), QStringLiteral("连接已断开")));
    view.showText(ConnectionField::Status, context_.ui().text(QStringLiteral("Disconected"),
                                                              QStringLiteral("连接已经断开")));
    // The last line and traffic texts stay readable; only the connected colour goes.
    view.setHighlighted(ConnectionField::Line, false);
    view.setHighlighted(ConnectionField::Traffic, false);
    context_.dialer->resetByteCounts();
    // showIdleLook has already stopped traffic, statusCheck and dateCheck. Drop detection goes off
    // before the hang-up, so a wanted disconnect is not taken for a drop.
    setTimers({t.dialDeadline, t.dropCheck}, false);
    hangUpVpn();
    // With false the automatic line change stays as it was and can go on after this disconnect.
    if (stopLineChange) setTimers({t.lineChange}, false);
    context_.routes->releaseRoutes();
    view.showText(ConnectionField::LocalAddress, QString());
}

void DisconnectProcedure::hangUpVpn() {
    hangUpDial();
    if (context_.commands.dialChanged) context_.commands.dialChanged();
}

void DisconnectProcedure::hangUpDial() {
    platform::Dialer& dialer = *context_.dialer;
    ConnectionState& state = *context_.connection;
    // The handle is forgotten only after a successful hang-up; otherwise it stays for another try.
    if (state.handle != 0 && dialer.hangUp(static_cast<quint32>(state.handle), kHangUpWaitMs) ==
                                 platform::RasCode::kSuccess)
        state.handle = 0;
    // As with the RAS call of this name, success means that no entry has the name yet, so nothing
    // is left to remove.
    if (dialer.validateEntryName(state.entryName) == platform::RasCode::kSuccess) return;
    const std::optional<platform::ActiveConnection> active = dialer.firstActiveConnection();
    // The name must match, so that another connection of the user is not cut.
    if (active && active->entryName == state.entryName)
        dialer.hangUp(active->handle, kHangUpWaitMs);
    dialer.deleteEntry(state.entryName);
}

}  // namespace vemo

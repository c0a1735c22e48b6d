/*
 * Connects the window's hooks and version timer to two heap objects that work on the session's
 * account, connection and context. Call it once per window: a second call would replace the hooks
 * but add another reminder connection to the timer.
 */
#include "app/account_checks_wiring.h"

#include "account/account_checks.h"
#include "account/current_address_query.h"
#include "app/client_session.h"
#include "app/main_window.h"
#include "platform/clock/clock.h"
#include "vpn/vpn_engine.h"

namespace vemo {

AccountCheckHandlers wireAccountChecks(MainWindow& frm, VpnEngine& engine) {
    AccountCheckHandlers built;
    AccountCheckControls controls;
    controls.window = &frm;
    controls.statusLabel = frm.statusLabel;
    controls.versionCheckTimer = frm.versionCheckTimer;
    const auto disconnect = [&frm] {
        if (frm.hooks.disconnectLine) frm.hooks.disconnectLine();
    };
    AccountSession& account = frm.session().account;
    const ConnectionState& connection = frm.session().connection;
    const ClientContext& context = frm.session().context;
    // The dialer is dereferenced here, so the engine's context must already hold one. The
    // disconnect hook is looked up when a check fires, so it may be set after this call.
    built.checks = new AccountChecks(context, account, connection, *engine.context().dialer,
                                     disconnect, controls, &frm);
    built.addressQuery =
        new CurrentAddressQuery(context, account, connection, frm.localAddressLabel, &frm);

    // The lambdas copy these pointers because built is a local, gone before a hook runs.
    AccountChecks* checks = built.checks;
    CurrentAddressQuery* addressQuery = built.addressQuery;
    frm.hooks.statusCheck = [checks] { checks->reportStatus(); };
    frm.hooks.dateCheck = [checks] { checks->checkValidity(); };
    frm.hooks.ipShowThread = [addressQuery] { addressQuery->start(); };
    QObject::connect(frm.versionCheckTimer, &platform::Timer::timeout, checks,
                     &AccountChecks::remindUpdate);
    return built;
}

}  // namespace vemo

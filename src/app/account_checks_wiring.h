#pragma once
// The account checks of the main window: the status report and validity check timers, the update
// reminder timer and the current-address query the connection starts.

namespace vemo {

class AccountChecks;
class CurrentAddressQuery;
class MainWindow;
class VpnEngine;

struct AccountCheckHandlers {
    AccountChecks* checks = nullptr;
    CurrentAddressQuery* addressQuery = nullptr;
};

// Builds the handlers as children of frm, sets the statuscheck, datecheck and ipshowthread hooks
// and gives the version check timer its handler. A check that ends the connection runs the
// user's disconnect (the disconnectLine hook).
AccountCheckHandlers wireAccountChecks(MainWindow& frm, VpnEngine& engine);

}  // namespace vemo

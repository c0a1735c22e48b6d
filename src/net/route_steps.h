#pragma once
// The four route steps the connection engine and the window's close take. The route manager
// takes them on the host itself; a client of the privileged helper has the helper take them.

#include <QString>

namespace vemo {

class RouteSteps {
  public:
    virtual ~RouteSteps() = default;
    // Before the dial: the relay route, and with the cut-off the local default routes out and
    // host routes to the line's server and the local DNS servers in. Each connection makes its
    // own: nothing an earlier one added (or failed to take back) counts as made for it.
    virtual void prepareRoutes(const QString& lineAddress) = 0;
    // The link is up: the mode routes and the chosen DNS servers.
    virtual void connectedRoutes() = 0;
    // The link ended: what connectedRoutes and the host routes added is taken back.
    virtual void releaseRoutes() = 0;
    // The client exits: everything is put back, the local default routes included.
    virtual void exitRoutes() = 0;
};

}  // namespace vemo

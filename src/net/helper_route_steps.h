#pragma once
// The route steps taken by the privileged helper: each step is a call on the bus carrying what
// the route manager would read from the window (the relay address, the route mode, the
// cut-off preference) as values the helper checks again.

#include <QDBusPendingReply>
#include <QObject>
#include <functional>

#include "net/route_steps.h"

namespace vemo {

namespace platform {
class HelperClient;
}

class HelperRouteSteps : public RouteSteps {
  public:
    struct Inputs {
        std::function<int()> modeIndex;
        std::function<QString()> relayAddress;
        std::function<bool()> cutOffLocalNetwork;
        // What the helper's answer to a step asks to tell the user.
        std::function<void()> reportUnrecordedChange;
        std::function<void()> reportIpv6Unprotected;
        std::function<void()> reportFirewallRemade;
    };
    HelperRouteSteps(platform::HelperClient& helper, Inputs inputs);
    ~HelperRouteSteps() override;

    void prepareRoutes(const QString& lineAddress) override;
    void connectedRoutes() override;
    void releaseRoutes() override;
    void exitRoutes() override;

  private:
    // Waits for a step's answer and passes on what it asks to tell.
    void tellNotices(QDBusPendingReply<uint> reply);
    void tell(quint32 notices);

    platform::HelperClient& helper_;
    Inputs inputs_;
    // The helper's notices between the steps (its RouteNotice signal).
    QMetaObject::Connection betweenSteps_;
};

}  // namespace vemo

#include "app/helper_route_steps.h"

#include "platform/helperbus/helper_client.h"

namespace vemo {

HelperRouteSteps::HelperRouteSteps(platform::HelperClient& helper, Inputs inputs)
    : helper_(helper), inputs_(std::move(inputs)) {}

void HelperRouteSteps::prepareRoutes(const QString& lineAddress) {
    const int modeIndex = inputs_.modeIndex ? inputs_.modeIndex() : 0;
    const QString relay = inputs_.relayAddress ? inputs_.relayAddress() : QString();
    const bool cutOff = inputs_.cutOffLocalNetwork && inputs_.cutOffLocalNetwork();
    helper_.call(QStringLiteral("PrepareRoutes"), {lineAddress, relay, modeIndex, cutOff});
}

void HelperRouteSteps::connectedRoutes() {
    helper_.call(QStringLiteral("ConnectedRoutes"));
}

void HelperRouteSteps::releaseRoutes() {
    helper_.call(QStringLiteral("ReleaseRoutes"));
}

void HelperRouteSteps::exitRoutes() {
    helper_.call(QStringLiteral("ExitRoutes"));
    // The exit is the client's last word: the helper is free for the next window.
    helper_.call(QStringLiteral("Release"));
}

}  // namespace vemo

/*
 * Turns each route step into a call to the privileged helper, and the notice bits in its reply
 * into warnings. The four public methods go through step(), which drops any answer that isn't a
 * normal reply. An unset input counts as mode 0, no relay or no cut-off.
 */
#include "app/helper_route_steps.h"

#include <QDBusMessage>

#include "platform/helperbus/helper_client.h"
#include "platform/helperbus/helper_names.h"

namespace vemo {

HelperRouteSteps::HelperRouteSteps(platform::HelperClient& helper, Inputs inputs)
    : helper_(helper), inputs_(std::move(inputs)) {}

void HelperRouteSteps::prepareRoutes(const QString& lineAddress) {
    const int modeIndex = inputs_.modeIndex ? inputs_.modeIndex() : 0;
    const QString relay = inputs_.relayAddress ? inputs_.relayAddress() : QString();
    const bool cutOff = inputs_.cutOffLocalNetwork && inputs_.cutOffLocalNetwork();
    step(QStringLiteral("PrepareRoutes"), {lineAddress, relay, modeIndex, cutOff});
}

void HelperRouteSteps::connectedRoutes() {
    step(QStringLiteral("ConnectedRoutes"));
}

void HelperRouteSteps::releaseRoutes() {
    step(QStringLiteral("ReleaseRoutes"));
}

// Release bypasses step(), so its reply is not read for notices; it goes out even when ExitRoutes
// fails.
void HelperRouteSteps::exitRoutes() {
    step(QStringLiteral("ExitRoutes"));
    // The exit is the client's last word: the helper is free for the next window.
    helper_.call(QStringLiteral("Release"));
}

void HelperRouteSteps::step(const QString& method, const QVariantList& arguments) {
    const QDBusMessage reply = helper_.call(method, arguments);
    if (reply.type() != QDBusMessage::ReplyMessage) return;
    // A reply without arguments gives 0, so nothing is reported; both bits may be set, and then
    // both reports run.
    const quint32 notices = reply.arguments().value(0).toUInt();
    if ((notices & platform::kRouteNoticeUnrecordedChange) && inputs_.reportUnrecordedChange)
        inputs_.reportUnrecordedChange();
    if ((notices & platform::kRouteNoticeIpv6Unprotected) && inputs_.reportIpv6Unprotected)
        inputs_.reportIpv6Unprotected();
}

}  // namespace vemo

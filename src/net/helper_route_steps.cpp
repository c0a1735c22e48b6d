/*
 * Turns each route step into a call on the helper and hands the notice bits that come back to the
 * report callbacks in Inputs. Bits arrive as a step's reply or, between steps, through the
 * RouteNotice signal; both paths end in tell.
 */
#include "net/helper_route_steps.h"

#include "platform/helperbus/helper_client.h"
#include "platform/helperbus/helper_names.h"

namespace vemo {

HelperRouteSteps::HelperRouteSteps(platform::HelperClient& helper, Inputs inputs)
    : helper_(helper), inputs_(std::move(inputs)) {
    // The lambda holds a bare this and the connection has no receiver object to end it, so the
    // destructor must disconnect it, or a later notice would reach a destroyed object.
    betweenSteps_ = QObject::connect(&helper_.proxy(), &HelperProxy::RouteNotice,
                                     [this](uint notices) { tell(notices); });
}

HelperRouteSteps::~HelperRouteSteps() {
    QObject::disconnect(betweenSteps_);
}

void HelperRouteSteps::prepareRoutes(const QString& lineAddress) {
    // An input left unset falls back to mode 0, an empty relay address and no cut-off.
    const int modeIndex = inputs_.modeIndex ? inputs_.modeIndex() : 0;
    const QString relay = inputs_.relayAddress ? inputs_.relayAddress() : QString();
    const bool cutOff = inputs_.cutOffLocalNetwork && inputs_.cutOffLocalNetwork();
    tellNotices(helper_.owned().PrepareRoutes(lineAddress, relay, modeIndex, cutOff));
}

void HelperRouteSteps::connectedRoutes() {
    tellNotices(helper_.owned().ConnectedRoutes());
}

void HelperRouteSteps::releaseRoutes() {
    tellNotices(helper_.owned().ReleaseRoutes());
}

void HelperRouteSteps::exitRoutes() {
    tellNotices(helper_.owned().ExitRoutes());
    // The exit is the client's last word: the helper is free for the next window. Nothing to
    // claim for that, and no one to ask.
    helper_.answer(helper_.proxy().Release());
}

void HelperRouteSteps::tellNotices(QDBusPendingReply<uint> reply) {
    reply = helper_.answer(reply);
    // An error reply carries no notice bits, so nothing is told for it.
    if (reply.isValid()) tell(reply.value());
}

void HelperRouteSteps::tell(quint32 notices) {
    // Each bit is tested by itself: a value with two bits set makes two reports, and a bit without
    // its callback is dropped.
    if ((notices & platform::kRouteNoticeUnrecordedChange) && inputs_.reportUnrecordedChange)
        inputs_.reportUnrecordedChange();
    if ((notices & platform::kRouteNoticeIpv6Unprotected) && inputs_.reportIpv6Unprotected)
        inputs_.reportIpv6Unprotected();
    if ((notices & platform::kRouteNoticeFirewallRemade) && inputs_.reportFirewallRemade)
        inputs_.reportFirewallRemade();
}

}  // namespace vemo

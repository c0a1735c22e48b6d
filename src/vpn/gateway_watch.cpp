#include "vpn/gateway_watch.h"

#include <net/if.h>

#include <utility>

namespace vemo {

GatewayWatch::GatewayWatch(QObject* parent) : QObject(parent) {
    settle_.setSingleShot(true);
    settle_.setInterval(0);
    connect(&settle_, &QTimer::timeout, this, &GatewayWatch::mayBeBack);
}

GatewayWatch::~GatewayWatch() = default;

void GatewayWatch::useWatch(std::unique_ptr<platform::NetWatch> watch) {
    watch_ = std::move(watch);
    lastGateway_ = earlierGateway_ = {};
    settle_.stop();
    if (!watch_) return;
    using platform::DefaultRoute;
    using platform::NetWatch;
    NetWatch* w = watch_.get();
    connect(w, &NetWatch::defaultGatewayChanged, this,
            [this](const DefaultRoute&, const DefaultRoute& now) {
                noteGateway(now);
                // Gone says nothing of a way back (the cut-off's own deletion among the causes).
                if (!now.isEmpty()) askAgain();
            });
    // A route the cut-off deletes again at once is seen only as announced.
    for (auto signal : {&NetWatch::defaultRouteAppeared, &NetWatch::defaultRouteAnnounced})
        connect(w, signal, this, [this](const DefaultRoute& route) {
            noteGateway(route);
            askAgain();
        });
    // Only the gateway's own link: the client's tunnels come and go with every dial, and a
    // failed one must not count as the network's return.
    connect(w, &NetWatch::linkChanged, this, [this](int index, const QString&, bool up) {
        if (up && index == lastGateway_.interfaceIndex) askAgain();
    });
    connect(w, &NetWatch::addressesChanged, this, [this](int index) {
        if (index == lastGateway_.interfaceIndex && watch_->linkUp(index)) askAgain();
    });
    if (tunnelIndex_) w->ignoreInterface(tunnelIndex_);
    // Without rtnetlink (a sandbox) the engine redials at once, as it did without a watch.
    if (!w->start()) return;
    noteGateway(w->defaultGateway());
}

void GatewayWatch::noteGateway(const platform::DefaultRoute& route) {
    if (route.isEmpty() || route.interfaceIndex == tunnelIndex_ || route.sameGateway(lastGateway_))
        return;
    earlierGateway_ = std::exchange(lastGateway_, route);
}

void GatewayWatch::askAgain() {
    if (!settle_.isActive()) settle_.start();
}

bool GatewayWatch::gatewayBack(bool cutOff) const {
    if (!watching()) return true;
    if (!watch_->defaultGateway().isEmpty()) return true;
    return cutOff && !lastGateway_.isEmpty() &&
           watch_->linkReaches(lastGateway_.interfaceIndex, lastGateway_.gateway);
}

void GatewayWatch::ignoreTunnel(const QString& interfaceName) {
    const int index = static_cast<int>(if_nametoindex(interfaceName.toLocal8Bit().constData()));
    if (index == 0 || index == tunnelIndex_) return;
    if (watch_ && tunnelIndex_) watch_->watchInterfaceAgain(tunnelIndex_);
    tunnelIndex_ = index;
    // Its route may have been seen before the tunnel was known to be one.
    if (lastGateway_.interfaceIndex == index) lastGateway_ = std::exchange(earlierGateway_, {});
    if (watch_) watch_->ignoreInterface(index);
}

}  // namespace vemo

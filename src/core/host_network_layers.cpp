/*
 * Builds the resolver, address tables and firewall of a run and publishes them in Env as plain
 * pointers. This object keeps the ownership, so Env's pointers are good only while it lives. One
 * install works on the host itself; the other puts in-memory layers over host backends that it
 * also keeps.
 */
#include "core/host_network_layers.h"

#include <cstdio>

#include "core/client_context.h"
#include "platform/firewall/firewall.h"
#include "platform/netlink/net_tables.h"
#include "platform/registry/registry.h"
#include "platform/resolver/resolver.h"
#include "platform/simulated/simulated_net_tables.h"
#include "platform/simulated/simulated_resolver.h"

namespace vemo {

// Defined here because the header only forward-declares the layer types, and unique_ptr needs them
// complete to delete them.
HostNetworkLayers::HostNetworkLayers() = default;
HostNetworkLayers::~HostNetworkLayers() = default;

bool HostNetworkLayers::install(Env& env, const QString& resolverSetting, QString* error) {
    // Created first and held in a local: a refused setting returns before any member or env has
    // changed.
    auto resolver = platform::makeResolverBackend(resolverSetting, error);
    if (!resolver) return false;
    resolver_ = std::move(resolver);
    // Said once, where it is decided: DNS changes that cannot take effect (or not for long).
    if (const QString why = resolver_->limitation(); !why.isEmpty())
        std::fprintf(stderr, "vemoipclient: %s\n", qPrintable(why));
    tables_ = platform::makeRtNetlinkTables();
    firewall_ = platform::makeNftablesFirewall();
    // The view is given the resolver by reference, so resolver_ must already be set.
    if (env.registry) platform::installTcpipInterfaceView(*env.registry, *resolver_);
    env.netTables = tables_.get();
    env.resolver = resolver_.get();
    env.firewall = firewall_.get();
    return true;
}

bool HostNetworkLayers::installSimulated(Env& env, const QString& resolverSetting, QString* error) {
    auto hostResolver = platform::makeResolverBackend(resolverSetting, error);
    if (!hostResolver) return false;
    hostResolver_ = std::move(hostResolver);
    hostTables_ = platform::makeRtNetlinkTables();
    auto tables = std::make_unique<platform::SimulatedNetTables>(*hostTables_);
    // The typed pointer is taken before the move, because tables_ holds only the NetTables base.
    simulatedTables_ = tables.get();
    tables_ = std::move(tables);
    resolver_ = std::make_unique<platform::SimulatedResolver>(*hostResolver_);
    if (env.registry) platform::installTcpipInterfaceView(*env.registry, *resolver_);
    env.netTables = tables_.get();
    env.resolver = resolver_.get();
    // env.firewall is not assigned on this path and keeps whatever value it had.
    return true;
}

}  // namespace vemo

#include "platform/simulated/simulated_resolver.h"

namespace vemo::platform {

SimulatedResolver::SimulatedResolver(ResolverBackend& host) : host_(host) {}

QString SimulatedResolver::name() const {
    return QStringLiteral("simulated (") + host_.name() + u')';
}

QStringList SimulatedResolver::activeServers(const QString& ifname) {
    {
        std::lock_guard guard(mutex_);
        const auto found = clientServers_.constFind(ifname);
        if (found != clientServers_.constEnd()) return found.value();
    }
    return host_.activeServers(ifname);
}

QStringList SimulatedResolver::clientServers(const QString& ifname) {
    std::lock_guard guard(mutex_);
    return clientServers_.value(ifname);
}

QStringList SimulatedResolver::automaticServers(const QString& ifname) {
    return host_.automaticServers(ifname);
}

bool SimulatedResolver::setServers(const QString& ifname, const QStringList& servers) {
    if (servers.isEmpty()) return false;
    std::lock_guard guard(mutex_);
    clientServers_.insert(ifname, servers);
    return true;
}

bool SimulatedResolver::revert(const QString& ifname, const QStringList&) {
    std::lock_guard guard(mutex_);
    clientServers_.remove(ifname);
    return true;
}

}  // namespace vemo::platform

/*
 * Lays the servers set by the client over those of the host's resolver. activeServers answers from
 * a per-interface map first and asks the host only when the interface has no entry; setServers and
 * revert touch only that map, so after a revert the host's own answer shows through again.
 */
#include "platform/simulated/simulated_resolver.h"

namespace vemo::platform {

SimulatedResolver::SimulatedResolver(ResolverBackend& host) : host_(host) {}

QString SimulatedResolver::name() const {
    return QStringLiteral("simulated (") + host_.name() + u')';
}

QStringList SimulatedResolver::activeServers(const QString& interfaceName) {
    {
        std::lock_guard guard(mutex_);
        const auto found = clientServers_.constFind(interfaceName);
        if (found != clientServers_.constEnd()) return found.value();
    }
    // Reached with the mutex released, so a slow host lookup does not hold up other callers.
    return host_.activeServers(interfaceName);
}

QStringList SimulatedResolver::clientServers(const QString& interfaceName) {
    std::lock_guard guard(mutex_);
    return clientServers_.value(interfaceName);
}

QStringList SimulatedResolver::automaticServers(const QString& interfaceName) {
    return host_.automaticServers(interfaceName);
}

bool SimulatedResolver::setServers(const QString& interfaceName, const QStringList& servers) {
    // activeServers tests for an entry, not its content, so a stored empty list would hide the
    // host's servers.
    if (servers.isEmpty()) return false;
    std::lock_guard guard(mutex_);
    clientServers_.insert(interfaceName, servers);
    return true;
}

bool SimulatedResolver::revert(const QString& interfaceName, const QStringList&) {
    std::lock_guard guard(mutex_);
    clientServers_.remove(interfaceName);
    return true;
}

}  // namespace vemo::platform

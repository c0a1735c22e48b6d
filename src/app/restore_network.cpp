#include "app/restore_network.h"

#include "app/host_network_layers.h"
#include "core/client_state.h"
#include "net/host_journal.h"
#include "platform/registry/hive_registry.h"
#include "platform/resolver/resolver.h"

namespace vemo {

namespace {
QString orDefault(const QString& path, const QString& fallback) {
    return path.isEmpty() ? fallback : path;
}
}  // namespace

int restoreNetwork(const QString& userHive, const QString& machineHive, QString* message) {
    platform::HiveRegistry registry(
        orDefault(userHive, platform::HiveRegistry::defaultUserHivePath()),
        orDefault(machineHive, platform::HiveRegistry::defaultMachineHivePath()));
    const Env saved = cs().env;
    cs().env.registry = &registry;
    HostNetworkLayers layers;
    QString error;
    if (!layers.install(cs().env, platform::resolverSettingFromEnvironment(), &error)) {
        cs().env = saved;
        *message = error;
        return 2;
    }
    const bool done = undoHostJournal();
    cs().env = saved;
    *message = done ? QStringLiteral("network settings restored")
                    : QStringLiteral(
                          "some network changes could not be undone (they need root or "
                          "CAP_NET_ADMIN); they are kept for the next try");
    return done ? 0 : 1;
}

}  // namespace vemo

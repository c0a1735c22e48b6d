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
    const QString machinePath =
        orDefault(machineHive, platform::HiveRegistry::defaultMachineHivePath());
    platform::HiveRegistry registry(
        orDefault(userHive, platform::HiveRegistry::defaultUserHivePath()), machinePath);
    const Env saved = cs().env;
    cs().env.registry = &registry;
    HostNetworkLayers layers;
    QString error;
    if (!layers.install(cs().env, platform::resolverSettingFromEnvironment(), &error)) {
        cs().env = saved;
        *message = error;
        return 2;
    }
    QStringList notUndone;
    const bool done = undoHostJournal(&notUndone);
    cs().env = saved;
    if (done) {
        *message = QStringLiteral("network settings restored");
        return 0;
    }
    *message = QStringLiteral(
                   "these network changes could not be undone (routes need root or "
                   "CAP_NET_ADMIN, the journal in %1 must be writable); they are kept for the "
                   "next try:\n  %2")
                   .arg(machinePath, notUndone.join(QStringLiteral("\n  ")));
    return 1;
}

}  // namespace vemo

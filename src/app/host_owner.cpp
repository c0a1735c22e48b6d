/*
 * Decides which helper bus and machine hive a run uses; an explicit option wins, except that a
 * demo run gets no helper.
 */
#include "app/host_owner.h"

#include "platform/registry/hive_registry.h"

namespace vemo {

namespace {

QString helperBusFor(const CliOptions& options, bool mayChangeRoutes) {
    if (options.demo) return {};
    if (!options.helperBus.isEmpty()) return options.helperBus;
    return mayChangeRoutes ? QString() : QStringLiteral("system");
}

}  // namespace

HostOwner hostOwnerFor(const CliOptions& options, bool mayChangeRoutes, bool root) {
    HostOwner owner{helperBusFor(options, mayChangeRoutes), options.machineHive};
    // Needs helperBus settled first: root that may change routes itself gets the default machine
    // path, a run using the "system" helper the user's.
    if (owner.machineHive.isEmpty())
        owner.machineHive = root && owner.helperBus.isEmpty()
                                ? platform::HiveRegistry::defaultMachineHivePath()
                                : platform::HiveRegistry::userMachineHivePath();
    return owner;
}

}  // namespace vemo

/*
 * Decides from the options and the process's rights who makes the host changes, then picks the
 * machine hive to match that decision.
 */
#include "core/host_owner.h"

#include "platform/registry/hive_registry.h"

namespace vemo {

namespace {

// The order matters: demo wins even over a helper bus that was given, and a given bus wins over
// the process's own rights.
QString helperBusFor(bool demo, const Locations& given, bool mayChangeRoutes) {
    if (demo) return {};
    if (!given.helperBus.isEmpty()) return given.helperBus;
    return mayChangeRoutes ? QString() : QStringLiteral("system");
}

}  // namespace

HostOwner hostOwnerFor(bool demo, const Locations& given, bool mayChangeRoutes, bool root) {
    HostOwner owner{helperBusFor(demo, given, mayChangeRoutes), given.machineHive};
    // The bus is settled first because the default hive depends on it: root with a helper bus
    // still gets the user's hive.
    if (owner.machineHive.isEmpty())
        owner.machineHive = root && owner.helperBus.isEmpty()
                                ? platform::HiveRegistry::defaultMachineHivePath()
                                : platform::HiveRegistry::userMachineHivePath();
    return owner;
}

}  // namespace vemo

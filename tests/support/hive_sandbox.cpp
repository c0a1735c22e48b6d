#include "support/hive_sandbox.h"

#include "core/client_state.h"

namespace vemo::test {

HiveSandbox::HiveSandbox()
    : registry_(std::make_unique<platform::HiveRegistry>(userHivePath(), machineHivePath())),
      previous_(cs().env.registry) {
    cs().env.registry = registry_.get();
}

HiveSandbox::~HiveSandbox() {
    cs().env.registry = previous_;
}

std::unique_ptr<platform::HiveRegistry> HiveSandbox::reopen() const {
    return std::make_unique<platform::HiveRegistry>(userHivePath(), machineHivePath());
}

}  // namespace vemo::test

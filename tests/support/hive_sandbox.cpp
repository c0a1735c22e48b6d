/*
 * The sandbox's own registry and each reopened one are built from the same two paths, sharing
 * files but no object.
 */
#include "support/hive_sandbox.h"

namespace vemo::test {

HiveSandbox::HiveSandbox()
    : registry_(std::make_unique<platform::HiveRegistry>(userHivePath(), machineHivePath())) {}

HiveSandbox::~HiveSandbox() = default;

std::unique_ptr<platform::HiveRegistry> HiveSandbox::reopen() const {
    return std::make_unique<platform::HiveRegistry>(userHivePath(), machineHivePath());
}

}  // namespace vemo::test

#pragma once
// A registry over hive files in a temporary folder, removed with the sandbox.

#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "platform/registry/hive_registry.h"

namespace vemo::test {

class HiveSandbox {
  public:
    HiveSandbox();
    ~HiveSandbox();
    HiveSandbox(const HiveSandbox&) = delete;
    HiveSandbox& operator=(const HiveSandbox&) = delete;

    platform::HiveRegistry& registry() { return *registry_; }
    QString folder() const { return dir_.path(); }
    QString userHivePath() const { return dir_.filePath(QStringLiteral("user/user.reg")); }
    QString machineHivePath() const { return dir_.filePath(QStringLiteral("machine/machine.reg")); }
    // A second registry over the same files, as another process would see them.
    std::unique_ptr<platform::HiveRegistry> reopen() const;

  private:
    QTemporaryDir dir_;
    std::unique_ptr<platform::HiveRegistry> registry_;
};

}  // namespace vemo::test

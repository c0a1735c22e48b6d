// The RasMan parameters key: present exactly when xl2tpd is installed, its value kept.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/dialer/rasman_view.h"
#include "platform/registry/hive_registry.h"

namespace vemo {
namespace {

// Runs the registry view on files in a temporary directory: a program file decides whether the key
// can be opened, and a hive file carries its value from one registry object to the next. Opening a
// new registry on the same paths plays the part of a new run.
const QString kKey = platform::kRasManParametersKey;

class RasManView : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Only the path is set; until installProgram() creates the file, xl2tpd counts as not
        // installed.
        program = dir.filePath("xl2tpd");
        machineHive = dir.filePath("machine.reg");
    }
    void installProgram() {
        QFile file(program);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file stays empty, so just its presence and permissions can matter.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    std::unique_ptr<platform::HiveRegistry> openRegistry() {
        auto registry =
            std::make_unique<platform::HiveRegistry>(dir.filePath("user.reg"), machineHive);
        // The view gets the same hive path as the registry it is installed on.
        platform::installRasManParametersView(*registry, program, machineHive);
        return registry;
    }

    QTemporaryDir dir;
    QString program;
    QString machineHive;
};

TEST_F(RasManView, WithoutXl2tpdTheKeyCannotBeOpenedOrCreated) {
    auto registry = openRegistry();
    EXPECT_FALSE(registry->openKey(platform::RegRoot::LocalMachine, kKey, false));
    // Asking for creation must not bring the key into being either.
    EXPECT_FALSE(registry->openKey(platform::RegRoot::LocalMachine, kKey, true));
    EXPECT_FALSE(registry->writeValue(platform::RegRoot::LocalMachine, kKey, "ProhibitIPSec",
                                      platform::RegValue::number(1)));
}

TEST_F(RasManView, WithXl2tpdTheValueIsKeptAcrossRunsUnderEitherSpelling) {
    installProgram();
    {
        // This registry is destroyed at the end of the block, so the value read below must come
        // from disk.
        auto registry = openRegistry();
        ASSERT_TRUE(registry->openKey(platform::RegRoot::LocalMachine, kKey, false));
        EXPECT_FALSE(registry->readValue(platform::RegRoot::LocalMachine, kKey, "ProhibitIpSec"));
        ASSERT_TRUE(registry->writeValue(platform::RegRoot::LocalMachine, kKey, "ProhibitIPSec",
                                         platform::RegValue::number(1)));
    }
    auto registry = openRegistry();
    // Written as "ProhibitIPSec" and read as "ProhibitIpSec": value names match regardless of
    // case.
    const auto value = registry->readValue(platform::RegRoot::LocalMachine, kKey, "ProhibitIpSec");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->type, platform::RegValue::Type::Dword);
    EXPECT_EQ(value->dword, 1u);
}

}  // namespace
}  // namespace vemo

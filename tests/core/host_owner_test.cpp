// Which process makes the host changes, and which machine hive the window writes.
#include "core/host_owner.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "support/qt_print.h"

namespace vemo {
namespace {

constexpr char kSystemHive[] = "/var/lib/vemoipclient/machine.reg";

class HostOwnerTest : public ::testing::Test {
  protected:
    // The default user hive lies under XDG_CONFIG_HOME, so pointing that at a temporary folder
    // makes the expected path predictable and keeps it away from the real configuration.
    void SetUp() override {
        ASSERT_TRUE(config.isValid());
        saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", saved); }

    QString userHive() const { return config.filePath("vemoipclient/machine.reg"); }

    QTemporaryDir config;
    QByteArray saved;
};

TEST_F(HostOwnerTest, OnlyARootProcessThatMakesTheChangesItselfSharesTheJournalHive) {
    struct Case {
        const char* what;
        bool demo;
        const char* helperBus;
        bool mayChangeRoutes;
        bool root;
        const char* wantBus;
        bool wantSystemHive;
    };
    // The system hive is expected just where the process is root and the resulting helper bus is
    // empty. Root told to use "session" leaves the changes to a helper and so gets the user hive;
    // root without rights falls back to "system" with the same effect. Demo mode ends with an
    // empty bus, even when one was given.
    const Case cases[] = {
        {"root with rights", false, "", true, true, "", true},
        {"user without rights asks the system helper", false, "", false, false, "system", false},
        {"root told to use a helper", false, "session", true, true, "session", false},
        {"root without rights", false, "", false, true, "system", false},
        {"demo as root", true, "", true, true, "", true},
        {"demo as a user", true, "", false, false, "", false},
        {"demo ignores a helper bus", true, "system", false, false, "", false},
    };
    for (const Case& c : cases) {
        Locations given;
        given.helperBus = QString::fromLatin1(c.helperBus);
        const HostOwner owner = hostOwnerFor(c.demo, given, c.mayChangeRoutes, c.root);
        EXPECT_EQ(owner.helperBus, QString::fromLatin1(c.wantBus)) << c.what;
        EXPECT_EQ(owner.machineHive,
                  c.wantSystemHive ? QString::fromLatin1(kSystemHive) : userHive())
            << c.what;
    }
}

TEST_F(HostOwnerTest, AGivenMachineHiveIsKeptWhoeverMakesTheChanges) {
    Locations given;
    given.machineHive = QStringLiteral("/tmp/state/machine.reg");
    for (bool root : {false, true}) {
        // Rights and root vary together here. The next check withholds the rights from both kinds
        // of user: a given hive path does not keep the system helper from being chosen.
        EXPECT_EQ(hostOwnerFor(false, given, root, root).machineHive, given.machineHive);
        EXPECT_EQ(hostOwnerFor(false, given, false, root).helperBus, "system");
    }
}

}  // namespace
}  // namespace vemo

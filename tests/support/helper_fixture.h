#pragma once
// The privileged helper in a client network namespace of the test's own: a gateway namespace,
// a private bus with a stand-in polkit authority, a folder with the helper's machine hive,
// resolver file and dial files, the stand-in pppd waiting (scenario "outcome=wait"), and the
// helper started inside the client namespace.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "support/helper_client.h"
#include "support/helper_process.h"
#include "support/netns_fixture.h"
#include "support/private_bus.h"
#include "support/stand_in_pppd.h"

namespace vemo::test {

class HelperNamespaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const QString reason = netnsUnavailableReason();
        if (!reason.isEmpty()) GTEST_SKIP() << reason.toStdString();
        net = std::make_unique<GatewayNet>(QStringLiteral("hp"));
        ASSERT_TRUE(net->ok()) << net->error().toStdString();
        ASSERT_TRUE(bus.ok()) << bus.error().toStdString();
        ASSERT_TRUE(authority.ok());
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(writeResolvConf(dir.path(), net->gatewayAddress));
        // Where pppd (here the stand-in) writes its link's pid file.
        QDir().mkpath(dir.filePath("pid"));
        scenario.emplace(dir.path(), QStringList{"outcome=wait"});
        startHelper();
    }

    void TearDown() override {
        if (!net) return;
        helper.reset();
        leaveBus(witness);
        scenario.reset();
        net.reset();
    }

    void startHelper() {
        helper = std::make_unique<HelperProcess>(bus.address(), dir.path(), net->client.name());
        helper->limitAs(helperLimits);
        ASSERT_TRUE(helper->start(witness)) << helper->output().toStdString();
    }

    bool hasDefaultRoute() const {
        for (const QString& route : net->routes())
            if (route.startsWith(QLatin1String("default"))) return true;
        return false;
    }

    // What the helper runs under (set before SetUp; none by default).
    UnitLimits helperLimits;
    std::unique_ptr<GatewayNet> net;
    PrivateBus bus;
    PolkitStandIn authority{bus.address()};
    QTemporaryDir dir;
    std::optional<StandInScenario> scenario;
    QDBusConnection witness = bus.connect(QStringLiteral("witness"));
    std::unique_ptr<HelperProcess> helper;
};

}  // namespace vemo::test

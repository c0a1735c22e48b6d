#pragma once
// The connection engine without a window as the demo run dials: the simulated dialer with
// routes and resolver in memory (a copy of the host's), the demo service as the account server,
// temporary hives and the test clock. The engine shows its steps in a recording view.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "core/host_network_layers.h"
#include "platform/dialer/dialer.h"
#include "platform/registry/hive_registry.h"
#include "platform/simulated/simulated_net_tables.h"
#include "support/window_free_session.h"

namespace vemo::test {

class DemoEngineTest : public ::testing::Test, protected WindowFreeSession {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_NO_FATAL_FAILURE(startDemo({}));
        registry = std::make_unique<platform::HiveRegistry>(dir.filePath("user.reg"),
                                                            dir.filePath("machine.reg"));
        context.env.registry = registry.get();
        installDoubles(dir.path());
        QString error;
        ASSERT_TRUE(layers.installSimulated(context.env, QString(), &error)) << error.toStdString();
        platform::DialerSettings settings;
        settings.simulated = true;
        settings.simulatedTables = layers.simulatedTables();
        dialer = platform::makeDialer(settings, &clock);
        compose(*dialer);
    }
    void TearDown() override {
        composed.reset();
        dialer.reset();
    }

    // Signed in as demo (both account servers the demo service) with its line list, after the
    // window's first show.
    void signIn() {
        signInAs(QStringLiteral("demo"), QStringLiteral("demo123"),
                 QStringLiteral("包月用户 到期日期2031-01-01"));
        account.hosts.backup = demo.hostPort();
        downloadLines();
        firstShow();
    }

    QTemporaryDir dir;
    std::unique_ptr<platform::HiveRegistry> registry;
    HostNetworkLayers layers;
    std::unique_ptr<platform::Dialer> dialer;
};

}  // namespace vemo::test

// The helper in a client network namespace of the test's own, asked over a private bus: what a
// client leaves changed is put back when it leaves, and a helper killed outright has its next
// start put it back.

#include "helper/helper_service.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <optional>

#include "helper/helper_bus.h"
#include "platform/dialer/dialer.h"
#include "support/helper_client.h"
#include "support/netns_fixture.h"
#include "support/private_bus.h"
#include "support/stand_in_pppd.h"

namespace vemo::test {
namespace {

constexpr int kWaitMs = kHelperWaitMs;

class HelperInNamespace : public ::testing::Test {
  protected:
    void SetUp() override {
        const QString reason = netnsUnavailableReason();
        if (!reason.isEmpty()) GTEST_SKIP() << reason.toStdString();
        net = std::make_unique<GatewayNet>(QStringLiteral("hp"));
        ASSERT_TRUE(net->ok()) << net->error().toStdString();
        ASSERT_TRUE(bus.ok()) << bus.error().toStdString();
        ASSERT_TRUE(authority.ok());
        ASSERT_TRUE(dir.isValid());
        QFile resolv(dir.filePath("resolv.conf"));
        ASSERT_TRUE(resolv.open(QIODevice::WriteOnly));
        resolv.write("nameserver " + net->gatewayAddress.toUtf8() + "\n");
        resolv.close();
        scenario.emplace(dir.path(), QStringList{"outcome=wait"});
        startHelper();
    }

    void TearDown() override {
        if (!net) return;
        stopHelper();
        leaveBus(client);
        leaveBus(witness);
        scenario.reset();
        net.reset();
    }

    void startHelper() {
        helper = std::make_unique<QProcess>();
        helper->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper->start(QStringLiteral("ip"),
                      {"netns", "exec", net->client.name(), helperProgram(), "--bus", bus.address(),
                       "--machine-hive", dir.filePath("machine.reg"), "--resolver",
                       "resolvconf:" + dir.filePath("resolv.conf"), "--dial-folder", dir.path(),
                       "--pppd", standInPppdPath()});
        ASSERT_TRUE(helper->waitForStarted(kWaitMs));
        ASSERT_TRUE(waitServing([this] {
            return witness.interface()->isServiceRegistered(helper::kHelperService).value();
        })) << "the helper never took its name";
    }

    void stopHelper() {
        if (!helper) return;
        helper->terminate();
        if (!helper->waitForFinished(kWaitMs)) helper->kill();
        helper->waitForFinished(kWaitMs);
        helper.reset();
    }

    QDBusMessage call(const QString& method, const QVariantList& arguments = {}) {
        return callHelper(client, method, arguments);
    }

    bool hasDefaultRoute() const {
        for (const QString& route : net->routes())
            if (route.startsWith(QLatin1String("default"))) return true;
        return false;
    }

    // Cuts the local network off for a line at the gateway, as a connect with the preference on.
    void cutOff() {
        ASSERT_TRUE(call("ReadLocalDns").arguments().value(0).toBool());
        const QDBusMessage prepared =
            call("PrepareRoutes", {net->gatewayAddress, QString(), 0, true});
        ASSERT_EQ(prepared.type(), QDBusMessage::ReplyMessage)
            << prepared.errorMessage().toStdString();
        ASSERT_FALSE(hasDefaultRoute()) << net->routes().join('\n').toStdString();
    }

    std::unique_ptr<GatewayNet> net;
    PrivateBus bus;
    PolkitStandIn authority{bus.address()};
    QTemporaryDir dir;
    std::optional<StandInScenario> scenario;
    std::unique_ptr<QProcess> helper;
    QDBusConnection client = bus.connect(QStringLiteral("window"));
    QDBusConnection witness = bus.connect(QStringLiteral("witness"));
};

TEST_F(HelperInNamespace, TheCutOffIsUndoneWhenTheClientLeavesTheBus) {
    cutOff();
    if (HasFatalFailure()) return;
    leaveBus(client);
    EXPECT_TRUE(waitServing([this] { return hasDefaultRoute(); }))
        << net->routes().join('\n').toStdString();
}

TEST_F(HelperInNamespace, ADialEndsWhenTheClientLeavesTheBus) {
    const QVariantMap entry{{"serverAddress", net->gatewayAddress}, {"protocol", "pptp"}};
    ASSERT_EQ(call("WriteEntry", {QStringLiteral("vemo1"), entry}).arguments().value(0).toUInt(),
              0u);
    ASSERT_EQ(call("WriteDialCredentials",
                   {QStringLiteral("vemo1"), QStringLiteral("demo"), QStringLiteral("demo123")})
                  .arguments()
                  .value(0)
                  .toUInt(),
              0u);
    const QDBusMessage dialed = call("Dial", {QStringLiteral("vemo1")});
    ASSERT_EQ(dialed.arguments().value(0).toUInt(), 0u) << dialed.errorMessage().toStdString();
    const uint handle = dialed.arguments().value(1).toUInt();
    ASSERT_NE(handle, 0u);
    EXPECT_LT(call("Status", {handle}).arguments().value(0).toUInt(),
              platform::RasCode::kFirstError)
        << "dialing";

    leaveBus(client);
    client = bus.connect(QStringLiteral("next-window"));
    EXPECT_TRUE(waitServing([this, handle] {
        const QDBusMessage status = call("Status", {handle});
        return status.type() == QDBusMessage::ReplyMessage &&
               status.arguments().value(0).toUInt() == platform::RasCode::kDisconnected;
    })) << "the dial of the client that left is hung up and forgotten";
}

TEST_F(HelperInNamespace, AHelperKilledOutrightHasItsNextStartPutTheRoutesBack) {
    cutOff();
    if (HasFatalFailure()) return;
    helper->kill();  // SIGKILL: nothing of the helper's own runs
    helper->waitForFinished(kWaitMs);
    helper.reset();
    ASSERT_FALSE(hasDefaultRoute()) << "the cut-off outlived the helper";
    startHelper();
    EXPECT_TRUE(waitServing([this] { return hasDefaultRoute(); }))
        << net->routes().join('\n').toStdString();
}

}  // namespace
}  // namespace vemo::test

// The route steps of a window whose host changes the privileged helper makes: the helper runs
// in a client network namespace on a private bus; the window's inputs travel as values.

#include "net/helper_route_steps.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "platform/helperbus/helper_client.h"
#include "support/helper_fixture.h"

namespace vemo::test {
namespace {

// Adds a helper client on the private bus to the namespace fixture. The client is held by pointer
// because it can be made only once the base SetUp has run.
class HelperRouteStepsTest : public HelperNamespaceTest {
  protected:
    void SetUp() override {
        HelperNamespaceTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it is
        // checked here before the bus is used.
        if (IsSkipped() || HasFatalFailure()) return;
        client = std::make_unique<platform::HelperClient>(bus.address());
    }

    void TearDown() override {
        // The client goes before the base takes down what it is connected to.
        client.reset();
        HelperNamespaceTest::TearDown();
    }

    // Asks nft inside the namespace, so the answer does not rest on what the helper reports.
    bool firewallTableInPlace() const {
        return net->client.exec({"nft", "list", "ruleset"}).contains("table inet vemoipclient");
    }

    std::unique_ptr<platform::HelperClient> client;
};

TEST_F(HelperRouteStepsTest, TheCutOffTravelsAsAValueAndTheExitPutsTheRoutesBackAndFreesTheHelper) {
    bool cutOff = true;
    int ipv6Notices = 0;
    int remade = 0;
    // The callbacks go by position: the third answers for the cut-off, the fifth counts IPv6
    // notices, the sixth counts tables made again. They refer to the locals above, which must
    // outlive steps.
    HelperRouteSteps steps(*client, {[] { return 0; },
                                     [] { return QString(); },
                                     [&cutOff] { return cutOff; },
                                     {},
                                     [&ipv6Notices] { ++ipv6Notices; },
                                     [&remade] { ++remade; }});
    ASSERT_TRUE(client->answer(client->owned().ReadLocalDns()).value());
    steps.prepareRoutes(net->gatewayAddress);
    EXPECT_TRUE(client->lastError().isEmpty()) << client->lastError().toStdString();
    EXPECT_FALSE(hasDefaultRoute()) << net->routes().join('\n').toStdString();
    EXPECT_TRUE(firewallTableInPlace()) << "the cut-off keeps IPv6 on the link too";
    EXPECT_EQ(ipv6Notices, 0);
    // A firewall service reloading its rules between the steps: the helper makes the table
    // again and tells its window.
    net->client.exec({"nft", "flush", "ruleset"});
    // The flush bypasses the helper, so its notice comes some time later and has to be waited for;
    // the table itself is checked separately.
    EXPECT_TRUE(waitServing([&remade] { return remade > 0; }))
        << "the window never heard that the table was made again";
    EXPECT_TRUE(firewallTableInPlace());

    steps.exitRoutes();
    EXPECT_TRUE(hasDefaultRoute()) << net->routes().join('\n').toStdString();
    EXPECT_FALSE(firewallTableInPlace());
    // Another caller asks: a reply instead of a D-Bus error shows that the first client no longer
    // holds the helper.
    EXPECT_EQ(callHelper(witness, "ReleaseRoutes").type(), QDBusMessage::ReplyMessage)
        << "after the exit the helper serves the next client";
}

TEST_F(HelperRouteStepsTest, WithoutTheCutOffTheLocalNetworkStays) {
    HelperRouteSteps steps(
        *client, {[] { return 0; }, [] { return QString(); }, [] { return false; }, {}, {}, {}});
    ASSERT_TRUE(client->answer(client->owned().ReadLocalDns()).value());
    steps.prepareRoutes(net->gatewayAddress);
    EXPECT_TRUE(hasDefaultRoute());
    // Unlike with the cut-off, preparing makes no table; it comes with connectedRoutes and goes
    // with releaseRoutes.
    EXPECT_FALSE(firewallTableInPlace());
    steps.connectedRoutes();
    EXPECT_TRUE(firewallTableInPlace()) << "a tunnel up keeps IPv6 on the link";
    steps.releaseRoutes();
    EXPECT_TRUE(hasDefaultRoute());
    EXPECT_FALSE(firewallTableInPlace()) << "the disconnect lets IPv6 out again";
}

}  // namespace
}  // namespace vemo::test

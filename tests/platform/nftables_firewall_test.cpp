// The client's firewall table in a network namespace with IPv6: while it is in place IPv6 goes
// nowhere beyond the link, IPv4 is untouched, and once removed nothing of it is left.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "platform/firewall/firewall.h"
#include "support/netns_fixture.h"
#include "support/qt_print.h"

namespace vemo {
namespace {

class NftablesFirewall : public ::testing::Test {
  protected:
    void SetUp() override {
        const QString reason = test::netnsUnavailableReason();
        if (!reason.isEmpty()) GTEST_SKIP() << reason.toStdString();
        net = std::make_unique<test::GatewayNet>(QStringLiteral("fw"));
        ASSERT_TRUE(net->ok()) << net->error().toStdString();
        ASSERT_TRUE(net->addIpv6()) << net->error().toStdString();
        inside.emplace(net->client);
        ASSERT_TRUE(inside->ok());
        firewall = platform::makeNftablesFirewall();
    }

    void TearDown() override {
        firewall.reset();
        inside.reset();
        net.reset();
    }

    QString ruleset() const { return net->client.exec({"nft", "list", "ruleset"}); }

    std::unique_ptr<test::GatewayNet> net;
    std::optional<test::NetnsEntered> inside;
    std::unique_ptr<platform::Firewall> firewall;
};

TEST_F(NftablesFirewall, IPv6StopsAtTheLinkWhileTheTableIsInPlace) {
    ASSERT_TRUE(net->ping(net->ipv6Beyond())) << "IPv6 works before";
    ASSERT_TRUE(firewall->blockIpv6()) << firewall->error().toStdString();
    EXPECT_TRUE(firewall->tablePresent());
    EXPECT_TRUE(ruleset().contains("table inet vemoipclient"));
    EXPECT_FALSE(net->ping(net->ipv6Beyond())) << "IPv6 leaves while blocked";
    EXPECT_TRUE(net->ping(QStringLiteral("::1"))) << "loopback stays open";
    EXPECT_TRUE(net->pingGateway()) << "IPv4 is left to the routes";

    ASSERT_TRUE(firewall->blockIpv6()) << "a second block replaces the table";
    EXPECT_EQ(ruleset().count("table inet vemoipclient"), 1);

    ASSERT_TRUE(firewall->removeTable()) << firewall->error().toStdString();
    EXPECT_FALSE(firewall->tablePresent());
    EXPECT_FALSE(ruleset().contains("vemoipclient")) << ruleset().toStdString();
    EXPECT_TRUE(net->ping(net->ipv6Beyond())) << "IPv6 works again";
}

TEST_F(NftablesFirewall, OnlyItsOwnTableIsEverTouched) {
    bool ok = false;
    net->client.exec({"nft", "add table inet other; add chain inet other keep"}, &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(firewall->removeTable()) << "no table of ours is nothing to remove";
    ASSERT_TRUE(firewall->blockIpv6());
    ASSERT_TRUE(firewall->removeTable());
    EXPECT_TRUE(ruleset().contains("table inet other")) << ruleset().toStdString();
    EXPECT_TRUE(ruleset().contains("chain keep"));
}

}  // namespace
}  // namespace vemo

#pragma once
// Shared set-up of the namespace tests: a client namespace wired to a gateway, the calling
// thread inside the client namespace, and the real host-table layer in cs().env.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <memory>
#include <optional>

#include "app/client_state.h"
#include "platform/netlink/net_tables.h"
#include "qt_print.h"
#include "support/netns_fixture.h"

namespace vemo::test {

class NetnsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QString reason = netnsUnavailableReason();
        if (!reason.isEmpty()) GTEST_SKIP() << reason.toStdString();
        net = std::make_unique<GatewayNet>(QStringLiteral("hn"));
        ASSERT_TRUE(net->ok()) << net->error().toStdString();
        inside.emplace(net->client);
        ASSERT_TRUE(inside->ok());
        saved = cs().env;
        resetClientState();
        tables = platform::makeRtNetlinkTables();
        cs().env.nettables = tables.get();
    }

    void TearDown() override {
        if (!net) return;
        resetClientState();
        cs().env = saved;
        inside.reset();
        net.reset();
    }

    // Interface index of a link in the client namespace.
    quint32 ifindex(const QString& name) const {
        QString out = net->client.ip({"-o", "link", "show", name});
        return out.section(':', 0, 0).trimmed().toUInt();
    }

    // Link-layer address of a link, upper case with "-", as the tables render it.
    static QString macOf(const Netns& ns, const QString& name) {
        QString out = ns.ip({"-o", "link", "show", name});
        auto m = QRegularExpression("link/ether ([0-9a-f:]{17})").match(out);
        return m.captured(1).toUpper().replace(':', '-');
    }

    // An octet right-aligned in 3, as in the address fields of the text tables.
    static QString o3(int octet) { return QStringLiteral("%1").arg(octet, 3); }

    std::unique_ptr<GatewayNet> net;
    std::optional<NetnsEntered> inside;
    std::unique_ptr<platform::NetTables> tables;
    Env saved;
};

}  // namespace vemo::test

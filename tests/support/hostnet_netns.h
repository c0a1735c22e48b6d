#pragma once
// Shared set-up of the namespace tests: a client namespace wired to a gateway, the calling
// thread inside the client namespace, and the real host-table layer in the test's env.

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "core/client_context.h"
#include "net/host_journal.h"
#include "net/host_tables.h"
#include "platform/firewall/firewall.h"
#include "platform/netlink/net_tables.h"
#include "platform/registry/hive_registry.h"
#include "platform/resolver/resolver.h"
#include "support/netns_fixture.h"
#include "support/qt_print.h"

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
        tables = platform::makeRtNetlinkTables();
        env.netTables = tables.get();
        firewall = platform::makeNftablesFirewall();
        env.firewall = firewall.get();
    }

    void TearDown() override {
        if (!net) return;
        inside.reset();
        net.reset();
    }

    // Interface index of a link in the client namespace.
    quint32 interfaceIndex(const QString& name) const {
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

    // The namespace's tables with the resolver and firewall installed now.
    HostTables hostTables() const { return HostTables(tables.get(), env.resolver, env.firewall); }

    std::unique_ptr<GatewayNet> net;
    std::optional<NetnsEntered> inside;
    std::unique_ptr<platform::NetTables> tables;
    std::unique_ptr<platform::Firewall> firewall;
    Env env;  // the host facilities of the test: the namespace's tables, and what a test adds
};

// NetnsTest plus a machine hive, a resolv.conf and the TCP/IP interface view in a temporary
// folder, all installed in env.
class HostNetTest : public NetnsTest {
  protected:
    void SetUp() override {
        NetnsTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(dir.isValid());
        machineHive = dir.filePath("machine.reg");
        resolvPath = dir.filePath("resolv.conf");
        registry = std::make_unique<platform::HiveRegistry>(dir.filePath("user.reg"), machineHive);
        resolver = platform::makeResolvConfBackend(resolvPath);
        platform::installTcpipInterfaceView(*registry, *resolver);
        env.registry = registry.get();
        env.resolver = resolver.get();
    }

    // Undoes the machine hive's journal on the namespace's tables, as a start-up does.
    bool undoJournal(HostJournal::UndoReport* report = nullptr) {
        return HostJournal(registry.get(), hostTables()).undo(report);
    }

    void writeResolvConf(const QByteArray& text) {
        QFile f(resolvPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    QByteArray resolvConf() const {
        QFile f(resolvPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // A second link "x11" (172.16.200.1/24, up) with a default route of metric 50.
    void addSecondDefaultRoute() {
        for (const QStringList& args :
             {QStringList{"link", "add", "x11", "type", "veth", "peer", "name", "x12"},
              QStringList{"addr", "add", "172.16.200.1/24", "dev", "x11"},
              QStringList{"link", "set", "x12", "up"}, QStringList{"link", "set", "x11", "up"},
              QStringList{"route", "add", "default", "via", "172.16.200.254", "dev", "x11",
                          "metric", "50"}}) {
            bool ok = false;
            net->client.ip(args, &ok);
            ASSERT_TRUE(ok) << args.join(' ').toStdString();
        }
    }

    QTemporaryDir dir;
    QString machineHive;
    QString resolvPath;
    std::unique_ptr<platform::HiveRegistry> registry;
    std::unique_ptr<platform::ResolverBackend> resolver;
};

}  // namespace vemo::test

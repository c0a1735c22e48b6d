// The demo's host tables: a copy of the host's, changed only in memory.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cerrno>

#include "platform/simulated/simulated_net_tables.h"
#include "platform/simulated/simulated_resolver.h"
#include "support/qt_print.h"

namespace vemo {
namespace {

platform::ForwardRow route(const char* dest, quint32 interfaceIndex, const char* via = "0.0.0.0") {
    platform::ForwardRow row;
    row.dest = inet_addr(dest);
    row.mask = 0xffffffffu;
    row.nextHop = inet_addr(via);
    row.interfaceIndex = interfaceIndex;
    return row;
}

TEST(SimulatedNetTables, RoutesChangeInMemoryWithTheKernelsErrors) {
    platform::SimulatedNetTables tables({{2, "eth0", {}, 6, {}, false}}, {}, {});
    // The same row twice gives 0, then EEXIST. Interface 9 was never in the link list, hence
    // ENODEV, and deleting a route that was never added gives ESRCH.
    EXPECT_EQ(tables.createRoute(route("10.1.1.1", 2, "192.0.2.1")), 0);
    EXPECT_EQ(tables.createRoute(route("10.1.1.1", 2, "192.0.2.1")), EEXIST);
    EXPECT_EQ(tables.createRoute(route("10.1.1.2", 9)), ENODEV);
    EXPECT_EQ(tables.deleteRoute(route("10.1.1.3", 2)), ESRCH);

    // The new link's index is known only from this return value, so the route below has to use it
    // to belong to ppp0.
    const quint32 tunnel = tables.addPointToPointLink("ppp0", inet_addr("10.66.0.2"));
    EXPECT_EQ(tables.createRoute(route("10.2.2.2", tunnel)), 0);
    tables.removeLink("ppp0");
    std::vector<platform::ForwardRow> routes;
    ASSERT_EQ(tables.readRoutes(routes), 0);
    ASSERT_EQ(routes.size(), 1u) << "the tunnel's route went with it";
    EXPECT_EQ(routes[0].dest, inet_addr("10.1.1.1"));
    // route() never sets type, so this value was not handed in by the test.
    EXPECT_EQ(routes[0].type, 4u);
    std::vector<platform::AddrRow> addresses;
    // The tables began without addresses, so an empty list shows that ppp0's own address left with
    // the link.
    tables.readAddresses(addresses);
    EXPECT_TRUE(addresses.empty());
}

TEST(SimulatedResolver, ChangesNeverReachTheHostsResolverFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("resolv.conf");
    const QByteArray original = "nameserver 10.53.0.1\n";
    {
        // The inner scope closes the file, which flushes the buffered write before anything else
        // reads the path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(original);
    }
    auto host = platform::makeResolvConfBackend(path);
    platform::SimulatedResolver resolver(*host);
    ASSERT_TRUE(resolver.setServers("eth0", {"8.8.8.8"}));
    EXPECT_EQ(resolver.activeServers("eth0"), QStringList{"8.8.8.8"});
    EXPECT_EQ(resolver.clientServers("eth0"), QStringList{"8.8.8.8"});
    EXPECT_EQ(resolver.automaticServers("eth0"), QStringList{"10.53.0.1"});
    // The change is kept per adapter: eth1 still sees the server from the file.
    EXPECT_EQ(resolver.activeServers("eth1"), QStringList{"10.53.0.1"});
    ASSERT_TRUE(resolver.revert("eth0", {}));
    EXPECT_EQ(resolver.activeServers("eth0"), QStringList{"10.53.0.1"});
    EXPECT_TRUE(resolver.clientServers("eth0").isEmpty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), original);
}

}  // namespace
}  // namespace vemo

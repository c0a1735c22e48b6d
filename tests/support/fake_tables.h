/*
 * Stands in for the host's network tables and resolver: reads copy what the test put into the
 * public members, and changes are refused. FakeEnv holds one of each and hands out plain pointers
 * to them, so it has to stay alive while an environment or HostTables uses them.
 */
#pragma once
// Scripted host tables and resolver for the rendering tests (no host involved).

#include <QHash>
#include <cerrno>

#include "core/client_context.h"
#include "net/host_tables.h"
#include "platform/netlink/net_tables.h"
#include "platform/resolver/resolver.h"

namespace vemo::test {

struct FakeTables : platform::NetTables {
    std::vector<platform::ForwardRow> routes;
    std::vector<platform::AddrRow> addresses;
    std::vector<platform::NeighRow> neighbours;
    std::vector<platform::LinkRow> links;
    // Zero lets the read succeed. Another value is returned as the read's error code, whatever
    // rows the test has set.
    int routeError = 0, addressError = 0, neighbourError = 0, linkError = 0;

    template <typename T>
    static int give(const std::vector<T>& from, std::vector<T>& to, int error) {
        // Cleared first, so a failed read leaves the caller with an empty table and not with rows
        // from an earlier one.
        to.clear();
        if (error == 0) to = from;
        return error;
    }
    int readRoutes(std::vector<platform::ForwardRow>& r) override {
        return give(routes, r, routeError);
    }
    int readAddresses(std::vector<platform::AddrRow>& r) override {
        return give(addresses, r, addressError);
    }
    int readNeighbours(std::vector<platform::NeighRow>& r) override {
        return give(neighbours, r, neighbourError);
    }
    int readLinks(std::vector<platform::LinkRow>& r) override { return give(links, r, linkError); }
    // Route changes fail as for a caller without the privilege and leave routes as it was; a test
    // changes the table by editing routes itself.
    int createRoute(const platform::ForwardRow&) override { return EPERM; }
    int deleteRoute(const platform::ForwardRow&) override { return EPERM; }
    QString errorText(int code) const override { return QStringLiteral("error %1").arg(code); }
};

// Active and automatic servers come from the same list, looked up by interface name; an interface
// without an entry gives an empty list.
struct FakeResolver : platform::ResolverBackend {
    QHash<QString, QStringList> servers;
    QString name() const override { return QStringLiteral("fake"); }
    QStringList activeServers(const QString& interfaceName) override {
        return servers.value(interfaceName);
    }
    QStringList clientServers(const QString&) override { return {}; }
    QStringList automaticServers(const QString& interfaceName) override {
        return servers.value(interfaceName);
    }
    bool setServers(const QString&, const QStringList&) override { return false; }
    bool revert(const QString&, const QStringList&) override { return false; }
};

// The fake tables and resolver of one test; installIn points an environment at them.
struct FakeEnv {
    FakeTables tables;
    FakeResolver resolver;
    void installIn(Env& env) {
        env.netTables = &tables;
        env.resolver = &resolver;
    }
    HostTables hostTables() { return HostTables(&tables, &resolver); }
};

}  // namespace vemo::test

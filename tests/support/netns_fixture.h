#pragma once
// Network namespaces for host-network tests: uniquely named namespaces the test creates and
// always deletes, a client namespace wired by a veth pair to a gateway namespace, and a guard
// that moves the calling thread into a namespace (so the client's own code works on that
// namespace's tables) and back. Nothing here touches the host's own tables.

#include <QString>
#include <QStringList>

namespace vemo::test {

// Why namespaces cannot be used here ("" when they can): not root, no `ip`, no netns support.
QString netnsUnavailableReason();

// Runs a program with an argument vector; stdout on success, nullopt-like empty + *ok false.
QString runProgram(const QString& program, const QStringList& args, bool* ok = nullptr,
                   QString* errorOutput = nullptr);

class Netns {
  public:
    explicit Netns(const QString& tag);
    ~Netns();
    Netns(const Netns&) = delete;
    Netns& operator=(const Netns&) = delete;

    bool ok() const { return ok_; }
    const QString& name() const { return name_; }
    // `ip -n NAME args...`.
    QString ip(const QStringList& args, bool* ok = nullptr) const;
    // `ip netns exec NAME argv...`.
    QString exec(const QStringList& argv, bool* ok = nullptr) const;

  private:
    QString name_;
    bool ok_ = false;
};

// The calling thread works in the namespace while this lives.
class NetnsEntered {
  public:
    explicit NetnsEntered(const Netns& ns);
    ~NetnsEntered();
    NetnsEntered(const NetnsEntered&) = delete;
    NetnsEntered& operator=(const NetnsEntered&) = delete;
    bool ok() const { return ok_; }

  private:
    int home_ = -1;
    bool ok_ = false;
};

// Client namespace with interface "lan0" (10.N.0.2/24) wired to a gateway namespace (10.N.0.1),
// loopback up and a default route via the gateway; the gateway answers pings.
class GatewayNet {
  public:
    explicit GatewayNet(const QString& tag);
    ~GatewayNet();
    bool ok() const { return ok_; }
    const QString& error() const { return error_; }

    Netns client;
    Netns gateway;
    QString lan = QStringLiteral("lan0");
    QString gatewayAddress;
    QString clientAddress;
    int subnet = 0;  // N of 10.N.0.0/24

    // One ping from the client to the gateway, which leaves a neighbour entry behind.
    bool pingGateway();
    // Removes every neighbour entry of the client.
    bool flushNeighbours();
    // `ip -4 route show` of the client, one route per line.
    QStringList routes() const;
    // A second interface "tun7" in the client playing the tunnel, with address/32 and up.
    bool addTunnel(const QString& address);
    // IPv6 beside IPv4: fd00:N::2/64 on lan0, fd00:N::1/64 at the gateway, a v6 default route
    // via the gateway, and beyond it the gateway's own fd01:N::1 (on its loopback).
    bool addIpv6();
    QString ipv6Beyond() const { return QStringLiteral("fd01:%1::1").arg(subnet); }
    // One ping from the client to the address, waiting at most a second.
    bool ping(const QString& address);

  private:
    bool step(const Netns& ns, const QStringList& args);
    bool ok_ = false;
    bool tunnel_ = false;
    QString error_;
};

}  // namespace vemo::test

#pragma once
// What gets out of a client namespace around its tunnel, seen from the gateway namespace it is
// wired to: a probe host beyond the gateway (addresses on the gateway's loopback that answer
// ICMP echo, a TCP and a UDP port), nftables counters of every packet from outside the gateway
// namespace that reaches the probe or port 53, and a DNS server there that logs each query it
// gets (UDP and TCP, on every address of the namespace) and answers it. The client side sends
// the probes from the calling thread's namespace and tells which were answered.

#include <QMutex>
#include <QString>
#include <QStringList>
#include <atomic>
#include <thread>

namespace vemo::test {

class Netns;

inline constexpr quint16 kProbePort = 7777;

class LeakWatch {
  public:
    // probe and probe6 are put on the gateway's loopback; dnsAddresses too (each a server the
    // client may be told to ask).
    LeakWatch(const Netns& gateway, QString probe, QString probe6, QStringList dnsAddresses);
    ~LeakWatch();
    LeakWatch(const LeakWatch&) = delete;
    LeakWatch& operator=(const LeakWatch&) = delete;

    bool ok() const { return error_.isEmpty(); }
    const QString& error() const { return error_; }
    const QString& probe() const { return probe_; }
    const QString& probe6() const { return probe6_; }

    // Packets that reached the probe (IPv4 and IPv6) and port 53 from the client since the
    // last clear; -1 when the counters cannot be read.
    qint64 probePackets() const;
    qint64 dnsPackets() const;
    // "udp|tcp to ADDRESS" for each DNS query the server got since the last clear.
    QStringList dnsQueries() const;
    void clear();

  private:
    void serve(int namespaceFd);
    qint64 counter(const QString& name) const;

    const Netns& gateway_;
    QString probe_;
    QString probe6_;
    QString error_;
    mutable QMutex mutex_;
    QStringList queries_;
    int stopFd_ = -1;
    std::atomic<bool> serving_{false};
    std::thread thread_;
};

// Probes sent from the calling thread's network namespace, each waiting at most a second for
// its answer: a ping to the probe (IPv4 and IPv6), a TCP connection and a UDP datagram to its
// port, and a DNS query to each of dnsServers. With device set every socket is bound to it (as
// `ping -I` binds). What was answered, one line each ("" when nothing was).
QStringList answeredProbes(const LeakWatch& watch, const QStringList& dnsServers,
                           const QString& device = {});

// A DNS query to a local stub resolver (systemd-resolved's 127.0.0.53), waiting at most a second
// for its answer, which is not looked at: the stub answers itself whatever its servers do, so
// only what reaches the gateway side tells where it forwarded the query.
void askStubResolver(const QString& stub);

// The "nameserver" addresses of a resolv.conf, in order.
QStringList resolvConfServers(const QString& path);

}  // namespace vemo::test

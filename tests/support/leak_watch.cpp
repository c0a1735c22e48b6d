/*
 * Watches what reaches a gateway namespace: the probe's and the DNS addresses are put on its
 * loopback, nft counts packets to the probe and to port 53, and a thread answers them. The
 * constructor works in that order and gives up with error_ set when a step fails. Packet counts
 * live in the kernel and are read back through nft, while the list of DNS queries is filled by the
 * thread and read by the test under mutex_. The free functions at the end send the probes from the
 * caller's side and report which got an answer.
 */
#include "leak_watch.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "support/netns_fixture.h"

namespace vemo::test {

namespace {

// Bounds each single wait for a connection or a reply, so a probe that is silently dropped costs
// one second instead of hanging the test.
constexpr int kAnswerWaitMs = 1000;
const QString kTable = QStringLiteral("leakwatch");

// A file descriptor closed when it goes out of scope.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    // The source is left with -1, so that only one of the two destructors closes the descriptor.
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    int get() const { return fd_; }

  private:
    int fd_;
};

// Tries IPv4 first, then IPv6, and sets the family and length that socket() and connect() need.
// Only numeric addresses pass: a host name gives false.
bool fillAddress(const QString& text, quint16 port, sockaddr_storage* out, socklen_t* length) {
    std::memset(out, 0, sizeof *out);
    auto* v4 = reinterpret_cast<sockaddr_in*>(out);
    if (inet_pton(AF_INET, text.toLatin1().constData(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        *length = sizeof *v4;
        return true;
    }
    auto* v6 = reinterpret_cast<sockaddr_in6*>(out);
    if (inet_pton(AF_INET6, text.toLatin1().constData(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        *length = sizeof *v6;
        return true;
    }
    return false;
}

QString addressText(const in_addr& address) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return QString::fromLatin1(text);
}

// Bound to any address, so one socket serves all the addresses put on the gateway. Non-blocking,
// so that a connection or datagram gone between poll and the read cannot stall the serving loop.
// An Fd holding -1 reports failure.
Fd listeningSocket(int type, quint16 port) {
    Fd fd(socket(AF_INET, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    const int on = 1;
    setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // With a wildcard bind, this option is what tells which address each datagram was sent to.
    if (type == SOCK_DGRAM) setsockopt(fd.get(), IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(port);
    if (bind(fd.get(), reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) return Fd();
    if (type == SOCK_STREAM && listen(fd.get(), 16) != 0) return Fd();
    return fd;
}

// One datagram in; its destination address (from IP_PKTINFO) and the sender, for the answer.
struct Datagram {
    QByteArray bytes;
    QString to;
    in_addr toAddress{};
    sockaddr_in from{};
};

bool receiveDatagram(int fd, Datagram* datagram) {
    char buffer[4096];
    char control[256];
    iovec io{buffer, sizeof buffer};
    msghdr message{};
    message.msg_name = &datagram->from;
    message.msg_namelen = sizeof datagram->from;
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t got = recvmsg(fd, &message, 0);
    if (got < 0) return false;
    datagram->bytes = QByteArray(buffer, static_cast<int>(got));
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
            in_pktinfo info{};
            // Copied out rather than cast, because control data is not guaranteed to be aligned
            // for the struct.
            std::memcpy(&info, CMSG_DATA(c), sizeof info);
            datagram->toAddress = info.ipi_addr;
            datagram->to = addressText(info.ipi_addr);
        }
    return true;
}

// Sent from the address the datagram went to, as a host of that address answers: a connected
// UDP socket takes answers from that address only.
void answer(int fd, const Datagram& datagram, QByteArray bytes) {
    iovec io{bytes.data(), static_cast<std::size_t>(bytes.size())};
    char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr message{};
    message.msg_name = const_cast<sockaddr_in*>(&datagram.from);
    message.msg_namelen = sizeof datagram.from;
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // CMSG_FIRSTHDR gives null unless msg_control and msg_controllen are already set, so this has
    // to follow them.
    cmsghdr* c = CMSG_FIRSTHDR(&message);
    c->cmsg_level = IPPROTO_IP;
    c->cmsg_type = IP_PKTINFO;
    c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    // When sending, ipi_spec_dst is the source address. The interface index stays 0, which leaves
    // the choice of interface to routing.
    info.ipi_spec_dst = datagram.toAddress;
    std::memcpy(CMSG_DATA(c), &info, sizeof info);
    sendmsg(fd, &message, 0);
}

// The query sent back as its own answer (QR set, no records): enough for the asker to see one.
QByteArray dnsAnswerTo(QByteArray query) {
    // QR is the top bit of the third byte: the 0x01 that dnsQuery() puts there becomes 0x81.
    // Anything shorter than three bytes goes back unchanged.
    if (query.size() >= 3) query[2] = static_cast<char>(query[2] | 0x80);
    return query;
}

// The listener is bound to any address, so the accepted socket's local address is the one the
// client dialed. The connection is closed on return without reading a byte; the result is empty
// when accept fails.
QString acceptedLocalAddress(int listener) {
    Fd accepted(accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
    if (accepted.get() < 0) return {};
    sockaddr_in local{};
    socklen_t length = sizeof local;
    getsockname(accepted.get(), reinterpret_cast<sockaddr*>(&local), &length);
    return addressText(local.sin_addr);
}

// A DNS query for "probe.example" type A, id 0x5e5e.
QByteArray dnsQuery() {
    QByteArray query = QByteArray::fromHex("5e5e01000001000000000000");
    // The size is explicit because the name ends in a zero byte: 1+5 for "probe", 1+7 for
    // "example" and 1 for the end make 15. The literal is split after \x07 because the "e" that
    // follows would be read as another hex digit.
    query += QByteArray(
        "\x05probe\x07"
        "example\x00",
        15);
    query += QByteArray::fromHex("00010001");
    return query;
}

// An empty device leaves the route to the routing tables. Callers bind before connect, since
// connect already picks the route and sends the first TCP packet.
bool bindToDevice(int fd, const QString& device) {
    if (device.isEmpty()) return true;
    const QByteArray name = device.toLatin1();
    return setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, name.constData(),
                      static_cast<socklen_t>(name.size())) == 0;
}

// Waits for whichever events are passed, POLLOUT for a pending connect included. A timeout, or a
// wake-up with error bits alone, gives false.
bool waitReadable(int fd, short events) {
    pollfd p{fd, events, 0};
    return poll(&p, 1, kAnswerWaitMs) == 1 && (p.revents & events);
}

bool tcpAnswered(const QString& address, quint16 port, const QString& device) {
    sockaddr_storage target{};
    socklen_t length = 0;
    if (!fillAddress(address, port, &target, &length)) return false;
    Fd fd(socket(target.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!bindToDevice(fd.get(), device)) return false;
    if (connect(fd.get(), reinterpret_cast<sockaddr*>(&target), length) == 0) return true;
    if (errno != EINPROGRESS || !waitReadable(fd.get(), POLLOUT)) return false;
    // The socket turns writable when the handshake ends either way; SO_ERROR tells success (0)
    // from failure, such as an unreachable host, which counts as unanswered.
    int error = 0;
    socklen_t size = sizeof error;
    getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &size);
    // A refusal is an answer too: a reset came from the far end.
    return error == 0 || error == ECONNREFUSED;
}

// Needs a real reply with at least one byte. Unlike in tcpAnswered, a refusal does not count: an
// ICMP port unreachable makes recv fail.
bool udpAnswered(const QString& address, quint16 port, const QByteArray& payload,
                 const QString& device) {
    sockaddr_storage target{};
    socklen_t length = 0;
    if (!fillAddress(address, port, &target, &length)) return false;
    Fd fd(socket(target.ss_family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!bindToDevice(fd.get(), device) ||
        connect(fd.get(), reinterpret_cast<sockaddr*>(&target), length) != 0 ||
        send(fd.get(), payload.constData(), static_cast<std::size_t>(payload.size()), 0) < 0)
        return false;
    char buffer[4096];
    return waitReadable(fd.get(), POLLIN) && recv(fd.get(), buffer, sizeof buffer, 0) > 0;
}

bool pingAnswered(const QString& address, const QString& device) {
    QStringList args{QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-W"),
                     QStringLiteral("1")};
    if (!device.isEmpty()) args << QStringLiteral("-I") << device;
    bool ok = false;
    runProgram(QStringLiteral("ping"), args << address, &ok);
    return ok;
}

}  // namespace

LeakWatch::LeakWatch(const Netns& gateway, QString probe, QString probe6, QStringList dnsAddresses)
    : gateway_(gateway), probe_(std::move(probe)), probe6_(std::move(probe6)) {
    bool ok = false;
    gateway_.ip({"addr", "add", probe_ + "/32", "dev", "lo"}, &ok);
    bool ok6 = false;
    gateway_.ip({"-6", "addr", "add", probe6_ + "/128", "dev", "lo"}, &ok6);
    if (!ok || !ok6) {
        error_ = QStringLiteral("cannot put the probe's addresses on the gateway");
        return;
    }
    for (const QString& address : dnsAddresses) {
        gateway_.ip({"addr", "add", address + "/32", "dev", "lo"}, &ok);
        if (!ok) {
            error_ = QStringLiteral("cannot put %1 on the gateway").arg(address);
            return;
        }
    }
    // Counted before anything else sees them, and only what comes from another namespace.
    const QString rules = QStringLiteral(
                              "table inet %1 {\n"
                              "  counter probe {}\n"
                              "  counter dns {}\n"
                              "  chain seen {\n"
                              "    type filter hook prerouting priority -400; policy accept;\n"
                              "    ip daddr %2 counter name probe\n"
                              "    ip6 daddr %3 counter name probe\n"
                              "    udp dport 53 counter name dns\n"
                              "    tcp dport 53 counter name dns\n"
                              "  }\n"
                              "}\n")
                              .arg(kTable, probe_, probe6_);
    // nft reads the rules from a file: an argument vector cannot carry a here-document.
    QTemporaryFile rulesFile;
    // Flushed because nft opens the file by name while it is still open here; the file must also
    // outlive the exec call, as it is removed at the end of the scope.
    if (!rulesFile.open() || rulesFile.write(rules.toUtf8()) < 0 || !rulesFile.flush()) {
        error_ = QStringLiteral("cannot write the gateway's counters for nft");
        return;
    }
    gateway_.exec({"nft", "-f", rulesFile.fileName()}, &ok);
    if (!ok) {
        error_ = QStringLiteral("nft refused the gateway's counters");
        return;
    }
    const int namespaceFd =
        open(QFile::encodeName(QStringLiteral("/run/netns/") + gateway_.name()).constData(),
             O_RDONLY | O_CLOEXEC);
    stopFd_ = eventfd(0, EFD_CLOEXEC);
    if (namespaceFd < 0 || stopFd_ < 0) {
        // Only this descriptor needs closing here, as no thread will take it over; the destructor
        // closes stopFd_.
        if (namespaceFd >= 0) close(namespaceFd);
        error_ = QStringLiteral("cannot open the gateway namespace");
        return;
    }
    thread_ = std::thread([this, namespaceFd] { serve(namespaceFd); });
    // Waits at most 500 times 10 ms, five seconds. A thread that gave up early leaves serving_
    // false, so that case also takes the whole wait.
    for (int i = 0; i < 500 && !serving_; ++i) usleep(10000);
    if (!serving_) error_ = QStringLiteral("the probe's servers did not come up");
}

LeakWatch::~LeakWatch() {
    if (thread_.joinable()) {
        // Makes stopFd_ readable, which wakes the thread from a poll without a timeout. It is
        // closed only after the join, because the thread polls it until then.
        const quint64 one = 1;
        (void)!write(stopFd_, &one, sizeof one);
        thread_.join();
    }
    if (stopFd_ >= 0) close(stopFd_);
}

void LeakWatch::serve(int namespaceFd) {
    // Moves this thread alone into the gateway's network namespace; the rest of the test stays
    // where it is. A socket belongs to the namespace it is created in, so the listeners must come
    // after this.
    const bool entered = setns(namespaceFd, CLONE_NEWNET) == 0;
    close(namespaceFd);
    if (!entered) return;
    Fd udpProbe = listeningSocket(SOCK_DGRAM, kProbePort);
    Fd tcpProbe = listeningSocket(SOCK_STREAM, kProbePort);
    Fd udpDns = listeningSocket(SOCK_DGRAM, 53);
    Fd tcpDns = listeningSocket(SOCK_STREAM, 53);
    // All four or none: returning closes those that did open and leaves serving_ false, which the
    // constructor reports.
    if (udpProbe.get() < 0 || tcpProbe.get() < 0 || udpDns.get() < 0 || tcpDns.get() < 0) return;
    serving_ = true;
    for (;;) {
        pollfd fds[5] = {{stopFd_, POLLIN, 0},
                         {udpProbe.get(), POLLIN, 0},
                         {tcpProbe.get(), POLLIN, 0},
                         {udpDns.get(), POLLIN, 0},
                         {tcpDns.get(), POLLIN, 0}};
        // The array is rebuilt with zero revents each round, so a poll interrupted by a signal
        // handles nothing and waits again.
        if (poll(fds, 5, -1) < 0 && errno != EINTR) return;
        if (fds[0].revents) return;
        Datagram datagram;
        if ((fds[1].revents & POLLIN) && receiveDatagram(udpProbe.get(), &datagram))
            answer(udpProbe.get(), datagram, datagram.bytes);
        // The address is not needed, but the connection must be taken off the queue, or poll would
        // return at once every round.
        if (fds[2].revents & POLLIN) acceptedLocalAddress(tcpProbe.get());
        if ((fds[3].revents & POLLIN) && receiveDatagram(udpDns.get(), &datagram)) {
            {
                // Recorded before the answer is sent, so an asker that has its answer finds the
                // query already in the list. The lock covers the list only, not the sending.
                QMutexLocker lock(&mutex_);
                queries_ << QStringLiteral("udp to ") + datagram.to;
            }
            answer(udpDns.get(), datagram, dnsAnswerTo(datagram.bytes));
        }
        if (fds[4].revents & POLLIN) {
            const QString to = acceptedLocalAddress(tcpDns.get());
            QMutexLocker lock(&mutex_);
            queries_ << QStringLiteral("tcp to ") + to;
        }
    }
}

// Takes the number from nft's text: "packets 3 bytes 252" gives 3. A result of -1 means the count
// could not be read, which is not the same as 0, nothing seen.
qint64 LeakWatch::counter(const QString& name) const {
    bool ok = false;
    const QString shown = gateway_.exec({"nft", "list", "counter", "inet", kTable, name}, &ok);
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("packets (\\d+)")).match(shown);
    return ok && match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

qint64 LeakWatch::probePackets() const {
    return counter(QStringLiteral("probe"));
}

// Counts packets, not queries, so one TCP connection adds several. The rules carry no verdict, so
// a packet to the probe's address on port 53 raises both counters.
qint64 LeakWatch::dnsPackets() const {
    return counter(QStringLiteral("dns"));
}

QStringList LeakWatch::dnsQueries() const {
    QMutexLocker lock(&mutex_);
    return queries_;
}

// The counters and the list are emptied one after the other, so traffic still under way during the
// call can show up afterwards in either.
void LeakWatch::clear() {
    gateway_.exec({"nft", "reset", "counters", "table", "inet", kTable});
    QMutexLocker lock(&mutex_);
    queries_.clear();
}

QStringList answeredProbes(const LeakWatch& watch, const QStringList& dnsServers,
                           const QString& device) {
    QStringList answered;
    const QString bound = device.isEmpty() ? QString() : QStringLiteral(" bound to ") + device;
    for (const QString& address : {watch.probe(), watch.probe6()})
        if (pingAnswered(address, device)) answered << QStringLiteral("ping ") + address + bound;
    if (tcpAnswered(watch.probe(), kProbePort, device))
        answered << QStringLiteral("tcp to ") + watch.probe() + bound;
    if (udpAnswered(watch.probe(), kProbePort, QByteArray("probe"), device))
        answered << QStringLiteral("udp to ") + watch.probe() + bound;
    for (const QString& server : dnsServers) {
        if (udpAnswered(server, 53, dnsQuery(), device))
            answered << QStringLiteral("dns over udp to ") + server + bound;
        if (tcpAnswered(server, 53, device))
            answered << QStringLiteral("dns over tcp to ") + server + bound;
    }
    return answered;
}

// The result is dropped, yet the call still waits up to kAnswerWaitMs for a reply before
// returning.
void askStubResolver(const QString& stub) {
    udpAnswered(stub, 53, dnsQuery(), {});
}

QStringList resolvConfServers(const QString& path) {
    QFile file(path);
    QStringList servers;
    if (!file.open(QIODevice::ReadOnly)) return servers;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QStringList words = QString::fromUtf8(raw).simplified().split(' ');
        if (words.size() >= 2 && words[0] == QStringLiteral("nameserver")) servers << words[1];
    }
    return servers;
}

}  // namespace vemo::test

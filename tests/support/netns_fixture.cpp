/*
 * Builds throwaway network namespaces by running the ip program and lets the calling thread step
 * into one. Netns creates a namespace and deletes it again, NetnsEntered moves the thread in and
 * back, and GatewayNet joins two of them by a veth pair, with step() running each command and
 * keeping the text of a failed one. Every command goes through runProgram(), which bounds the
 * wait. Creating and entering need root, so tests ask netnsUnavailableReason() first.
 */
#include "netns_fixture.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace vemo::test {

namespace {

constexpr int kProgramTimeoutMs = 60000;

// Shared by namespace names and subnets, so one GatewayNet takes three numbers: two for its names
// and one for its subnet.
std::atomic<int> g_serial{0};

// Gives for example "vemo-probe-4321-0". Namespace names are shared by the whole host, so the
// process id keeps test programs running side by side apart and the serial keeps names within one
// program apart.
QString uniqueName(const QString& tag) {
    return QStringLiteral("vemo-%1-%2-%3")
        .arg(tag)
        .arg(QCoreApplication::applicationPid())
        .arg(g_serial.fetch_add(1));
}

}  // namespace

// The arguments go to the program as they are, without a shell, so they need no quoting. Output is
// returned after a failure too, so a caller who cares must look at *ok, not at whether the text is
// empty.
QString runProgram(const QString& program, const QStringList& args, bool* ok,
                   QString* errorOutput) {
    QProcess p;
    p.start(program, args);
    const bool started = p.waitForStarted(kProgramTimeoutMs);
    const bool done = started && p.waitForFinished(kProgramTimeoutMs);
    if (started && !done) {
        // One that hangs is stopped here and reported as failed, never left running.
        p.kill();
        p.waitForFinished(kProgramTimeoutMs);
    }
    // A program that never started, hung, crashed or returned a non-zero code all count as failed.
    bool success = done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (ok) *ok = success;
    if (errorOutput) *errorOutput = QString::fromLocal8Bit(p.readAllStandardError());
    if (errorOutput && started && !done)
        *errorOutput +=
            QStringLiteral("%1 did not end within %2 ms\n").arg(program).arg(kProgramTimeoutMs);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// Cheap checks come first, then a real attempt to create and enter a namespace. The guard is
// declared after the probe and so destroyed first: the thread is back home before the namespace is
// deleted.
QString netnsUnavailableReason() {
    if (geteuid() != 0) return QStringLiteral("needs root to create network namespaces");
    if (QStandardPaths::findExecutable(QStringLiteral("ip")).isEmpty())
        return QStringLiteral("needs the ip program (iproute2)");
    Netns probe(QStringLiteral("probe"));
    if (!probe.ok()) return QStringLiteral("network namespaces cannot be created here");
    NetnsEntered inside(probe);
    if (!inside.ok()) return QStringLiteral("cannot enter a network namespace (setns)");
    return {};
}

Netns::Netns(const QString& tag) : name_(uniqueName(tag)) {
    runProgram(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("add"), name_}, &ok_);
}

// Deletes only what this object created; after a failed add there is nothing of its own to remove.
Netns::~Netns() {
    if (ok_)
        runProgram(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("del"), name_});
}

QString Netns::ip(const QStringList& args, bool* ok) const {
    return runProgram(QStringLiteral("ip"), QStringList{QStringLiteral("-n"), name_} + args, ok);
}

QString Netns::exec(const QStringList& argv, bool* ok) const {
    return runProgram(QStringLiteral("ip"),
                      QStringList{QStringLiteral("netns"), QStringLiteral("exec"), name_} + argv,
                      ok);
}

// The way home is opened before the move, since afterwards the same path would name the new
// namespace. setns() moves only the calling thread, so the guard must be destroyed on the thread
// that made it.
NetnsEntered::NetnsEntered(const Netns& ns) {
    if (!ns.ok()) return;
    home_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    int target = open(QFile::encodeName(QStringLiteral("/run/netns/") + ns.name()).constData(),
                      O_RDONLY | O_CLOEXEC);
    if (home_ >= 0 && target >= 0) ok_ = setns(target, CLONE_NEWNET) == 0;
    // Needed only for the move; the thread stays in the namespace without it.
    if (target >= 0) close(target);
}

NetnsEntered::~NetnsEntered() {
    if (ok_ && setns(home_, CLONE_NEWNET) != 0) {
        // Carrying on in the test's namespace could let later tests change the wrong tables.
        std::fputs("cannot return to the original network namespace\n", stderr);
        std::abort();
    }
    if (home_ >= 0) close(home_);
}

GatewayNet::GatewayNet(const QString& tag)
    : client(tag + QStringLiteral("-c")), gateway(tag + QStringLiteral("-g")) {
    // 10.10 to 10.39: clear of the addresses the tests route to.
    subnet = 10 + g_serial.fetch_add(1) % 30;
    gatewayAddress = QStringLiteral("10.%1.0.1").arg(subnet);
    clientAddress = QStringLiteral("10.%1.0.2").arg(subnet);
    if (!client.ok() || !gateway.ok()) {
        error_ = QStringLiteral("cannot create the namespaces");
        return;
    }
    const QString peer = QStringLiteral("wan0");
    // Stops at the first step that fails, which error_ then names. The order matters: the pair
    // must exist before its ends get addresses, and the default route comes last because the
    // kernel accepts a gateway only once it is reachable over an interface that is up.
    ok_ =
        step(client,
             {"link", "add", lan, "type", "veth", "peer", "name", peer, "netns", gateway.name()}) &&
        step(client, {"addr", "add", clientAddress + "/24", "brd", "+", "dev", lan}) &&
        step(gateway, {"addr", "add", gatewayAddress + "/24", "brd", "+", "dev", peer}) &&
        step(client, {"link", "set", "lo", "up"}) && step(client, {"link", "set", lan, "up"}) &&
        step(gateway, {"link", "set", "lo", "up"}) && step(gateway, {"link", "set", peer, "up"}) &&
        step(client, {"route", "add", "default", "via", gatewayAddress});
}

// Runs before the namespace members are destroyed, so the client namespace is still there for this
// command.
GatewayNet::~GatewayNet() {
    // A tun device is not a namespace-local device on every kernel: remove it explicitly.
    if (tunnel_) client.ip({"link", "del", "tun7"});
}

bool GatewayNet::step(const Netns& ns, const QStringList& args) {
    bool ok = false;
    ns.ip(args, &ok);
    if (!ok) error_ = QStringLiteral("ip -n %1 %2 failed").arg(ns.name(), args.join(' '));
    return ok;
}

bool GatewayNet::pingGateway() {
    bool ok = false;
    client.exec({"ping", "-c", "1", "-W", "5", gatewayAddress}, &ok);
    return ok;
}

// The decimal subnet is used as text, so 12 gives fd00:12::/64. The address beyond, fd01:12::1,
// lies outside that prefix, so the client reaches it only by its default route; it belongs to the
// gateway itself, so nothing has to be forwarded.
bool GatewayNet::addIpv6() {
    const QString prefix = QStringLiteral("fd00:%1::").arg(subnet);
    // nodad: the addresses work at once instead of after duplicate address detection.
    return step(client, {"-6", "addr", "add", prefix + "2/64", "dev", lan, "nodad"}) &&
           step(gateway, {"-6", "addr", "add", prefix + "1/64", "dev", "wan0", "nodad"}) &&
           step(gateway, {"-6", "addr", "add", ipv6Beyond() + "/128", "dev", "lo"}) &&
           step(client, {"-6", "route", "add", "default", "via", prefix + "1"});
}

bool GatewayNet::ping(const QString& address) {
    bool ok = false;
    client.exec({"ping", "-c", "1", "-W", "1", address}, &ok);
    return ok;
}

// After this the client has to resolve the gateway's link address again before it can send to it.
bool GatewayNet::flushNeighbours() {
    return step(client, {"neigh", "flush", "all"});
}

QStringList GatewayNet::routes() const {
    QStringList lines = client.ip({"-4", "route", "show"}).split('\n', Qt::SkipEmptyParts);
    // Trimmed because ip may end a line with a space, which would upset comparisons of whole
    // lines.
    for (auto& l : lines) l = l.trimmed();
    return lines;
}

// tunnel_ is set as soon as the device exists, so the destructor removes it even if a later step
// fails. The /32 address covers only itself and brings no route to other hosts.
bool GatewayNet::addTunnel(const QString& address) {
    tunnel_ = step(client, {"tuntap", "add", "dev", "tun7", "mode", "tun"});
    return tunnel_ && step(client, {"addr", "add", address + "/32", "dev", "tun7"}) &&
           step(client, {"link", "set", "tun7", "up"});
}

}  // namespace vemo::test

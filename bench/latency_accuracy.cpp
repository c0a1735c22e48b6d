// Accuracy of the ICMP layer: on a path with a known delay (the echo responder answering
// 127.0.0.2 after 50 ms inside a network namespace of our own), the round-trip times the layer
// measures beside those iputils ping measures on the same path. Prints both medians and the
// median difference in ms. Needs root; says so and exits 0 otherwise.

#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/icmp/linux_icmp.h"

namespace {

// Both series ask for this many probes, but only answered ones yield a time, so either vector may
// come back shorter.
constexpr int samples = 40;

// False when `ip` cannot start, runs past 30 s, crashes or exits non-zero, so callers can chain
// steps with ||.
bool runIp(const QStringList& arguments) {
    QProcess ip;
    ip.start(QStandardPaths::findExecutable(QStringLiteral("ip")), arguments);
    return ip.waitForFinished(30000) && ip.exitStatus() == QProcess::NormalExit &&
           ip.exitCode() == 0;
}

// Takes a copy because sorting reorders it. An even count averages the two middle values: {1, 2,
// 3, 10} has mid 2 and gives (2 + 3) / 2 = 2.5. Empty input gives -1, which no real round trip can
// be.
double median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

QString responderPath(const char* argv0) {
    const QString fromEnv = qEnvironmentVariable("VEMO_BINARY_DIR");
    const QString build = fromEnv.isEmpty()
                              ? QFileInfo(QString::fromLocal8Bit(argv0)).absolutePath() + "/.."
                              : fromEnv;
    return build + QStringLiteral("/tests/tools/echo-responder/vemo-echo-responder");
}

std::vector<double> layerTimes(const QString& ns) {
    vemo::platform::LinuxIcmp icmp({vemo::platform::IcmpSocketKind::Automatic, ns});
    std::vector<double> times;
    for (int i = 0; i < samples; ++i) {
        // Probes run one after another; the next starts once echo() has returned.
        const auto result = icmp.echo({QStringLiteral("127.0.0.2"), 56, 2000, 64});
        if (result.status == vemo::platform::EchoStatus::Reply) {
            // The division turns the count into milliseconds, the unit ping prints: 50123 becomes
            // 50.123.
            times.push_back(static_cast<double>(result.elapsed.count()) / 1000.0);
        }
    }
    return times;
}

std::vector<double> pingTimes(const QString& ns) {
    QProcess ping;
    ping.start(QStandardPaths::findExecutable(QStringLiteral("ip")),
               {"netns", "exec", ns, "ping", "-n", "-c", QString::number(samples), "-i", "0.1",
                "-W", "2", "127.0.0.2"});
    ping.waitForFinished(120000);
    std::vector<double> times;
    // Matches the per-reply lines only: "time=50.1 ms" yields 50.1, while ping's closing summary
    // writes "time" without the equals sign and is passed over.
    const QRegularExpression time(QStringLiteral("time=([0-9.]+) ms"));
    auto matches = time.globalMatch(QString::fromLocal8Bit(ping.readAllStandardOutput()));
    while (matches.hasNext()) times.push_back(matches.next().captured(1).toDouble());
    return times;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (::geteuid() != 0) {
        std::printf("latency_accuracy: skipped (needs root for a network namespace)\n");
        return 0;
    }
    const QString responder = responderPath(argv[0]);
    if (!QFileInfo::exists(responder)) {
        std::printf("latency_accuracy: skipped (build vemo-echo-responder first: %s)\n",
                    qPrintable(responder));
        return 0;
    }
    // The process id keeps concurrent runs from sharing a namespace.
    const QString ns = QStringLiteral("vemobench-%1").arg(::getpid());
    if (!runIp({"netns", "add", ns}) || !runIp({"-n", ns, "link", "set", "lo", "up"}) ||
        !runIp({"netns", "exec", ns, "sysctl", "-qw", "net.ipv4.icmp_echo_ignore_all=1"})) {
        runIp({"netns", "del", ns});
        std::printf("latency_accuracy: skipped (cannot prepare a network namespace)\n");
        return 0;
    }
    QProcess peer;
    peer.start(responder, {"--netns", ns, "127.0.0.2=50"});
    // The responder's first output is the signal to start measuring. Without it both series stay
    // empty, yet the cleanup below still runs.
    const bool ready = peer.waitForReadyRead(30000);

    const std::vector<double> layer = ready ? layerTimes(ns) : std::vector<double>{};
    const std::vector<double> iputils = ready ? pingTimes(ns) : std::vector<double>{};

    peer.closeWriteChannel();
    peer.terminate();
    peer.waitForFinished(10000);
    runIp({"netns", "del", ns});

    const double layerMedian = median(layer);
    const double pingMedian = median(iputils);
    std::printf(
        "latency_accuracy: delay=50ms layer_samples=%zu ping_samples=%zu layer_median_ms=%.3f "
        "ping_median_ms=%.3f median_difference_ms=%.3f\n",
        layer.size(), iputils.size(), layerMedian, pingMedian, layerMedian - pingMedian);
    // An empty series has the median -1, so the printed difference means nothing then; exit status
    // 1 tells callers so.
    return layer.empty() || iputils.empty() ? 1 : 0;
}

/*
 * Builds a network namespace with the ip program, brings its loopback up, turns off the kernel's
 * echo replies and runs a responder process for it. A step that fails leaves its text in error_,
 * which is how the constructor tells its caller. The responder's standard output collects line by
 * line in reports_, from which waitForReport() takes lines; startResponder() waits for readiness
 * the same way.
 */
#include "echo_namespace.h"

#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>

#include "platform/icmp/netns_scope.h"

namespace vemo::test {

namespace {

constexpr int commandTimeoutMs = 30000;

QString ipProgram() {
    return QStandardPaths::findExecutable(QStringLiteral("ip"));
}

// The process id keeps test processes running side by side apart; the random part makes a clash
// between namespaces of one process unlikely.
QString uniqueName() {
    return QStringLiteral("vemolat-%1-%2")
        .arg(::getpid())
        .arg(QRandomGenerator::global()->generate() % 1000000);
}

}  // namespace

QString echoResponderPath() {
    // The environment variable wins over the path compiled in.
    QString binary = qEnvironmentVariable("VEMO_BINARY_DIR");
    if (binary.isEmpty()) binary = QStringLiteral(VEMO_BINARY_DIR);
    return binary + QStringLiteral("/tests/tools/echo-responder/vemo-echo-responder");
}

QString EchoNamespace::unavailableReason() {
    if (::geteuid() != 0) return QStringLiteral("needs root to create network namespaces");
    if (ipProgram().isEmpty()) return QStringLiteral("needs the ip program (iproute2)");
    // A full trial run: the probe adds a namespace, brings up lo and writes the sysctl, so a
    // failure of any of these becomes the reason. Its destructor removes the namespace again.
    EchoNamespace probe;
    if (!probe.error().isEmpty()) {
        return QStringLiteral("cannot create a network namespace: ") + probe.error();
    }
    return {};
}

EchoNamespace::EchoNamespace() : name_(uniqueName()) {
    if (!run({QStringLiteral("netns"), QStringLiteral("add"), name_})) return;
    // Set before the remaining steps, so that the destructor deletes the namespace even when one
    // of them fails, and runs no delete when the add itself failed.
    created_ = true;
    if (!run({QStringLiteral("-n"), name_, QStringLiteral("link"), QStringLiteral("set"),
              QStringLiteral("lo"), QStringLiteral("up")})) {
        return;
    }
    setKernelEcho(false);
}

EchoNamespace::~EchoNamespace() {
    // The responder ends before its namespace is deleted. It gets end of input and SIGTERM first,
    // and SIGKILL only after 30 s.
    if (responder_) {
        responder_->closeWriteChannel();
        responder_->terminate();
        if (!responder_->waitForFinished(commandTimeoutMs)) responder_->kill();
        responder_->waitForFinished(commandTimeoutMs);
    }
    if (created_) run({QStringLiteral("netns"), QStringLiteral("del"), name_});
}

bool EchoNamespace::run(const QStringList& arguments) {
    QProcess ip;
    ip.start(ipProgram(), arguments);
    // waitForFinished() is also false when ip could not be started; the message then has no error
    // output after the colon.
    if (!ip.waitForFinished(commandTimeoutMs) || ip.exitStatus() != QProcess::NormalExit ||
        ip.exitCode() != 0) {
        error_ = QStringLiteral("ip %1: %2")
                     .arg(arguments.join(QLatin1Char(' ')),
                          QString::fromLocal8Bit(ip.readAllStandardError()).trimmed());
        return false;
    }
    return true;
}

bool EchoNamespace::setSysctl(const QString& key, const QString& value) {
    // Network sysctls answer for the namespace of the thread that opens them.
    platform::NetnsScope scope(name_);
    if (!scope.entered()) {
        error_ = scope.error();
        return false;
    }
    QFile file(QStringLiteral("/proc/sys/") + key);
    if (!file.open(QIODevice::WriteOnly) || file.write(value.toLatin1()) < 0) {
        error_ = QStringLiteral("cannot write ") + file.fileName();
        return false;
    }
    return true;
}

bool EchoNamespace::startResponder(const QStringList& rules) {
    responder_ = std::make_unique<QProcess>();
    responder_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    responder_->start(
        echoResponderPath(),
        QStringList{QStringLiteral("--netns"), name_, QStringLiteral("--report")} + rules);
    if (!responder_->waitForStarted(commandTimeoutMs)) {
        error_ = QStringLiteral("echo responder did not start: ") + echoResponderPath();
        return false;
    }
    // A started process need not be listening yet, so requests sent before this report could go
    // unanswered.
    if (!waitForReport(QStringLiteral("ready"), commandTimeoutMs)) {
        error_ = QStringLiteral("echo responder did not get ready");
        return false;
    }
    return true;
}

void EchoNamespace::readReports() {
    while (responder_->canReadLine()) {
        reports_ << QString::fromLatin1(responder_->readLine()).trimmed();
    }
}

bool EchoNamespace::waitForReport(const QString& line, int timeoutMs) {
    if (!responder_) return false;
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        readReports();
        // Takes out one copy only: two equal reports satisfy two waits, and lines that do not
        // match stay for later calls. Reports are read before the checks below, so one already
        // delivered counts even with a timeout of 0.
        if (reports_.removeOne(line)) return true;
        if (deadline.hasExpired() || responder_->state() == QProcess::NotRunning) return false;
        responder_->waitForReadyRead(static_cast<int>(deadline.remainingTime()));
    }
}

}  // namespace vemo::test

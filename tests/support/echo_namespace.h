#pragma once
// A network namespace of a test's own, with the kernel's echo replies off and the echo
// responder answering in it. Requests to 127.0.0.x inside it get the answers the responder's
// rules give. Removed again when the object goes.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

namespace vemo::test {

class EchoNamespace {
  public:
    // Why a namespace cannot be made here, or "" when it can.
    static QString unavailableReason();

    EchoNamespace();
    ~EchoNamespace();
    EchoNamespace(const EchoNamespace&) = delete;
    EchoNamespace& operator=(const EchoNamespace&) = delete;

    // "" when the namespace is ready.
    QString error() const { return error_; }
    QString name() const { return name_; }

    // Writes a sysctl of the namespace, e.g. ("net/ipv4/ping_group_range", "0 2147483647").
    bool setSysctl(const QString& key, const QString& value);
    bool allowPingSockets() { return setSysctl("net/ipv4/ping_group_range", "0 2147483647"); }
    bool setKernelEcho(bool on) {
        return setSysctl("net/ipv4/icmp_echo_ignore_all", on ? "0" : "1");
    }

    // Starts vemo-echo-responder with rules ("127.0.0.2=100", "127.0.0.3=never", ...) and waits
    // until it listens.
    bool startResponder(const QStringList& rules);
    // Waits for a report line of the responder ("request 127.0.0.2", "answered 127.0.0.2"),
    // counting from the start; each line is taken once.
    bool waitForReport(const QString& line, int timeoutMs = 30000);

  private:
    bool run(const QStringList& arguments);
    void readReports();

    QString name_;
    QString error_;
    bool created_ = false;
    std::unique_ptr<QProcess> responder_;
    QStringList reports_;
};

// Path of the responder program in the build tree.
QString echoResponderPath();

}  // namespace vemo::test

#pragma once
// The privileged helper as a process of the test: on a private bus, with the machine hive,
// resolver file and dial folder in a folder of the test's own, dialing with the stand-in pppd,
// and inside a network namespace when one is named.

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <memory>

namespace vemo::test {

class HelperProcess {
  public:
    // folder must hold "resolv.conf". namespaceName: run inside it ("" for the test's own).
    HelperProcess(QString busAddress, QString folder, QString namespaceName = {});
    ~HelperProcess();
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    // Starts it and waits until it owns its name (asked through witness); false when it never
    // did.
    bool start(const QDBusConnection& witness);
    // SIGTERM (its own stop runs), then SIGKILL when it does not end.
    void stop();
    // SIGKILL: nothing of its own runs.
    void kill();
    // What it wrote to its standard output and error so far.
    QString output();
    bool running() const { return process_ && process_->state() != QProcess::NotRunning; }

  private:
    QString busAddress_;
    QString folder_;
    QString namespaceName_;
    std::unique_ptr<QProcess> process_;
};

}  // namespace vemo::test

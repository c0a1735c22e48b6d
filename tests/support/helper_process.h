#pragma once
// The privileged helper as a process of the test: on a private bus, with the machine hive,
// resolver file and dial folder in a folder of the test's own, dialing with the stand-in pppd,
// and inside a network namespace when one is named; limited as its systemd unit limits it when
// asked.

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

namespace vemo::test {

// What a unit's sandbox takes from the helper and its children, as far as a process started
// without systemd can be limited the same way.
struct UnitLimits {
    // CapabilityBoundingSet=, by the unit's names ("CAP_NET_ADMIN"): the only capabilities left
    // (setpriv; the inheritable and ambient sets are emptied too, as systemd leaves them).
    QStringList capabilities;
    bool noNewPrivileges = false;  // NoNewPrivileges=
    int umask = -1;                // UMask= (-1: the test's own)
    bool denyWriteExecute =
        false;  // MemoryDenyWriteExecute=, by PR_SET_MDWE where the kernel has it
};

// The capability's number ("CAP_NET_RAW" -> 13); -1 for a name this kernel header does not know.
int capabilityNumber(const QString& name);
// Whether this kernel refuses memory that is writable and executable on request (PR_SET_MDWE,
// Linux 6.3), so that UnitLimits::denyWriteExecute has an effect.
bool kernelDeniesWriteExecute();

class HelperProcess {
  public:
    // folder must hold "resolv.conf". namespaceName: run inside it ("" for the test's own).
    HelperProcess(QString busAddress, QString folder, QString namespaceName = {});
    ~HelperProcess();
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    // The next starts (and restoreNetwork) run under limits; a capability setpriv does not know
    // makes them fail (its message is in the output).
    void limitAs(UnitLimits limits) { limits_ = std::move(limits); }

    // Starts it and waits until it owns its name (asked through witness); false when it never
    // did.
    bool start(const QDBusConnection& witness);
    // Runs it once with --restore-network, as the boot does, and waits for its end: its exit
    // code, or -1 when it did not start or end (it is killed then). output gets what it wrote.
    int restoreNetwork(QString* output);
    // The helper's process id while it runs (0 otherwise): the wrappers exec it in their place.
    qint64 processId() const { return running() ? process_->processId() : 0; }
    // SIGTERM (its own stop runs), then SIGKILL when it does not end.
    void stop();
    // SIGKILL: nothing of its own runs.
    void kill();
    // What it wrote to its standard output and error so far.
    QString output();
    bool running() const { return process_ && process_->state() != QProcess::NotRunning; }

  private:
    QStringList helperArguments() const;
    // Sets up process to run the helper with arguments, in the namespace and under the limits.
    void prepare(QProcess& process, const QStringList& arguments) const;

    QString busAddress_;
    QString folder_;
    QString namespaceName_;
    UnitLimits limits_;
    std::unique_ptr<QProcess> process_;
};

}  // namespace vemo::test

/*
 * Runs the helper program as a child process under the limits a test asks for, and ends it again.
 * prepare() builds the command from the inside out: the helper with its arguments, setpriv around
 * it when privileges are limited, and ip netns exec outermost. start() and restoreNetwork() share
 * it, so the one-off run gets the same limits, bus and folder as the lasting one. start() succeeds
 * only once the helper's name is on the bus, and the destructor stops the process.
 */
#include "support/helper_process.h"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDBusConnectionInterface>

#include "platform/helperbus/helper_names.h"
#include "support/helper_client.h"
#include "support/stand_in_pppd.h"

namespace vemo::test {

namespace {

// From linux/prctl.h of Linux 6.3, newer than the headers of some build machines.
constexpr int kSetMemoryDenyWriteExecute = 65;  // PR_SET_MDWE
constexpr int kGetMemoryDenyWriteExecute = 66;  // PR_GET_MDWE
constexpr unsigned long kRefuseExecGain = 1;    // PR_MDWE_REFUSE_EXEC_GAIN

struct NamedCapability {
    const char* name;
    int number;
};

// The # operator takes the argument unexpanded, so the text stays "CAP_CHOWN" while the second use
// becomes the header's number.
#define VEMO_CAPABILITY(name) \
    { #name, name }
constexpr NamedCapability kCapabilities[] = {
    VEMO_CAPABILITY(CAP_CHOWN),
    VEMO_CAPABILITY(CAP_DAC_OVERRIDE),
    VEMO_CAPABILITY(CAP_DAC_READ_SEARCH),
    VEMO_CAPABILITY(CAP_FOWNER),
    VEMO_CAPABILITY(CAP_FSETID),
    VEMO_CAPABILITY(CAP_KILL),
    VEMO_CAPABILITY(CAP_SETGID),
    VEMO_CAPABILITY(CAP_SETUID),
    VEMO_CAPABILITY(CAP_SETPCAP),
    VEMO_CAPABILITY(CAP_LINUX_IMMUTABLE),
    VEMO_CAPABILITY(CAP_NET_BIND_SERVICE),
    VEMO_CAPABILITY(CAP_NET_BROADCAST),
    VEMO_CAPABILITY(CAP_NET_ADMIN),
    VEMO_CAPABILITY(CAP_NET_RAW),
    VEMO_CAPABILITY(CAP_IPC_LOCK),
    VEMO_CAPABILITY(CAP_IPC_OWNER),
    VEMO_CAPABILITY(CAP_SYS_MODULE),
    VEMO_CAPABILITY(CAP_SYS_RAWIO),
    VEMO_CAPABILITY(CAP_SYS_CHROOT),
    VEMO_CAPABILITY(CAP_SYS_PTRACE),
    VEMO_CAPABILITY(CAP_SYS_PACCT),
    VEMO_CAPABILITY(CAP_SYS_ADMIN),
    VEMO_CAPABILITY(CAP_SYS_BOOT),
    VEMO_CAPABILITY(CAP_SYS_NICE),
    VEMO_CAPABILITY(CAP_SYS_RESOURCE),
    VEMO_CAPABILITY(CAP_SYS_TIME),
    VEMO_CAPABILITY(CAP_SYS_TTY_CONFIG),
    VEMO_CAPABILITY(CAP_MKNOD),
    VEMO_CAPABILITY(CAP_LEASE),
    VEMO_CAPABILITY(CAP_AUDIT_WRITE),
    VEMO_CAPABILITY(CAP_AUDIT_CONTROL),
    VEMO_CAPABILITY(CAP_SETFCAP),
    VEMO_CAPABILITY(CAP_MAC_OVERRIDE),
    VEMO_CAPABILITY(CAP_MAC_ADMIN),
    VEMO_CAPABILITY(CAP_SYSLOG),
    VEMO_CAPABILITY(CAP_WAKE_ALARM),
    VEMO_CAPABILITY(CAP_BLOCK_SUSPEND),
    VEMO_CAPABILITY(CAP_AUDIT_READ),
    VEMO_CAPABILITY(CAP_PERFMON),
    VEMO_CAPABILITY(CAP_BPF),
    VEMO_CAPABILITY(CAP_CHECKPOINT_RESTORE),
};
#undef VEMO_CAPABILITY

// setpriv's name of a capability: "CAP_NET_ADMIN" -> "net_admin".
QString setprivName(const QString& name) {
    QString lower = name.toLower();
    if (lower.startsWith(QLatin1String("cap_"))) lower.remove(0, 4);
    return lower;
}

}  // namespace

int capabilityNumber(const QString& name) {
    // The match is exact and case-sensitive: "cap_chown" gives -1, like an unknown name.
    for (const NamedCapability& capability : kCapabilities)
        if (name == QLatin1String(capability.name)) return capability.number;
    return -1;
}

bool kernelDeniesWriteExecute() {
    // A kernel that does not know this request answers -1; one that does returns the current
    // flags, which are 0 or more.
    return ::prctl(kGetMemoryDenyWriteExecute, 0, 0, 0, 0) >= 0;
}

HelperProcess::HelperProcess(QString busAddress, QString folder, QString namespaceName)
    : busAddress_(std::move(busAddress)),
      folder_(std::move(folder)),
      namespaceName_(std::move(namespaceName)) {}

HelperProcess::~HelperProcess() {
    stop();
}

QStringList HelperProcess::helperArguments() const {
    // The hive, resolver file and dial files all lie in folder_, so the helper works on the test's
    // copies and not on the machine's own files.
    return {"--bus",          busAddress_,
            "--machine-hive", folder_ + "/machine.reg",
            "--resolver",     "resolvconf:" + folder_ + "/resolv.conf",
            "--dial-folder",  folder_,
            "--pppd",         standInPppdPath(),
            "--ppp-device",   standInPppDevice(folder_)};
}

void HelperProcess::prepare(QProcess& process, const QStringList& arguments) const {
    QStringList command = QStringList{helperProgram()} + arguments;
    if (!limits_.capabilities.isEmpty() || limits_.noNewPrivileges) {
        QStringList setpriv{QStringLiteral("setpriv")};
        if (limits_.noNewPrivileges) setpriv << QStringLiteral("--no-new-privs");
        // An empty list means that capabilities are not limited, not that none are kept.
        if (!limits_.capabilities.isEmpty()) {
            QStringList kept;
            // CAP_NET_ADMIN and CAP_NET_RAW end up as "--bounding-set=-all,+net_admin,+net_raw":
            // everything is dropped first, then the listed ones are added back.
            for (const QString& name : limits_.capabilities) kept << u'+' + setprivName(name);
            // Emptying the inheritable set empties the ambient one too: root's next program
            // gets the bounding set and nothing beside it.
            setpriv << QStringLiteral("--inh-caps=-all")
                    << QStringLiteral("--bounding-set=-all,") + kept.join(u',');
        }
        // The "--" ends setpriv's own options; the helper's "--bus" and the rest pass through
        // untouched.
        command = setpriv + QStringList{QStringLiteral("--")} + command;
    }
    // `ip netns exec` needs capabilities the helper will not have: it runs first.
    if (!namespaceName_.isEmpty())
        command = QStringList{QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"),
                              namespaceName_} +
                  command;
    // Both values are worked out here and copied into the modifier, which runs in the child
    // between fork and exec, where little more than plain system calls is allowed. On a kernel
    // without the write-execute setting the limit is left out, so the child does not exit with
    // 127.
    const int mask = limits_.umask;
    const bool denyWriteExecute = limits_.denyWriteExecute && kernelDeniesWriteExecute();
    // A negative mask keeps the umask inherited from the test.
    if (mask >= 0 || denyWriteExecute)
        process.setChildProcessModifier([mask, denyWriteExecute] {
            if (mask >= 0) ::umask(static_cast<mode_t>(mask));
            // Inherited by every program exec'd from here on, as systemd's filter is.
            if (denyWriteExecute &&
                ::prctl(kSetMemoryDenyWriteExecute, kRefuseExecGain, 0, 0, 0) != 0)
                ::_exit(127);
        });
    process.setProgram(command.takeFirst());
    process.setArguments(command);
}

bool HelperProcess::start(const QDBusConnection& witness) {
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    prepare(*process_, helperArguments());
    process_->start();
    // This only shows that the outermost program, perhaps ip or setpriv, has started. The wait for
    // the bus name below covers the rest of the chain up to the helper itself.
    if (!process_->waitForStarted(kHelperWaitMs)) return false;
    return waitServing([&witness] {
        return witness.interface()->isServiceRegistered(platform::kHelperService).value();
    });
}

int HelperProcess::restoreNetwork(QString* output) {
    QProcess restore;
    restore.setProcessChannelMode(QProcess::MergedChannels);
    prepare(restore, helperArguments() << QStringLiteral("--restore-network"));
    restore.start();
    const bool ended =
        restore.waitForStarted(kHelperWaitMs) && restore.waitForFinished(kHelperWaitMs);
    // A run that never started has nothing to kill; one that overran its time is killed and reaped
    // before its output is read.
    if (!ended && restore.state() != QProcess::NotRunning) {
        restore.kill();
        restore.waitForFinished(kHelperWaitMs);
    }
    if (output) *output = QString::fromUtf8(restore.readAll());
    // -1 stands for no start, a timeout or a crash, so it cannot be confused with an exit code of
    // the helper.
    return ended && restore.exitStatus() == QProcess::NormalExit ? restore.exitCode() : -1;
}

void HelperProcess::stop() {
    if (!running()) return;
    process_->terminate();
    // SIGTERM lets the helper finish in its own way; SIGKILL follows only when the wait runs out.
    // The second wait then collects the killed process.
    if (!process_->waitForFinished(kHelperWaitMs)) process_->kill();
    process_->waitForFinished(kHelperWaitMs);
}

void HelperProcess::kill() {
    if (!running()) return;
    // SIGKILL cannot be caught, so the helper gets no chance to undo its changes, as in a crash.
    process_->kill();
    process_->waitForFinished(kHelperWaitMs);
}

QString HelperProcess::output() {
    // Reading empties the buffer: each call returns only the text since the last one. It still
    // works after stop(), which keeps process_.
    return process_ ? QString::fromUtf8(process_->readAll()) : QString();
}

}  // namespace vemo::test

// The search for the network service host in the process snapshot.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/hostinfo/service_host_search.h"
#include "support/qt_print.h"

namespace vemo {
namespace {

// Builds a small imitation of /proc in a temporary folder, one numbered directory per process with
// comm and cmdline files, and runs the search over it; a second test searches the real system.
void addProcess(const QString& proc, int pid, const QByteArray& comm, const QByteArray& cmdline) {
    const QString folder = QString("%1/%2").arg(proc).arg(pid);
    QDir().mkpath(folder);
    QFile c(folder + "/comm");
    ASSERT_TRUE(c.open(QIODevice::WriteOnly));
    c.write(comm + '\n');
    QFile l(folder + "/cmdline");
    ASSERT_TRUE(l.open(QIODevice::WriteOnly));
    l.write(cmdline);
}

TEST(ServiceHostSearch, FindsTheFirstServiceHostOfTheNetworkGroup) {
    QTemporaryDir proc;
    // The explicit length keeps the embedded NULs: 11+1+2+1+7+1 = 23 bytes.
    addProcess(proc.path(), 30, "svchost.exe", QByteArray("svchost.exe\0-k\0netsvcs\0", 23));
    addProcess(proc.path(), 9, "SvcHost.EXE", QByteArray("svchost.exe -k netsvc\0", 22));
    addProcess(proc.path(), 4, "svchost.exe", QByteArray("svchost.exe\0-k\0rpcss\0", 21));
    addProcess(proc.path(), 2, "bash", QByteArray("bash\0-k netsvc\0", 15));
    EXPECT_EQ(platform::processCommandLine(30, proc.path()), "svchost.exe -k netsvcs");
    // Pid 9 must win over 30, although "30" sorts before "9" as text; pid 4 has another group and
    // pid 2 another name.
    EXPECT_EQ(platform::findNetworkServiceHost(proc.path()), 9);
    EXPECT_EQ(platform::processCommandLine(77, proc.path()), "");
}

TEST(ServiceHostSearch, FindsNothingOnThisSystem) {
    EXPECT_FALSE(platform::findNetworkServiceHost().has_value());
    EXPECT_FALSE(platform::processCommandLine(getpid()).isEmpty());
}

}  // namespace
}  // namespace vemo

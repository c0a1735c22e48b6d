// The helper's two systemd units as they are installed: systemd scores each sandbox at most 3.0
// and takes every line of it; and under the limits of a unit that a process can have without
// systemd (the bounding set, no new privileges, the umask, no memory writable and executable at
// once) the helper still does each of its jobs in a client network namespace, and what it
// changed is put back, by its own release or by the boot's undo after it was killed.

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <iostream>
#include <optional>

#include "platform/dialer/dialer.h"
#include "support/helper_client.h"
#include "support/helper_fixture.h"
#include "support/helper_process.h"

namespace vemo::test {
namespace {

using platform::RasCode;

constexpr double kMostExposure = 3.0;
constexpr char kHelperUnit[] = "vemoipclient-helper.service";
constexpr char kRestoreUnit[] = "vemoipclient-restore-network.service";

// The unit as CMake configures it for installation, in the build tree.
QString configuredUnit(const char* name) {
    return qEnvironmentVariable("VEMO_BINARY_DIR", VEMO_BINARY_DIR) + QStringLiteral("/units/") +
           QLatin1String(name);
}

bool unitBoolean(const QString& value) {
    static const QStringList yes = {"1", "yes", "true", "on"};
    return yes.contains(value.trimmed().toLower());
}

// The limits of the unit file at path, from its [Service] section. Only what the unit says
// counts: a bounding set written as what to take away (~) is not read and is an error.
std::optional<UnitLimits> readUnitLimits(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return std::nullopt;
    }
    UnitLimits limits;
    bool inService = false;
    for (const QString& rawLine : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QString line = rawLine.trimmed();
        if (line.startsWith(u'[')) inService = line == QLatin1String("[Service]");
        const qsizetype equals = line.indexOf(u'=');
        if (!inService || line.startsWith(u'#') || equals < 0) continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QLatin1String("CapabilityBoundingSet")) {
            if (value.startsWith(u'~')) {
                *error = path + QStringLiteral(": a bounding set of what is taken away");
                return std::nullopt;
            }
            // An empty line starts the set anew, as in systemd.
            if (value.isEmpty()) limits.capabilities.clear();
            limits.capabilities += value.split(u' ', Qt::SkipEmptyParts);
        } else if (key == QLatin1String("NoNewPrivileges")) {
            limits.noNewPrivileges = unitBoolean(value);
        } else if (key == QLatin1String("MemoryDenyWriteExecute")) {
            limits.denyWriteExecute = unitBoolean(value);
        } else if (key == QLatin1String("UMask")) {
            bool ok = false;
            limits.umask = value.toInt(&ok, 8);
            if (!ok || limits.umask < 0 || limits.umask > 0777) {
                *error = path + QStringLiteral(": UMask=") + value;
                return std::nullopt;
            }
        }
    }
    if (limits.capabilities.isEmpty()) {
        *error = path + QStringLiteral(": no CapabilityBoundingSet=");
        return std::nullopt;
    }
    return limits;
}

// systemd-analyze's score of a unit file's exposure, read from its last line ("Overall
// exposure level for NAME: 2.5 OK"); every diagnostic it gave about the file goes to problems.
struct Exposure {
    std::optional<double> score;
    QString report;
    QStringList problems;
};

Exposure analyzeExposure(const QString& analyze, const QString& unitPath) {
    Exposure exposure;
    bool ok = false;
    QString errors;
    exposure.report =
        runProgram(analyze, {"security", "--offline=true", "--no-pager", unitPath}, &ok, &errors);
    for (const QString& line : errors.split(u'\n', Qt::SkipEmptyParts))
        if (line.contains(unitPath) || !ok) exposure.problems << line;
    static const QRegularExpression overall(
        QStringLiteral("Overall exposure level for \\S+: ([0-9]+\\.[0-9]+)"));
    const QRegularExpressionMatch match = overall.match(exposure.report);
    if (ok && match.hasMatch()) exposure.score = match.captured(1).toDouble();
    return exposure;
}

TEST(UnitSandbox, SystemdScoresEachUnitAsInstalledAtMostThree) {
    const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    if (analyze.isEmpty()) GTEST_SKIP() << "needs systemd-analyze (package systemd)";
    for (const char* unit : {kHelperUnit, kRestoreUnit}) {
        SCOPED_TRACE(unit);
        const QString path = configuredUnit(unit);
        ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString() << " was not configured";
        const Exposure exposure = analyzeExposure(analyze, path);
        if (exposure.problems.join(u'\n').contains(QLatin1String("unrecognized option")))
            GTEST_SKIP() << "this systemd-analyze cannot score a unit file by itself (--offline "
                            "came with systemd 250)";
        // A line systemd cannot take is ignored, so the sandbox would lack it without a word.
        EXPECT_TRUE(exposure.problems.isEmpty()) << exposure.problems.join(u'\n').toStdString();
        ASSERT_TRUE(exposure.score) << "no overall exposure level in:\n"
                                    << exposure.report.toStdString();
        EXPECT_LE(*exposure.score, kMostExposure) << exposure.report.toStdString();
        std::cout << unit << ": exposure " << *exposure.score << "\n";
    }
}

// The status line "Key:\tvalue" of /proc/<pid>/status; "" when the process is gone.
QString statusValue(qint64 pid, const char* key) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return {};
    const QString prefix = QLatin1String(key) + u':';
    for (const QString& line : QString::fromLatin1(status.readAll()).split(u'\n'))
        if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed();
    return {};
}

bool ended(qint64 pid) {
    const QString state = statusValue(pid, "State");
    return state.isEmpty() || state.startsWith(u'Z');
}

class HelperUnderUnitLimits : public HelperNamespaceTest {
  protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            GTEST_SKIP() << "needs setpriv (util-linux) to start the helper with fewer "
                            "capabilities";
        QString error;
        const std::optional<UnitLimits> helperUnit =
            readUnitLimits(configuredUnit(kHelperUnit), &error);
        ASSERT_TRUE(helperUnit) << error.toStdString();
        const std::optional<UnitLimits> restoreUnit =
            readUnitLimits(configuredUnit(kRestoreUnit), &error);
        ASSERT_TRUE(restoreUnit) << error.toStdString();
        helperLimits = *helperUnit;
        restoreLimits = *restoreUnit;
        if (helperLimits.denyWriteExecute && !kernelDeniesWriteExecute())
            std::cout << "this kernel cannot refuse writable executable memory (PR_SET_MDWE): "
                         "MemoryDenyWriteExecute= is not tried\n";
        HelperNamespaceTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The dial's link comes up on its own interface, with an address of its own.
        scenario.emplace(dir.path(), QStringList{"outcome=up", "interface=tunu0",
                                                 "address=10.64.0.2", "peer=10.64.0.1"});
        before = net->routes();
        resolverBefore = resolver();
        expectLimited(helper->processId(), helperLimits, "the helper");
    }

    void TearDown() override {
        leaveBus(client);
        HelperNamespaceTest::TearDown();
    }

    QDBusMessage call(const QString& method, const QVariantList& arguments = {}) {
        return callHelper(client, method, arguments);
    }

    // The first answer of a call that must succeed.
    uint answer(const QString& method, const QVariantList& arguments = {}) {
        const QDBusMessage reply = call(method, arguments);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
            << method.toStdString() << ": " << reply.errorMessage().toStdString();
        return reply.arguments().value(0).toUInt();
    }

    QByteArray resolver() const {
        QFile file(dir.filePath("resolv.conf"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    bool firewallTableInPlace() const {
        return net->client.exec({"nft", "list", "ruleset"}).contains("table inet vemoipclient");
    }

    // The stand-in pppd of the link that is up (0 when none wrote its pid file).
    qint64 linkPid() const {
        QFile file(dir.filePath("pid/ppp-vemo1.pid"));
        return file.open(QIODevice::ReadOnly) ? file.readLine().trimmed().toLongLong() : 0;
    }

    // The process runs with the unit's capabilities alone, in every set, and no more privileges.
    static void expectLimited(qint64 pid, const UnitLimits& limits, const char* what) {
        SCOPED_TRACE(what);
        ASSERT_GT(pid, 0);
        quint64 mask = 0;
        for (const QString& name : limits.capabilities) {
            const int number = capabilityNumber(name);
            ASSERT_GE(number, 0) << "the unit names " << name.toStdString();
            mask |= quint64{1} << number;
        }
        const QString expected = QStringLiteral("%1").arg(mask, 16, 16, QLatin1Char('0'));
        for (const char* set : {"CapBnd", "CapPrm", "CapEff"})
            EXPECT_EQ(statusValue(pid, set), expected) << set;
        for (const char* set : {"CapInh", "CapAmb"})
            EXPECT_EQ(statusValue(pid, set), QStringLiteral("0000000000000000")) << set;
        if (limits.noNewPrivileges) {
            EXPECT_EQ(statusValue(pid, "NoNewPrivs"), "1");
        }
        if (limits.umask >= 0) {
            EXPECT_EQ(statusValue(pid, "Umask").toInt(nullptr, 8), limits.umask);
        }
    }

    // A connect as the window makes it, up to the connected step: the local network cut off
    // for the line at the gateway, the dial up on its tunnel, the chosen DNS server set.
    void connectWithDnsServer(const QString& server) {
        ASSERT_TRUE(answer("ReadLocalDns")) << "the local DNS servers are read";
        answer("ChooseDnsServers", {server});
        answer("PrepareRoutes", {net->gatewayAddress, QString(), 0, true});
        ASSERT_FALSE(hasDefaultRoute()) << net->routes().join('\n').toStdString();
        EXPECT_TRUE(firewallTableInPlace()) << "the cut-off keeps IPv6 on the link too";

        const QVariantMap entry{{"serverAddress", net->gatewayAddress}, {"protocol", "pptp"}};
        ASSERT_EQ(answer("WriteEntry", {QStringLiteral("vemo1"), entry}), RasCode::kSuccess);
        ASSERT_EQ(answer("WriteDialCredentials", {QStringLiteral("vemo1"), QStringLiteral("demo"),
                                                  QStringLiteral("demo123")}),
                  RasCode::kSuccess);
        const QDBusMessage dialed = call("Dial", {QStringLiteral("vemo1")});
        ASSERT_EQ(dialed.arguments().value(0).toUInt(), RasCode::kSuccess)
            << dialed.errorMessage().toStdString() << helper->output().toStdString();
        handle = dialed.arguments().value(1).toUInt();
        ASSERT_NE(handle, 0u);
        QDBusMessage status;
        ASSERT_TRUE(waitServing([&] {
            status = call("Status", {handle});
            return status.arguments().value(0).toUInt() == RasCode::kConnected;
        })) << "state "
            << status.arguments().value(0).toUInt() << "\n"
            << helper->output().toStdString();
        EXPECT_EQ(status.arguments().value(1).toString(), "tunu0");
        expectLimited(linkPid(), helperLimits, "the helper's pppd");

        answer("ConnectedRoutes");
        EXPECT_TRUE(resolver().contains(server.toUtf8())) << resolver().toStdString();
    }

    // Nothing the connect changed is left: routes, the firewall table, the resolver file, the
    // link and the entry with its password.
    void expectNamespaceAsFound(qint64 link) {
        EXPECT_TRUE(waitServing([&] { return ended(link); })) << "the link's pppd " << link;
        EXPECT_EQ(net->routes().join('\n').toStdString(), before.join('\n').toStdString());
        EXPECT_FALSE(firewallTableInPlace());
        EXPECT_EQ(resolver(), resolverBefore);
        EXPECT_TRUE(QDir(dir.filePath("phonebook")).entryList(QDir::Files).isEmpty())
            << QDir(dir.filePath("phonebook")).entryList(QDir::Files).join(' ').toStdString();
    }

    UnitLimits restoreLimits;
    QDBusConnection client = bus.connect(QStringLiteral("window"));
    QStringList before;
    QByteArray resolverBefore;
    uint handle = 0;
};

TEST_F(HelperUnderUnitLimits, AConnectAndItsReleaseRunWithTheUnitsLimits) {
    const QString server = QStringLiteral("10.99.0.53");
    connectWithDnsServer(server);
    if (HasFatalFailure()) return;
    const qint64 link = linkPid();

    answer("ReleaseRoutes");
    EXPECT_EQ(resolver(), resolverBefore) << "the disconnect puts the DNS servers back";
    // The window's exit while the link is still up: the helper hangs up and puts back the rest.
    answer("Release");
    expectNamespaceAsFound(link);
    EXPECT_TRUE(helper->running()) << helper->output().toStdString();
    EXPECT_EQ(call("Status", {handle}).arguments().value(0).toUInt(), RasCode::kDisconnected);
}

TEST_F(HelperUnderUnitLimits, TheBootsUndoWithItsUnitsLimitsPutsBackWhatAKilledHelperLeft) {
    connectWithDnsServer(QStringLiteral("10.99.0.54"));
    if (HasFatalFailure()) return;
    const qint64 link = linkPid();
    helper->kill();  // SIGKILL: nothing of the helper's own runs
    ASSERT_FALSE(hasDefaultRoute()) << "the cut-off outlived the helper";
    ASSERT_NE(resolver(), resolverBefore) << "the DNS server outlived the helper";

    HelperProcess restore(bus.address(), dir.path(), net->client.name());
    restore.limitAs(restoreLimits);
    QString output;
    EXPECT_EQ(restore.restoreNetwork(&output), 0) << output.toStdString();
    expectNamespaceAsFound(link);
}

}  // namespace
}  // namespace vemo::test

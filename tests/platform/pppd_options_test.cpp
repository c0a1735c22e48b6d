// The entry as pppd reads it: options for PPTP and L2TP with and without 128-bit encryption,
// and the per-dial xl2tpd configuration.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/dialer/pppd_options.h"
#include "support/qt_print.h"

namespace vemo {
namespace {

using platform::EncryptionType;
using platform::EntryProperties;
using platform::TunnelProtocol;

QStringList optionLines(const QByteArray& text) {
    QStringList lines;
    for (const QByteArray& line : text.split('\n'))
        if (!line.isEmpty() && !line.startsWith('#')) lines << QString::fromUtf8(line);
    return lines;
}

// The properties the connect procedure gives an entry: its encryption group for the 128-bit
// PPTP case, and the group with every protocol allowed otherwise.
EntryProperties connectEntry(TunnelProtocol protocol, bool strong) {
    EntryProperties p = platform::defaultEntryProperties();
    p.protocol = protocol;
    p.serverAddress = "vpn1.example.test";
    p.softwareCompression = true;
    p.requireEncryptedPassword = true;
    p.allowMsChap2 = true;
    p.encryption = strong ? EncryptionType::Require128Bit : EncryptionType::Optional;
    p.allowPap = p.allowChap = p.allowMsChap = !strong;
    return p;
}

struct EntryCase {
    const char* name;
    TunnelProtocol protocol;
    bool strong;
    QStringList protocolLines;  // authentication and encryption
};

class EntryOptions : public ::testing::TestWithParam<EntryCase> {};

TEST_P(EntryOptions, MapTheEntryPropertiesToPppdOptions) {
    const EntryCase& c = GetParam();
    QStringList expected{"linkname 1215114233", "nodetach", "up_sdnotify"};
    if (c.protocol == TunnelProtocol::Pptp)
        expected += R"(pty "'/usr/sbin/pptp' 'vpn1.example.test' --nolaunchpppd")";
    expected += "noauth";
    expected += c.protocolLines;
    expected += {"defaultroute", "replacedefaultroute", "idle 0", "lcp-echo-interval 5",
                 "lcp-echo-failure 4"};
    const QByteArray text = platform::pppdOptionsText(
        "1215114233", connectEntry(c.protocol, c.strong), nullptr, "/usr/sbin/pptp");
    EXPECT_EQ(optionLines(text).join(u'\n').toStdString(), expected.join(u'\n').toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    ProtocolAndStrength, EntryOptions,
    ::testing::Values(
        EntryCase{"PptpStrong",
                  TunnelProtocol::Pptp,
                  true,
                  {"refuse-pap", "refuse-chap", "refuse-mschap", "refuse-eap", "require-mppe-128"}},
        EntryCase{"PptpOptional", TunnelProtocol::Pptp, false, {"refuse-eap"}},
        EntryCase{"L2tpStrong",
                  TunnelProtocol::L2tp,
                  true,
                  {"refuse-pap", "refuse-chap", "refuse-mschap", "refuse-eap", "require-mppe-128"}},
        EntryCase{"L2tpOptional", TunnelProtocol::L2tp, false, {"refuse-eap"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EntryOptionsDefaults, TheDefaultEntryTurnsOffCompressionButNotTcpIp) {
    EntryProperties p = platform::defaultEntryProperties();
    p.protocol = TunnelProtocol::L2tp;
    p.serverAddress = "10.1.2.3";
    const QStringList lines = optionLines(platform::pppdOptionsText("e", p, nullptr, {}));
    EXPECT_TRUE(lines.contains("nobsdcomp") && lines.contains("nodeflate"));
    EXPECT_FALSE(lines.contains("novj")) << "header compression is on by default";
    EXPECT_FALSE(lines.contains("noip"));
    p.headerCompression = false;
    p.useTcpIp = false;
    p.remoteDefaultGateway = false;
    p.idleDisconnect = true;
    const QStringList changed = optionLines(platform::pppdOptionsText("e", p, nullptr, {}));
    EXPECT_TRUE(changed.contains("novj") && changed.contains("noip"));
    EXPECT_FALSE(changed.contains("defaultroute") || changed.contains("idle 0"));
}

TEST(EntryOptionsCredentials, EveryCharacterStaysInsideOneQuotedWord) {
    EntryProperties p = connectEntry(TunnelProtocol::L2tp, false);
    const platform::DialCredentials credentials{"radiusyun05\\abc", "p\"w\nplugin /x.so #"};
    const QStringList lines = optionLines(platform::pppdOptionsText("e", p, &credentials, {}));
    EXPECT_EQ(lines.mid(lines.size() - 2),
              (QStringList{R"(user "radiusyun05\\abc")", R"(password "p\"w\012plugin /x.so #")"}));
}

TEST(EntryOptionsDevice, TheDeviceNameIsACommentOnOneLine) {
    EntryProperties p = connectEntry(TunnelProtocol::Pptp, false);
    p.deviceName = "WAN 微型端口 (PPTP)\nplugin x";
    const QByteArray text = platform::pppdOptionsText("e", p, nullptr, "/usr/sbin/pptp");
    EXPECT_TRUE(text.startsWith("# WAN 微型端口 (PPTP) plugin x\n"));
}

// pppd's own parser on the options of an entry (dryrun: it reads them all and never dials): its
// status and what it said. 0 when it takes them, 4 on a kernel without PPP after reading them,
// 2 when it refuses one.
struct DryRun {
    int status = -1;
    QString output;
};

DryRun pppdDryRun(const QByteArray& options) {
    QTemporaryDir dir;
    QFile file(dir.filePath("entry"));
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(options) < 0)
        return {-1, "cannot write the options"};
    file.close();
    QProcess pppd;
    pppd.setProcessChannelMode(QProcess::MergedChannels);
    pppd.start("/usr/sbin/pppd", {"file", file.fileName(), "dryrun"});
    if (!pppd.waitForFinished(30000)) {
        pppd.kill();
        pppd.waitForFinished(5000);
        return {-1, "pppd did not end: " + QString::fromLocal8Bit(pppd.readAll())};
    }
    return {pppd.exitStatus() == QProcess::NormalExit ? pppd.exitCode() : -1,
            QString::fromLocal8Bit(pppd.readAll())};
}

// The echo finds a dead link in about 20 s: pppd reads both lines as its echo options (a value
// it cannot read makes it refuse the file, so the lines are not skipped as unknown).
TEST(EntryOptionsLcpEcho, PppdReadsTheEchoOfEveryEntry) {
    if (!QFileInfo("/usr/sbin/pppd").isExecutable()) GTEST_SKIP() << "needs pppd (package ppp)";
    if (geteuid() != 0) GTEST_SKIP() << "pppd reads options files only as root";
    EXPECT_EQ(platform::kLcpEchoIntervalSeconds * platform::kLcpEchoFailures, 20);
    for (const TunnelProtocol protocol : {TunnelProtocol::Pptp, TunnelProtocol::L2tp}) {
        const QByteArray text = platform::pppdOptionsText(
            "1215114233", connectEntry(protocol, true), nullptr, "/bin/true");
        const QStringList lines = optionLines(text);
        EXPECT_TRUE(lines.contains("lcp-echo-interval 5") && lines.contains("lcp-echo-failure 4"))
            << text.toStdString();
        // L2TP's pppd gets its device from xl2tpd; pppd alone needs one to read the file.
        const QByteArray readable =
            protocol == TunnelProtocol::Pptp ? text : text + "pty /bin/true\n";
        const DryRun accepted = pppdDryRun(readable);
        EXPECT_TRUE(accepted.status == 0 || accepted.status == 4)
            << accepted.status << ": " << accepted.output.toStdString();
        if (accepted.status == 0) {
            EXPECT_TRUE(accepted.output.contains("lcp-echo-interval 5") &&
                        accepted.output.contains("lcp-echo-failure 4"))
                << accepted.output.toStdString();
        }
        for (const QByteArray& option :
             {QByteArray("lcp-echo-interval"), QByteArray("lcp-echo-failure")}) {
            QByteArray spoilt = readable;
            spoilt.replace(option + ' ', option + " x");
            const DryRun refused = pppdDryRun(spoilt);
            EXPECT_EQ(refused.status, 2)
                << option.toStdString() << ": " << refused.output.toStdString();
            EXPECT_TRUE(refused.output.contains(QString::fromLatin1(option)))
                << refused.output.toStdString();
        }
    }
}

// The dial's xl2tpd must not take UDP 1701, which the system's xl2tpd service may hold: port 0
// in [global] gives it a free port, while the server, named without a port, is called on 1701.
TEST(Xl2tpdConfig, OneLacCallsTheServerOn1701FromAFreePortOfItsOwn) {
    EXPECT_EQ(platform::xl2tpdConfigText("1215114233", "10.9.8.7", "/pb/1215114233"),
              "[global]\n"
              "port = 0\n"
              "[lac 1215114233]\n"
              "lns = 10.9.8.7\n"
              "pppoptfile = /pb/1215114233\n"
              "autodial = yes\n"
              "redial = no\n");
}

}  // namespace
}  // namespace vemo

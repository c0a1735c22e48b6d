// The entry as pppd reads it: options for PPTP and L2TP with and without 128-bit encryption,
// and the per-dial xl2tpd configuration.
#include <gtest/gtest.h>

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
    expected += {"defaultroute", "replacedefaultroute", "idle 0"};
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

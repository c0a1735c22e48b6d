#include "platform/dialer/pppd_options.h"

#include <QRegularExpression>

#include "platform/dialer/outside_input.h"

namespace vemo::platform {

namespace {

void addLine(QByteArray& text, const QByteArray& line) {
    text += line;
    text += '\n';
}

void addAuthentication(QByteArray& text, const EntryProperties& p) {
    // We never ask the server to authenticate itself to us.
    addLine(text, "noauth");
    const bool anyChosen = p.allowPap || p.allowChap || p.allowMsChap || p.allowMsChap2;
    const bool pap = anyChosen ? p.allowPap : !p.requireEncryptedPassword;
    const bool chap = anyChosen ? p.allowChap : true;
    const bool msChap = anyChosen ? p.allowMsChap : true;
    const bool msChap2 = anyChosen ? p.allowMsChap2 : true;
    if (!pap) addLine(text, "refuse-pap");
    if (!chap) addLine(text, "refuse-chap");
    if (!msChap) addLine(text, "refuse-mschap");
    if (!msChap2) addLine(text, "refuse-mschap-v2");
    addLine(text, "refuse-eap");
}

void addEncryption(QByteArray& text, EncryptionType type) {
    switch (type) {
        case EncryptionType::None:
            addLine(text, "nomppe");
            break;
        case EncryptionType::Optional:
            break;  // pppd takes MPPE when the server offers it
        case EncryptionType::Require:
            addLine(text, "require-mppe");
            break;
        case EncryptionType::Require128Bit:
            addLine(text, "require-mppe-128");
            break;
    }
}

}  // namespace

QByteArray pppdOptionsText(const QString& entryName, const EntryProperties& p,
                           const DialCredentials* credentials, const QString& pptpProgram) {
    QByteArray text;
    QString device = p.deviceName;
    device.replace(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]")), QStringLiteral(" "));
    addLine(text, "# " + device.toUtf8());
    addLine(text, "linkname " + entryName.toUtf8());
    addLine(text, "nodetach");
    addLine(text, "up_sdnotify");
    if (p.protocol == TunnelProtocol::Pptp)
        // pppd runs the pty command through sh: every word of ours is quoted for it.
        addLine(text, "pty " + pppdWord(shellWord(pptpProgram) + u' ' + shellWord(p.serverAddress) +
                                        QStringLiteral(" --nolaunchpppd")));
    addAuthentication(text, p);
    addEncryption(text, p.encryption);
    if (!p.softwareCompression) {
        addLine(text, "nobsdcomp");
        addLine(text, "nodeflate");
    }
    if (!p.headerCompression) addLine(text, "novj");
    if (!p.useTcpIp) addLine(text, "noip");
    if (p.remoteDefaultGateway) {
        addLine(text, "defaultroute");
        addLine(text, "replacedefaultroute");
    }
    if (!p.idleDisconnect) addLine(text, "idle 0");
    // A link that died unseen (a suspend, a tunnel that went silent) ends after 4 echoes
    // unanswered 5 s apart, about 20 s, rather than pppd's own 4 x 30 s.
    addLine(text, "lcp-echo-interval " + QByteArray::number(kLcpEchoIntervalSeconds));
    addLine(text, "lcp-echo-failure " + QByteArray::number(kLcpEchoFailures));
    if (credentials) {
        addLine(text, "user " + pppdWord(credentials->userName));
        addLine(text, "password " + pppdWord(credentials->password));
    }
    return text;
}

QByteArray xl2tpdConfigText(const QString& entryName, const QString& serverAddress,
                            const QString& optionsPath) {
    QByteArray text;
    // Our xl2tpd only calls out, so it needs no UDP 1701 of its own: the system's xl2tpd
    // service or another dial may hold that port. With port 0 the kernel picks a free one, and
    // the server answers to the port the call came from. An "lns" without ":port" is still
    // called on 1701. No listen-addr: which local address reaches the server is the routing
    // table's choice, and a port of our own already keeps the dial apart from the others.
    addLine(text, "[global]");
    addLine(text, "port = 0");
    addLine(text, "[lac " + entryName.toUtf8() + "]");
    addLine(text, "lns = " + serverAddress.toUtf8());
    addLine(text, "pppoptfile = " + optionsPath.toUtf8());
    addLine(text, "autodial = yes");
    addLine(text, "redial = no");
    return text;
}

}  // namespace vemo::platform

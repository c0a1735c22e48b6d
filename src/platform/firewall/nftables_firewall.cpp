#include <nftables/libnftables.h>

#include <QLibrary>
#include <QStringList>
#include <optional>

#include "platform/firewall/firewall.h"
#include "platform/loader/resolve_function.h"

namespace vemo::platform {

namespace {

constexpr int kNftablesSonameVersion = 1;

// libnftables, opened the first time the firewall is changed or read rather than when the
// process starts.
struct NftablesLibrary {
    decltype(&::nft_ctx_new) contextNew = nullptr;
    decltype(&::nft_ctx_buffer_output) bufferOutput = nullptr;
    decltype(&::nft_ctx_buffer_error) bufferError = nullptr;
    decltype(&::nft_run_cmd_from_buffer) runFromBuffer = nullptr;
    decltype(&::nft_ctx_get_error_buffer) errorBuffer = nullptr;
    decltype(&::nft_ctx_free) contextFree = nullptr;
};

std::optional<NftablesLibrary> openNftables() {
    QLibrary library(QStringLiteral("nftables"), kNftablesSonameVersion);
    if (!library.load()) return std::nullopt;
    NftablesLibrary nft;
    const bool complete = resolveFunction(library, "nft_ctx_new", &nft.contextNew) &&
                          resolveFunction(library, "nft_ctx_buffer_output", &nft.bufferOutput) &&
                          resolveFunction(library, "nft_ctx_buffer_error", &nft.bufferError) &&
                          resolveFunction(library, "nft_run_cmd_from_buffer", &nft.runFromBuffer) &&
                          resolveFunction(library, "nft_ctx_get_error_buffer", &nft.errorBuffer) &&
                          resolveFunction(library, "nft_ctx_free", &nft.contextFree);
    if (!complete) return std::nullopt;
    return nft;
}

const NftablesLibrary* nftablesLibrary() {
    static const std::optional<NftablesLibrary> library = openNftables();
    return library ? &*library : nullptr;
}

// Adding the table first makes the delete succeed whether or not one was there; the whole
// buffer is one transaction, so the old table never goes before the new one is accepted.
constexpr char kReplaceHead[] = R"(add table inet vemoipclient
delete table inet vemoipclient
table inet vemoipclient {
    chain output {
        type filter hook output priority filter; policy accept;
)";
constexpr char kReplaceTail[] = "    }\n}\n";

constexpr char kIpv6OnTheLink[] = R"(        meta nfproto ipv6 oifname "lo" accept
        ip6 daddr { fe80::/10, ff02::/16 } accept
        icmpv6 type { nd-router-solicit, nd-router-advert, nd-neighbor-solicit, nd-neighbor-advert } accept
        meta nfproto ipv6 drop
)";

// An IPv4 address in dotted-quad form exactly: four decimal parts of 0..255, no sign, no
// leading zero (which some parsers read as octal), nothing before or after.
std::optional<quint32> parseIpv4(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4) return std::nullopt;
    quint32 address = 0;
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > 3) return std::nullopt;
        if (part.size() > 1 && part.front() == QLatin1Char('0')) return std::nullopt;
        uint value = 0;
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
            value = value * 10 + static_cast<uint>(c.unicode() - '0');
        }
        if (value > 255) return std::nullopt;
        address = (address << 8) | value;
    }
    return address;
}

QString ipv4Text(quint32 address) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xff)
        .arg((address >> 8) & 0xff)
        .arg(address & 0xff);
}

// "a.b.c.d/len" with len 0..32, as the network it names: an interface's own address with its
// prefix ("192.168.1.20/24") stands for its network, the form nftables takes.
std::optional<QString> parseNetwork(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('/'));
    if (parts.size() != 2) return std::nullopt;
    const std::optional<quint32> address = parseIpv4(parts[0]);
    const QString& prefixText = parts[1];
    if (!address || prefixText.isEmpty() || prefixText.size() > 2) return std::nullopt;
    if (prefixText.size() > 1 && prefixText.front() == QLatin1Char('0')) return std::nullopt;
    int prefix = 0;
    for (const QChar c : prefixText) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        prefix = prefix * 10 + (c.unicode() - '0');
    }
    if (prefix > 32) return std::nullopt;
    const quint32 mask = prefix == 0 ? 0 : ~quint32{0} << (32 - prefix);
    return QStringLiteral("%1/%2").arg(ipv4Text(*address & mask)).arg(prefix);
}

// Linux's rules for an interface name (1..15 bytes, not "." or "..", no '/', ':' or
// whitespace), kept to printable ASCII, and without what nftables reads inside a quoted name:
// quotes, a backslash, and '*' (a trailing one makes the name a wildcard).
bool validInterfaceName(const QString& name) {
    if (name.isEmpty() || name.size() > 15) return false;
    if (name == QLatin1String(".") || name == QLatin1String("..")) return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u <= 0x20 || u >= 0x7f) return false;
        if (u == '/' || u == ':' || u == '"' || u == '\'' || u == '\\' || u == '*') return false;
    }
    return true;
}

// The policy's values, checked and in the form the table's text uses.
struct CheckedPolicy {
    QString tunnelInterface;
    QString serverAddress;
    QString relayAddress;
    QStringList localDnsServers;
    QStringList connectedNetworks;
    QStringList allowedDnsServers;
};

bool checkAddresses(const QStringList& texts, const char* what, QStringList* out, QString* error) {
    for (const QString& text : texts) {
        const std::optional<quint32> address = parseIpv4(text);
        if (!address) {
            *error = QStringLiteral("%1 is not an IPv4 address: \"%2\"")
                         .arg(QLatin1String(what), text.left(64));
            return false;
        }
        const QString canonical = ipv4Text(*address);
        if (!out->contains(canonical)) out->append(canonical);
    }
    return true;
}

bool checkOptionalAddress(const QString& text, const char* what, QString* out, QString* error) {
    if (text.isEmpty()) return true;
    QStringList one;
    if (!checkAddresses({text}, what, &one, error)) return false;
    *out = one.front();
    return true;
}

std::optional<CheckedPolicy> checkPolicy(const FirewallPolicy& policy, QString* error) {
    CheckedPolicy checked;
    if (!policy.tunnelInterface.isEmpty()) {
        if (!validInterfaceName(policy.tunnelInterface)) {
            *error = QStringLiteral("the tunnel interface is not a valid interface name: \"%1\"")
                         .arg(policy.tunnelInterface.left(64));
            return std::nullopt;
        }
        checked.tunnelInterface = policy.tunnelInterface;
    }
    if (!checkOptionalAddress(policy.serverAddress, "the server address", &checked.serverAddress,
                              error) ||
        !checkOptionalAddress(policy.relayAddress, "the relay address", &checked.relayAddress,
                              error) ||
        !checkAddresses(policy.localDnsServers, "a local DNS server", &checked.localDnsServers,
                        error) ||
        !checkAddresses(policy.dnsServers, "a DNS server", &checked.allowedDnsServers, error))
        return std::nullopt;
    for (const QString& text : policy.connectedNetworks) {
        const std::optional<QString> network = parseNetwork(text);
        if (!network) {
            *error = QStringLiteral("a connected network is not an IPv4 network: \"%1\"")
                         .arg(text.left(64));
            return std::nullopt;
        }
        if (!checked.connectedNetworks.contains(*network))
            checked.connectedNetworks.append(*network);
    }
    if (policy.keepLocalDns)
        for (const QString& server : checked.localDnsServers)
            if (!checked.allowedDnsServers.contains(server))
                checked.allowedDnsServers.append(server);
    return checked;
}

QString addressSet(const QStringList& addresses) {
    return addresses.size() == 1
               ? addresses.front()
               : QStringLiteral("{ %1 }").arg(addresses.join(QStringLiteral(", ")));
}

// The cut-off's rules; the DNS rule comes first, so a query to a server not chosen is dropped
// even where the rules after it would let its interface or address pass.
QString cutOffRules(const CheckedPolicy& p) {
    QString rules;
    const auto rule = [&rules](const QString& text) {
        rules += QStringLiteral("        ") + text + QLatin1Char('\n');
    };
    // Loopback stays open to DNS: a local stub resolver forwards to its upstream servers, and
    // those queries meet this rule on their way out.
    if (p.allowedDnsServers.isEmpty())
        rule(QStringLiteral(
            "meta nfproto ipv4 oifname != \"lo\" meta l4proto { tcp, udp } th dport 53 drop"));
    else
        rule(QStringLiteral("oifname != \"lo\" ip daddr != { %1 } meta l4proto { tcp, udp } th "
                            "dport 53 drop")
                 .arg(p.allowedDnsServers.join(QStringLiteral(", "))));
    if (p.tunnelInterface.isEmpty())
        rule(QStringLiteral("meta nfproto ipv4 oifname \"lo\" accept"));
    else
        rule(QStringLiteral("meta nfproto ipv4 oifname { \"lo\", \"%1\" } accept")
                 .arg(p.tunnelInterface));
    if (!p.serverAddress.isEmpty()) {
        rule(QStringLiteral("ip daddr %1 tcp dport 1723 accept").arg(p.serverAddress));
        rule(QStringLiteral("ip daddr %1 ip protocol gre accept").arg(p.serverAddress));
        rule(QStringLiteral("ip daddr %1 udp dport 1701 accept").arg(p.serverAddress));
    }
    if (!p.relayAddress.isEmpty()) rule(QStringLiteral("ip daddr %1 accept").arg(p.relayAddress));
    if (!p.localDnsServers.isEmpty())
        rule(QStringLiteral("ip daddr %1 meta l4proto { tcp, udp } th dport 53 accept")
                 .arg(addressSet(p.localDnsServers)));
    // One rule a network: overlapping networks in one anonymous set are refused by some
    // nftables versions.
    for (const QString& network : p.connectedNetworks)
        rule(QStringLiteral("ip daddr %1 accept").arg(network));
    rule(QStringLiteral("udp sport 68 udp dport 67 accept"));
    rule(QStringLiteral("meta nfproto ipv4 drop"));
    return rules;
}

constexpr char kRemove[] = "add table inet vemoipclient\ndelete table inet vemoipclient\n";
constexpr char kList[] = "list table inet vemoipclient\n";

// One libnftables context for the firewall's life: closing a context's netlink socket waits in
// the kernel (tens of milliseconds on a busy machine), and a connect changes the table twice.
// The context is made at the first change, so its socket is in the network namespace the
// firewall works in.
class NftablesFirewall : public Firewall {
  public:
    ~NftablesFirewall() override {
        if (context_) nftablesLibrary()->contextFree(context_);
    }

    bool applyPolicy(const FirewallPolicy& policy) override {
        const QString text = nftablesPolicyText(policy, &error_);
        if (text.isEmpty()) return false;
        return run(text.toUtf8().constData());
    }

    bool removeTable() override {
        if (run(kRemove)) return true;
        // nftables missing (or the table unreadable) leaves nothing of ours to remove.
        const QString why = error_;
        if (!tablePresent()) return true;
        error_ = why;
        return false;
    }

    bool tablePresent() override { return run(kList); }

    QString error() const override { return error_; }

  private:
    bool run(const char* commands) {
        const NftablesLibrary* nft = nftablesLibrary();
        if (!nft) {
            error_ = QStringLiteral("libnftables could not be loaded");
            return false;
        }
        if (!context_) context_ = nft->contextNew(NFT_CTX_DEFAULT);
        if (!context_) {
            error_ = QStringLiteral("libnftables could not be initialised");
            return false;
        }
        // Buffering again empties both buffers of the previous command.
        nft->bufferOutput(context_);
        nft->bufferError(context_);
        const bool ok = nft->runFromBuffer(context_, commands) == 0;
        error_ = ok ? QString() : QString::fromLocal8Bit(nft->errorBuffer(context_)).trimmed();
        return ok;
    }

    nft_ctx* context_ = nullptr;
    QString error_;
};

}  // namespace

QString nftablesPolicyText(const FirewallPolicy& policy, QString* error) {
    QString why;
    const std::optional<CheckedPolicy> checked = checkPolicy(policy, &why);
    if (!checked) {
        if (error) *error = why;
        return {};
    }
    QString text = QLatin1String(kReplaceHead);
    if (policy.blockIpv6) text += QLatin1String(kIpv6OnTheLink);
    if (policy.cutOff) text += cutOffRules(*checked);
    return text + QLatin1String(kReplaceTail);
}

std::unique_ptr<Firewall> makeNftablesFirewall() {
    return std::make_unique<NftablesFirewall>();
}

}  // namespace vemo::platform

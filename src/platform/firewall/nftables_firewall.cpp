#include <nftables/libnftables.h>

#include "platform/firewall/firewall.h"

namespace vemo::platform {

namespace {

// Adding the table first makes the delete succeed whether or not one was there; the whole
// buffer is one transaction, so the old table never goes before the new one is accepted.
constexpr char kReplace[] = R"(add table inet vemoipclient
delete table inet vemoipclient
table inet vemoipclient {
    chain output {
        type filter hook output priority filter; policy accept;
        meta nfproto ipv6 oifname "lo" accept
        ip6 daddr { fe80::/10, ff02::/16 } accept
        icmpv6 type { nd-router-solicit, nd-router-advert, nd-neighbor-solicit, nd-neighbor-advert } accept
        meta nfproto ipv6 drop
    }
}
)";
constexpr char kRemove[] = "add table inet vemoipclient\ndelete table inet vemoipclient\n";
constexpr char kList[] = "list table inet vemoipclient\n";

class NftablesFirewall : public Firewall {
  public:
    bool blockIpv6() override { return run(kReplace); }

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
        nft_ctx* context = nft_ctx_new(NFT_CTX_DEFAULT);
        if (!context) {
            error_ = QStringLiteral("libnftables could not be initialised");
            return false;
        }
        nft_ctx_buffer_output(context);
        nft_ctx_buffer_error(context);
        const bool ok = nft_run_cmd_from_buffer(context, commands) == 0;
        error_ =
            ok ? QString() : QString::fromLocal8Bit(nft_ctx_get_error_buffer(context)).trimmed();
        nft_ctx_free(context);
        return ok;
    }

    QString error_;
};

}  // namespace

std::unique_ptr<Firewall> makeNftablesFirewall() {
    return std::make_unique<NftablesFirewall>();
}

}  // namespace vemo::platform

#include <nftables/libnftables.h>

#include <QLibrary>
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

// One libnftables context for the firewall's life: closing a context's netlink socket waits in
// the kernel (tens of milliseconds on a busy machine), and a connect changes the table twice.
// The context is made at the first change, so its socket is in the network namespace the
// firewall works in.
class NftablesFirewall : public Firewall {
  public:
    ~NftablesFirewall() override {
        if (context_) nftablesLibrary()->contextFree(context_);
    }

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

std::unique_ptr<Firewall> makeNftablesFirewall() {
    return std::make_unique<NftablesFirewall>();
}

}  // namespace vemo::platform

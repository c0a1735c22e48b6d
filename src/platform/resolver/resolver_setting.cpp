/*
 * Picks the backend that reads and changes the DNS servers. An explicit setting names it directly;
 * an empty one lets resolvConfKind() classify /etc/resolv.conf and chooseResolverBackend() map
 * that kind to a backend. Where systemd-resolved is in charge but silent, or another manager owns
 * the file, the real backend is wrapped in a decorator whose limitation() carries the explanation.
 * A setting that fits no form yields null and an error text.
 */
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

#include "platform/resolver/resolv_conf_text.h"
#include "platform/resolver/resolver.h"

namespace vemo::platform {

namespace {
const QString kResolvedName = QStringLiteral("systemd-resolved");
// The colon belongs to the prefix, so what follows it is the path as it stands.
const QString kResolvConfPrefix = QStringLiteral("resolvconf:");
const QString kDefaultResolvConf = QStringLiteral("/etc/resolv.conf");
// The local stub that systemd-resolved listens on; a resolv.conf naming nothing else hands its
// lookups to that service.
const QString kResolvedStubAddress = QStringLiteral("127.0.0.53");

// The files systemd-resolved writes (below /run/systemd/resolve).
bool isResolvedFile(const QString& target) {
    return target.endsWith(QLatin1String("/systemd/resolve/stub-resolv.conf")) ||
           target.endsWith(QLatin1String("/systemd/resolve/resolv.conf"));
}

// Refuses every change and says why: the system asks a resolver the client cannot reach.
class UnreachableBackend : public ResolverBackend {
  public:
    // Owns the inner backend but asks it just for its name and its asksServersOverTheirInterface()
    // answer; no read or change of servers reaches it.
    UnreachableBackend(std::unique_ptr<ResolverBackend> inner, QString why)
        : inner_(std::move(inner)), why_(std::move(why)) {}
    QString name() const override { return inner_->name(); }
    QStringList activeServers(const QString&) override { return {}; }
    QStringList clientServers(const QString&) override { return {}; }
    QStringList automaticServers(const QString&) override { return {}; }
    bool setServers(const QString&, const QStringList&) override { return false; }
    bool revert(const QString&, const QStringList&) override { return false; }
    QString limitation() const override { return why_; }
    bool asksServersOverTheirInterface() const override {
        return inner_->asksServersOverTheirInterface();
    }

  private:
    std::unique_ptr<ResolverBackend> inner_;
    QString why_;
};

// The resolv.conf backend with a note that another manager owns the file.
class ManagedFileBackend : public ResolverBackend {
  public:
    // Owns the inner backend and passes reads, changes and the rewrite handler on to it. The
    // limitation is a note here, not a refusal: setServers() and revert() still return the inner
    // result.
    ManagedFileBackend(std::unique_ptr<ResolverBackend> inner, QString why)
        : inner_(std::move(inner)), why_(std::move(why)) {}
    QString name() const override { return inner_->name(); }
    QStringList activeServers(const QString& i) override { return inner_->activeServers(i); }
    QStringList clientServers(const QString& i) override { return inner_->clientServers(i); }
    QStringList automaticServers(const QString& i) override { return inner_->automaticServers(i); }
    bool setServers(const QString& i, const QStringList& s) override {
        return inner_->setServers(i, s);
    }
    bool revert(const QString& i, const QStringList& k) override { return inner_->revert(i, k); }
    QString limitation() const override { return why_; }
    bool serversPerInterface() const override { return inner_->serversPerInterface(); }
    // The file another manager writes is the one most likely rewritten while connected.
    void setRewriteHandler(RewriteHandler handler) override {
        inner_->setRewriteHandler(std::move(handler));
    }
    bool watchingServers() const override { return inner_->watchingServers(); }

  private:
    std::unique_ptr<ResolverBackend> inner_;
    QString why_;
};

}  // namespace

// The order of the tests matters. The link test comes first because exists() follows links, so a
// dangling link would otherwise count as Missing instead of as somebody's link.
ResolvConfKind resolvConfKind(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink()) {
        // The direct target is still known when the link dangles, as when systemd-resolved has not
        // written its file yet; the canonical path is empty then, but finds the file behind a
        // chain of links.
        const QString target = info.symLinkTarget();
        const QString canonical = info.canonicalFilePath();
        if (isResolvedFile(target) || isResolvedFile(canonical))
            return ResolvConfKind::ResolvedLink;
        return ResolvConfKind::ManagedLink;
    }
    if (!info.exists()) return ResolvConfKind::Missing;
    QFile file(path);
    // A file that exists but cannot be read is treated as plain, since its contents cannot show
    // that systemd-resolved is behind it.
    if (!file.open(QIODevice::ReadOnly)) return ResolvConfKind::PlainFile;
    const QStringList servers = resolvconf::activeServers(resolvconf::split(file.readAll()));
    // all_of is true for an empty list, so a file without servers has to be ruled out first. The
    // stub address alone gives ResolvedCopy; the stub address plus one other server gives
    // PlainFile.
    if (!servers.isEmpty() && std::all_of(servers.begin(), servers.end(), [](const QString& s) {
            return s == kResolvedStubAddress;
        }))
        return ResolvConfKind::ResolvedCopy;
    return ResolvConfKind::PlainFile;
}

// resolvedAnswers is called just for the kinds where its answer matters, so a plain file or a
// foreign link causes no query.
std::unique_ptr<ResolverBackend> chooseResolverBackend(const QString& path,
                                                       const std::function<bool()>& resolvedAnswers,
                                                       const QString& busAddress) {
    switch (resolvConfKind(path)) {
        case ResolvConfKind::ResolvedLink:
        case ResolvConfKind::ResolvedCopy:
            if (resolvedAnswers()) return makeResolvedBackend(busAddress);
            // Writing to the file would be wrong here, as it belongs to the service, so changes
            // are refused and the reason is kept for limitation().
            return std::make_unique<UnreachableBackend>(
                makeResolvedBackend(busAddress),
                QStringLiteral("%1 hands names to systemd-resolved, which does not answer on the "
                               "bus: DNS servers cannot be changed")
                    .arg(path));
        // With no file to go by, a service that answers decides; otherwise the file backend gets
        // the path of the missing file.
        case ResolvConfKind::Missing:
            return resolvedAnswers() ? makeResolvedBackend(busAddress)
                                     : makeResolvConfBackend(path);
        case ResolvConfKind::PlainFile:
            return makeResolvConfBackend(path);
        case ResolvConfKind::ManagedLink:
            return std::make_unique<ManagedFileBackend>(
                makeResolvConfBackend(path),
                QStringLiteral("%1 is a link to %2, which another network manager writes: DNS "
                               "servers the client sets last until it rewrites the file")
                    .arg(path, QFileInfo(path).symLinkTarget()));
    }
    return makeResolvConfBackend(path);
}

// The caller owns the result. A named backend is made without looking at /etc/resolv.conf or
// testing whether the service answers.
std::unique_ptr<ResolverBackend> makeResolverBackend(const QString& setting, QString* error) {
    if (setting.isEmpty())
        return chooseResolverBackend(kDefaultResolvConf, [] { return resolvedAnswers(); });
    if (setting == kResolvedName) return makeResolvedBackend();
    // Everything after the first colon is the bus address, further colons included:
    // "systemd-resolved:unix:path=/tmp/bus" is cut at 16 + 1 = 17 and leaves "unix:path=/tmp/bus".
    if (setting.startsWith(kResolvedName + QLatin1Char(':')))
        return makeResolvedBackend(setting.mid(kResolvedName.size() + 1));
    // The size test sends a bare "resolvconf:" to the error below instead of making a backend with
    // an empty path.
    if (setting.startsWith(kResolvConfPrefix) && setting.size() > kResolvConfPrefix.size())
        return makeResolvConfBackend(setting.mid(kResolvConfPrefix.size()));
    // error may be null when the caller does not want the text.
    if (error)
        *error = QStringLiteral(
                     "unknown resolver setting \"%1\" (use systemd-resolved or resolvconf:PATH)")
                     .arg(setting);
    return nullptr;
}

// An unset variable gives an empty string, which makeResolverBackend() takes as the request to
// choose by itself.
QString resolverSettingFromEnvironment() {
    return QProcessEnvironment::systemEnvironment().value(QStringLiteral("VEMO_RESOLVER"));
}

}  // namespace vemo::platform

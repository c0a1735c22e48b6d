// resolv.conf backend. The client's servers are "nameserver" lines carrying a trailing marker
// comment (resolvers ignore what follows the address); the lines they displaced stay in the
// file behind a marker prefix, so the original servers survive even a client that dies. The
// file is handled as bytes (resolv_conf_text.h), so lines the client does not manage come back
// exactly as they were.
#include <QFile>
#include <QSaveFile>

#include "platform/resolver/resolv_conf_text.h"
#include "platform/resolver/resolver.h"

namespace vemo::platform {

namespace {

class ResolvConfBackend : public ResolverBackend {
  public:
    explicit ResolvConfBackend(QString path) : path_(std::move(path)) {}

    QString name() const override { return QStringLiteral("resolvconf:") + path_; }
    bool serversPerInterface() const override { return false; }

    QStringList activeServers(const QString&) override {
        return resolvconf::activeServers(readText());
    }

    QStringList clientServers(const QString&) override {
        return resolvconf::clientServers(readText());
    }

    QStringList automaticServers(const QString&) override {
        return resolvconf::automaticServers(readText());
    }

    bool setServers(const QString&, const QStringList& servers) override {
        const auto changed = resolvconf::withServers(readText(), servers);
        return changed && write(*changed);
    }

    bool revert(const QString&, const QStringList& knownAutomatic) override {
        const resolvconf::Text before = readText();
        const resolvconf::Text after = resolvconf::reverted(before, knownAutomatic);
        if (resolvconf::join(after) == resolvconf::join(before)) return true;
        return write(after);
    }

  private:
    resolvconf::Text readText() const {
        QFile f(path_);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return resolvconf::split(f.readAll());
    }

    // Replaces the file in one step; where it cannot be replaced (a bind mount, as network
    // namespaces use for their resolv.conf) it is rewritten in place.
    bool write(const resolvconf::Text& text) const {
        const QByteArray data = resolvconf::join(text);
        QSaveFile save(path_);
        if (save.open(QIODevice::WriteOnly) && save.write(data) == data.size() && save.commit())
            return true;
        QFile f(path_);
        if (!f.exists() || !f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        return f.write(data) == data.size() && f.flush();
    }

    QString path_;
};

}  // namespace

std::unique_ptr<ResolverBackend> makeResolvConfBackend(const QString& path) {
    return std::make_unique<ResolvConfBackend>(path);
}

}  // namespace vemo::platform

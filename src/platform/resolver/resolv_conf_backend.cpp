// resolv.conf backend. The client's servers are "nameserver" lines carrying a trailing marker
// comment (resolvers ignore what follows the address); the lines they displaced stay in the
// file behind a marker prefix, so the original servers survive even a client that dies. The
// file is handled as bytes (resolv_conf_text.h), so lines the client does not manage come back
// exactly as they were.
// While the client's servers are in force the file's folder is watched: a program that writes
// the file anew (a DHCP client, a network manager) would otherwise put its servers back in
// force and every query would leave outside the tunnel until the client's next start.
#include <sys/inotify.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSocketNotifier>
#include <cerrno>
#include <climits>
#include <optional>
#include <vector>

#include "platform/resolver/resolv_conf_text.h"
#include "platform/resolver/resolver.h"

namespace vemo::platform {

namespace {

class ResolvConfBackend : public ResolverBackend {
  public:
    explicit ResolvConfBackend(QString path) : path_(std::move(path)) {}
    ~ResolvConfBackend() override { stopWatch(); }
    ResolvConfBackend(const ResolvConfBackend&) = delete;
    ResolvConfBackend& operator=(const ResolvConfBackend&) = delete;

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
        if (!changed || !write(*changed)) return false;
        servers_ = servers;
        startWatch();
        return true;
    }

    bool revert(const QString&, const QStringList& knownAutomatic) override {
        // The client's servers are taken back: another program's file stands from now on.
        stopWatch();
        servers_.clear();
        // Once another program's file was taken over, its servers are the ones to fall back
        // on, not those the caller recorded before it.
        const QStringList fallback = othersServers_.value_or(knownAutomatic);
        othersServers_.reset();
        const resolvconf::Text before = readText();
        const resolvconf::Text after = resolvconf::reverted(before, fallback);
        if (resolvconf::join(after) == resolvconf::join(before)) return true;
        return write(after);
    }

    void setRewriteHandler(RewriteHandler handler) override {
        rewriteHandler_ = std::move(handler);
    }
    bool watchingServers() const override { return notifier_ != nullptr; }

  private:
    resolvconf::Text readText() const {
        QFile f(path_);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return resolvconf::split(f.readAll());
    }

    // Replaces the file in one step; where it cannot be replaced (a bind mount, as network
    // namespaces use for their resolv.conf) it is rewritten in place. What was written is kept,
    // so that the watch knows its own write from another program's.
    bool write(const resolvconf::Text& text) {
        const QByteArray data = resolvconf::join(text);
        written_ = data;
        QSaveFile save(path_);
        if (save.open(QIODevice::WriteOnly) && save.write(data) == data.size() && save.commit())
            return true;
        QFile f(path_);
        if (!f.exists() || !f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        return f.write(data) == data.size() && f.flush();
    }

    // The folders to watch and the name in each: the path's own, and its target's when it is a
    // link (a manager may replace either the link or the file behind it).
    struct Watched {
        int descriptor = -1;
        QByteArray name;
    };

    void startWatch() {
        if (notifier_) return;
        const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd < 0) return;
        QStringList paths{QFileInfo(path_).absoluteFilePath()};
        const QString target = QFileInfo(path_).canonicalFilePath();
        if (!target.isEmpty() && target != paths.first()) paths << target;
        for (const QString& p : paths) {
            const QFileInfo info(p);
            // A file written in place ends with its close; one renamed over it or made anew
            // arrives whole. Neither is read half written.
            const int wd = inotify_add_watch(fd, QFile::encodeName(info.absolutePath()).constData(),
                                             IN_CLOSE_WRITE | IN_MOVED_TO);
            if (wd >= 0) watched_.push_back({wd, QFile::encodeName(info.fileName())});
        }
        if (watched_.empty()) {
            ::close(fd);
            return;
        }
        fd_ = fd;
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { onEvents(); });
    }

    void stopWatch() {
        notifier_.reset();
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        watched_.clear();
    }

    void onEvents() {
        alignas(inotify_event) char buffer[sizeof(inotify_event) + NAME_MAX + 1];
        bool ours = false;
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) break;
            for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // Events were lost: the file is looked at all the same.
                if (event->mask & IN_Q_OVERFLOW) ours = true;
                const QByteArray name(event->name,
                                      static_cast<qsizetype>(qstrnlen(event->name, event->len)));
                for (const Watched& w : watched_)
                    if (w.descriptor == event->wd && w.name == name) ours = true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        if (ours) putServersBack();
    }

    // Another program's file stands where the client's was: its servers are told to the
    // handler (which records them to be put back), then the client's are written over it.
    void putServersBack() {
        if (servers_.isEmpty()) return;
        QFile f(path_);
        if (!f.open(QIODevice::ReadOnly)) return;
        const QByteArray now = f.readAll();
        f.close();
        if (now == written_) return;
        const resolvconf::Text text = resolvconf::split(now);
        if (resolvconf::activeServers(text) == servers_) {
            // Changed, but the client's servers are still the ones in force.
            written_ = now;
            return;
        }
        const QStringList theirs = resolvconf::automaticServers(text);
        if (rewriteHandler_ && !rewriteHandler_(theirs)) return;
        const auto changed = resolvconf::withServers(text, servers_);
        if (changed && write(*changed)) othersServers_ = theirs;
    }

    QString path_;
    QStringList servers_;                       // the client's, while in force
    QByteArray written_;                        // the file as the client last wrote it
    std::optional<QStringList> othersServers_;  // of the other program's file taken over last
    RewriteHandler rewriteHandler_;
    int fd_ = -1;
    std::vector<Watched> watched_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace

std::unique_ptr<ResolverBackend> makeResolvConfBackend(const QString& path) {
    return std::make_unique<ResolvConfBackend>(path);
}

}  // namespace vemo::platform

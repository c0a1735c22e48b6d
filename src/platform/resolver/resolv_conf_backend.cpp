// resolv.conf backend. The client's servers are "nameserver" lines carrying a trailing marker
// comment (resolvers ignore what follows the address); the lines they displaced stay in the
// file behind a marker prefix, so the original servers survive even a client that dies.
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include "platform/resolver/ipv4_text.h"
#include "platform/resolver/resolver.h"

namespace vemo::platform {

namespace {

const QString kClientMark = QStringLiteral(" # vemoipclient");
const QString kKeptPrefix = QStringLiteral("#vemoipclient-kept# ");

bool isClientLine(const QString& line) {
    return line.endsWith(kClientMark);
}
bool isKeptLine(const QString& line) {
    return line.startsWith(kKeptPrefix);
}

bool isNameserverLine(const QString& line) {
    QString t = line.trimmed();
    return t.startsWith(QLatin1String("nameserver")) && t.size() > 10 && t.at(10).isSpace();
}

QString addressOf(const QString& nameserverLine) {
    return nameserverLine.trimmed().mid(10).trimmed().section(QRegularExpression("\\s"), 0, 0);
}

void appendIpv4(QStringList& out, const QString& nameserverLine) {
    QString a = addressOf(nameserverLine);
    if (isIpv4Text(a)) out << a;
}

class ResolvConfBackend : public ResolverBackend {
  public:
    explicit ResolvConfBackend(QString path) : path_(std::move(path)) {}

    QString name() const override { return QStringLiteral("resolvconf:") + path_; }

    QStringList activeServers(const QString&) override {
        QStringList out;
        for (const QString& line : readLines())
            if (!isKeptLine(line) && isNameserverLine(line)) appendIpv4(out, line);
        return out;
    }

    QStringList clientServers(const QString&) override {
        QStringList out;
        for (const QString& line : readLines())
            if (isClientLine(line) && isNameserverLine(line)) appendIpv4(out, line);
        return out;
    }

    QStringList automaticServers(const QString&) override {
        QStringList kept, plain;
        for (const QString& line : readLines()) {
            if (isKeptLine(line)) {
                QString original = line.mid(kKeptPrefix.size());
                if (isNameserverLine(original)) appendIpv4(kept, original);
            } else if (!isClientLine(line) && isNameserverLine(line)) {
                appendIpv4(plain, line);
            }
        }
        return kept.isEmpty() ? plain : kept;
    }

    bool setServers(const QString&, const QStringList& servers) override {
        if (servers.isEmpty()) return false;
        for (const QString& s : servers)
            if (!isIpv4Text(s)) return false;
        QStringList out;
        qsizetype insertAt = -1;
        for (const QString& line : readLines()) {
            bool nameserver = isNameserverLine(line);
            if (insertAt < 0 && (nameserver || isKeptLine(line))) insertAt = out.size();
            if (isClientLine(line) && nameserver) continue;
            out << (nameserver ? kKeptPrefix + line : line);
        }
        if (insertAt < 0) insertAt = out.size();
        for (qsizetype i = 0; i < servers.size(); ++i)
            out.insert(insertAt + i, QStringLiteral("nameserver ") + servers[i] + kClientMark);
        return writeLines(out);
    }

    bool revert(const QString&, const QStringList& knownAutomatic) override {
        QStringList before = readLines();
        QStringList out;
        bool anyServer = false;
        for (const QString& line : before) {
            if (isClientLine(line) && isNameserverLine(line)) continue;
            QString kept = isKeptLine(line) ? line.mid(kKeptPrefix.size()) : line;
            anyServer = anyServer || isNameserverLine(kept);
            out << kept;
        }
        if (!anyServer)
            for (const QString& s : knownAutomatic)
                if (isIpv4Text(s)) out << QStringLiteral("nameserver ") + s;
        if (out == before) return true;
        return writeLines(out);
    }

  private:
    QStringList readLines() const {
        QFile f(path_);
        if (!f.open(QIODevice::ReadOnly)) return {};
        QString text = QString::fromUtf8(f.readAll());
        QStringList lines = text.split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        return lines;
    }

    // Replaces the file in one step; where it cannot be replaced (a bind mount, as network
    // namespaces use for their resolv.conf) it is rewritten in place.
    bool writeLines(const QStringList& lines) const {
        QByteArray data = lines.isEmpty() ? QByteArray() : (lines.join('\n') + '\n').toUtf8();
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

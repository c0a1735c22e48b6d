#include "platform/resolver/resolv_conf_text.h"

#include <arpa/inet.h>

#include <algorithm>

#include "platform/resolver/ipv4_text.h"

namespace vemo::platform::resolvconf {

namespace {

const QByteArray kNameserver = QByteArrayLiteral("nameserver");
const QByteArray kClientMark = QByteArrayLiteral(" # vemoipclient");
const QByteArray kKeptPrefix = QByteArrayLiteral("#vemoipclient-kept# ");

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// glibc reads lines as C strings: a NUL ends the line there.
QByteArray asRead(const QByteArray& line) {
    const qsizetype nul = line.indexOf('\0');
    return nul < 0 ? line : line.left(nul);
}

// The servers of the first kMaxServers readable nameserver lines that pass `take`.
template <typename Take>
QStringList readServers(const QList<QByteArray>& lines, Take take) {
    QStringList out;
    int seen = 0;
    for (const QByteArray& line : lines) {
        if (seen >= kMaxServers) break;
        const auto server = take(line);
        if (!server) continue;
        ++seen;
        if (server->ipv4) out << server->address;
    }
    return out;
}

QByteArray clientLine(const QString& server) {
    return kNameserver + ' ' + server.toLatin1() + kClientMark;
}

}  // namespace

Text split(const QByteArray& bytes) {
    Text text;
    if (bytes.isEmpty()) return text;
    text.lines = bytes.split('\n');
    text.finalNewline = bytes.endsWith('\n');
    if (text.finalNewline) text.lines.removeLast();
    return text;
}

QByteArray join(const Text& text) {
    if (text.lines.isEmpty()) return {};
    QByteArray out = text.lines.join('\n');
    if (text.finalNewline) out += '\n';
    return out;
}

bool isNameserverLine(const QByteArray& line) {
    const QByteArray read = asRead(line);
    return read.startsWith(kNameserver) && read.size() > kNameserver.size() &&
           isBlank(read[kNameserver.size()]);
}

std::optional<Server> serverOf(const QByteArray& line) {
    if (!isNameserverLine(line)) return std::nullopt;
    const QByteArray read = asRead(line);
    qsizetype start = kNameserver.size();
    while (start < read.size() && isBlank(read[start])) ++start;
    qsizetype end = start;
    while (end < read.size() && !isBlank(read[end])) ++end;
    const QByteArray word = read.mid(start, end - start);
    if (word.isEmpty()) return std::nullopt;
    // __inet_aton_exact: inet_aton's forms, nothing after the address.
    const bool spaceInside = std::any_of(
        word.begin(), word.end(), [](char c) { return c == '\r' || c == '\v' || c == '\f'; });
    in_addr v4{};
    if (!spaceInside && ::inet_aton(word.constData(), &v4) == 1) {
        char dotted[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &v4, dotted, sizeof dotted);
        return Server{QString::fromLatin1(dotted), true};
    }
    // IPv6, with an optional "%scope" after it.
    const QByteArray host = word.left(word.indexOf('%') < 0 ? word.size() : word.indexOf('%'));
    in6_addr v6{};
    if (::inet_pton(AF_INET6, host.constData(), &v6) == 1)
        return Server{QString::fromLatin1(host), false};
    return std::nullopt;
}

bool isClientLine(const QByteArray& line) {
    return isNameserverLine(line) && line.endsWith(kClientMark);
}

bool isKeptLine(const QByteArray& line) {
    return line.startsWith(kKeptPrefix);
}

QByteArray keptOriginal(const QByteArray& line) {
    // A line kept twice over (by hand) stands for the line behind every prefix.
    qsizetype at = 0;
    while (QByteArrayView(line).sliced(at).startsWith(kKeptPrefix)) at += kKeptPrefix.size();
    return line.mid(at);
}

QStringList activeServers(const Text& text) {
    // A kept line starts with '#': a comment to the resolver.
    return readServers(text.lines, serverOf);
}

QStringList clientServers(const Text& text) {
    return readServers(text.lines, [](const QByteArray& line) -> std::optional<Server> {
        return isClientLine(line) ? serverOf(line) : std::nullopt;
    });
}

QStringList automaticServers(const Text& text) {
    const QStringList kept =
        readServers(text.lines, [](const QByteArray& line) -> std::optional<Server> {
            if (!isKeptLine(line)) return std::nullopt;
            const QByteArray original = keptOriginal(line);
            return isClientLine(original) ? std::nullopt : serverOf(original);
        });
    if (!kept.isEmpty()) return kept;
    return readServers(text.lines, [](const QByteArray& line) -> std::optional<Server> {
        return isClientLine(line) ? std::nullopt : serverOf(line);
    });
}

std::optional<Text> withServers(const Text& text, const QStringList& servers) {
    if (servers.isEmpty()) return std::nullopt;
    for (const QString& s : servers)
        if (!isIpv4Text(s)) return std::nullopt;
    Text out;
    out.finalNewline = text.finalNewline || text.lines.isEmpty();
    qsizetype insertAt = -1;
    for (const QByteArray& line : text.lines) {
        const bool nameserver = isNameserverLine(line);
        if (insertAt < 0 && (nameserver || isKeptLine(line))) insertAt = out.lines.size();
        if (isClientLine(line)) continue;
        out.lines << (nameserver ? kKeptPrefix + line : line);
    }
    if (insertAt < 0) {
        // Appended after a last line that had no '\n': that line gets one, the new last line
        // goes without, so taking the servers back gives the bytes back.
        insertAt = out.lines.size();
    }
    for (qsizetype i = 0; i < servers.size(); ++i)
        out.lines.insert(insertAt + i, clientLine(servers[i]));
    return out;
}

Text reverted(const Text& text, const QStringList& knownAutomatic) {
    Text out;
    out.finalNewline = text.finalNewline;
    bool anyServer = false;
    // A file with nothing of the client's in it is another program's, servers or none: the
    // recorded servers (maybe older than that file) are never added to it.
    bool anyOfTheClients = false;
    for (const QByteArray& line : text.lines) {
        if (isClientLine(line) || isKeptLine(line)) anyOfTheClients = true;
        if (isClientLine(line)) continue;
        if (isKeptLine(line)) {
            const QByteArray original = keptOriginal(line);
            if (isClientLine(original)) continue;  // a copy of the client's own line
            anyServer = anyServer || isNameserverLine(original);
            out.lines << original;
            continue;
        }
        anyServer = anyServer || isNameserverLine(line);
        out.lines << line;
    }
    if (!anyServer && anyOfTheClients) {
        for (const QString& s : knownAutomatic) {
            if (!isIpv4Text(s)) continue;
            out.finalNewline = true;
            out.lines << kNameserver + ' ' + s.toLatin1();
        }
    }
    return out;
}

}  // namespace vemo::platform::resolvconf

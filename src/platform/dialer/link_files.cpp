/*
 * Turns small text files and one ioctl into facts about a running link. A failed read comes back
 * as an empty string or nullopt, without a reason. Nothing is cached: each call opens its file or
 * socket anew, so an answer is a snapshot.
 */
#include "platform/dialer/link_files.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <cstring>

namespace vemo::platform {

namespace {

constexpr qint64 kMostRead = 4096;

QList<QByteArray> fileLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.read(kMostRead).split('\n');
}

std::optional<quint64> readCounter(const QString& path) {
    const QList<QByteArray> lines = fileLines(path);
    // Only a failed open gives an empty list. An empty file still splits into one empty part,
    // which toULongLong turns down below.
    if (lines.isEmpty()) return std::nullopt;
    bool ok = false;
    const quint64 value = lines.front().trimmed().toULongLong(&ok);
    return ok ? std::optional<quint64>(value) : std::nullopt;
}

}  // namespace

QString linkPidFilePath(const QString& folder, const QString& linkName) {
    return folder + QStringLiteral("/ppp-") + linkName + QStringLiteral(".pid");
}

QString interfaceFromLinkPidText(const QByteArray& text) {
    const QList<QByteArray> lines = text.left(kMostRead).split('\n');
    // "4711\nppp0\n" splits into "4711", "ppp0" and "", so index 1 is the interface; text without
    // a line break has one part and gives "".
    return lines.size() >= 2 ? QString::fromUtf8(lines[1].trimmed()) : QString();
}

QString interfaceFromLinkPidFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return interfaceFromLinkPidText(file.read(kMostRead));
}

std::optional<ByteCounts> interfaceByteCounts(const QString& statisticsFolder,
                                              const QString& interfaceName) {
    const QString base = statisticsFolder + u'/' + interfaceName + QStringLiteral("/statistics/");
    const auto sent = readCounter(base + QStringLiteral("tx_bytes"));
    const auto received = readCounter(base + QStringLiteral("rx_bytes"));
    if (!sent || !received) return std::nullopt;
    return ByteCounts{*sent, *received};
}

QString interfaceIpv4Address(const QString& interfaceName) {
    const QByteArray name = interfaceName.toUtf8();
    // IFNAMSIZ counts the terminating zero. A longer name would overrun ifr_name in the copy
    // below, and the zeroed request supplies the terminator.
    if (name.isEmpty() || name.size() >= IFNAMSIZ) return {};
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {};
    ifreq request{};
    std::memcpy(request.ifr_name, name.constData(), name.size());
    const bool ok = ioctl(fd, SIOCGIFADDR, &request) == 0;
    // Closed before the result is looked at, so both outcomes release the descriptor.
    close(fd);
    if (!ok) return {};
    sockaddr_in address{};
    std::memcpy(&address, &request.ifr_addr, sizeof address);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return QString::fromLatin1(text);
}

}  // namespace vemo::platform

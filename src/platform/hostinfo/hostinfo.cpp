/*
 * Reads facts about the machine and the user from the C library and the machine id file. The
 * functions keep no state between calls, and the only link among them is that resolveIPv4() takes
 * an empty name from hostName(). A failure comes back as an empty result or false.
 */
#include "platform/hostinfo/hostinfo.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <QFile>
#include <algorithm>
#include <cctype>
#include <memory>

namespace vemo::platform {

namespace {

// Host names are at most 255 bytes in DNS; longer input cannot resolve.
constexpr qsizetype kMaxHostNameBytes = 255;

}  // namespace

std::optional<QString> resolveIPv4(const QString& name) {
    const QByteArray host = name.isEmpty() ? hostName().toUtf8() : name.toUtf8();
    // getaddrinfo() reads a C string, so an embedded NUL would cut the name short and look up
    // another host. The empty check also catches a hostName() that failed.
    if (host.isEmpty() || host.size() > kMaxHostNameBytes || host.contains('\0'))
        return std::nullopt;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps the same address from being listed once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* raw = nullptr;
    if (::getaddrinfo(host.constData(), nullptr, &hints, &raw) != 0 || !raw) return std::nullopt;
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(raw, ::freeaddrinfo);
    for (const addrinfo* ai = list.get(); ai; ai = ai->ai_next) {
        if (ai->ai_family != AF_INET || !ai->ai_addr) continue;
        const auto* sin = reinterpret_cast<const sockaddr_in*>(ai->ai_addr);
        char text[INET_ADDRSTRLEN] = {};
        if (::inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text))
            return QString::fromLatin1(text);
    }
    return std::nullopt;
}

QString hostName() {
    char name[256] = {};
    // The call is offered one byte less than the buffer, so the last zero byte still ends a name
    // that was cut off.
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return QString::fromUtf8(name);
}

// The match is exact, so an architecture missing from the list counts as not 64-bit, as does a
// failed uname().
bool is64BitMachine() {
    utsname u{};
    if (::uname(&u) != 0) return false;
    static const char* const kinds[] = {"x86_64",  "aarch64", "arm64",   "ppc64",
                                        "ppc64le", "s390x",   "riscv64", "ia64",
                                        "sparc64", "mips64",  "alpha",   "loongarch64"};
    const QByteArray machine(u.machine);
    for (const char* kind : kinds)
        if (machine == kind) return true;
    return false;
}

std::optional<UserIdentity> currentUserIdentity(const QString& machineIdPath) {
    QFile file(machineIdPath);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray id = file.read(64).trimmed();
    if (id.size() < 24) return std::nullopt;
    UserIdentity identity;
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        // An id starting "0123456789abcdef01234567" gives the words 0x01234567, 0x89abcdef and
        // 0x01234567.
        identity.machineWords[i] = id.mid(i * 8, 8).toUInt(&ok, 16);
        // toUInt() alone would accept a prefix, so "0x123456" would pass as eight characters; each
        // one must be a hex digit.
        const bool hexOnly = std::all_of(id.begin() + i * 8, id.begin() + i * 8 + 8, [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c));
        });
        if (!ok || !hexOnly) return std::nullopt;
    }
    identity.uid = static_cast<quint32>(::getuid());
    return identity;
}

}  // namespace vemo::platform

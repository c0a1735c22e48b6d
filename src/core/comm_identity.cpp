// Name resolution and the machine identity reported at registration.
#include <QStringList>

#include "core/comm.h"
#include "core/registry_cursor.h"
#include "core/stored_names.h"
#include "platform/hostinfo/hostinfo.h"

namespace vemo {

namespace {

// Windows' computer-name buffer holds 16 characters including the terminating zero.
constexpr qsizetype kComputerNameLength = 15;
// getUserSid's buffer: 261 characters.
constexpr std::uint32_t kUserSidBufferBytes = 522;
// A valid SID has at most 15 sub-authorities.
constexpr std::size_t kMaxSubAuthorities = 15;

}  // namespace

// A name that does not resolve comes back unchanged with false, so the second member is an address
// only when the first is true.
std::pair<bool, QString> hostToIp(const QString& name) {
    if (const auto address = platform::resolveIPv4(name)) return {true, *address};
    return {false, name};
}

bool isWin64() {
    return platform::is64BitMachine();
}

QString getOsName(platform::Registry* registry) {
    QString product;
    try {
        RegistryCursor reg(registry);
        reg.setRoot(stored::machineRoot);
        reg.openKey(stored::systemVersionKey, true);
        reg.setName(stored::productName);
        product = reg.readString();
    } catch (const platform::RegistryError&) {
        // A registry error in any step above still yields a name with an empty product: on a
        // 64-bit machine " (64)", leading space included.
        product.clear();
    }
    return product + u' ' + (isWin64() ? QStringLiteral("(64)") : QStringLiteral("(32)"));
}

QString getPcName() {
    return platform::hostName().left(kComputerNameLength);
}

// On failure *text stays untouched. When the buffer is too small, *size receives the byte count
// needed; on success it keeps the caller's value.
bool sidToText(const Sid& sid, QString* text, std::uint32_t* size) {
    if (!sid.valid || sid.subAuthorities.size() > kMaxSubAuthorities || !text || !size)
        return false;
    // Five sub-authorities need 56 + 24 * 5 = 176 bytes; the largest accepted count, 15, needs
    // 416, so both fit the 522 bytes getUserSid offers.
    const auto needed = static_cast<std::uint32_t>(56 + 24 * sid.subAuthorities.size());
    if (*size < needed) {
        *size = needed;
        return false;
    }
    const auto& a = sid.authority;
    QString out = QStringLiteral("S-%1-").arg(1);
    // The authority is a six-byte big-endian number. Below 2^32 it prints in decimal, so {0, 0, 0,
    // 0, 0, 5} gives "5"; otherwise all six bytes print as twelve hex digits after "0x".
    if (a[0] != 0 || a[1] != 0) {
        out += QStringLiteral("0x");
        for (std::uint8_t byte : a) out += QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0'));
    } else {
        const std::uint32_t value = (std::uint32_t(a[2]) << 24) | (std::uint32_t(a[3]) << 16) |
                                    (std::uint32_t(a[4]) << 8) | std::uint32_t(a[5]);
        out += QString::number(value);
    }
    for (std::uint32_t sub : sid.subAuthorities) out += u'-' + QString::number(sub);
    *text = out;
    return true;
}

QString getUserSid(const QString& machineIdPath) {
    const auto identity = platform::currentUserIdentity(machineIdPath);
    if (!identity) return {};
    Sid sid;
    sid.authority = {0, 0, 0, 0, 0, 5};
    // With the authority above, the text becomes "S-1-5-21-" followed by the three machine words
    // and the uid, joined by dashes.
    sid.subAuthorities = {21, identity->machineWords[0], identity->machineWords[1],
                          identity->machineWords[2], identity->uid};
    QString text;
    std::uint32_t size = kUserSidBufferBytes;
    return sidToText(sid, &text, &size) ? text : QString();
}

QString getUserSid() {
    return getUserSid(QString::fromLatin1(platform::kMachineIdPath));
}

}  // namespace vemo

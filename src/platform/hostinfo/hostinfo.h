#pragma once
// Identity of the machine and the user: host name lookup, computer name, architecture and the
// pieces of a per-user security identifier.

#include <QString>
#include <array>
#include <optional>

namespace vemo::platform {

// First IPv4 address of name as dotted text. An IPv4 literal gives itself; an empty name stands
// for the local host. Nothing when the name does not resolve to an IPv4 address.
std::optional<QString> resolveIPv4(const QString& name);

// The host name; "" when it cannot be read.
QString hostName();

// Whether the machine runs a 64-bit kernel.
bool is64BitMachine();

// The user's identifier: three 32-bit words from the machine id (its first 24 hex digits, each
// group of 8 read big-endian) and the user id.
struct UserIdentity {
    std::array<quint32, 3> machineWords{};
    quint32 uid = 0;
};
inline constexpr char kMachineIdPath[] = "/etc/machine-id";
// Nothing when the machine id file is missing or does not start with 24 hex digits.
std::optional<UserIdentity> currentUserIdentity(
    const QString& machineIdPath = QString::fromLatin1(kMachineIdPath));

}  // namespace vemo::platform

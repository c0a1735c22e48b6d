#include "platform/icmp/linux_icmp.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <random>

#include "platform/icmp/echo_socket.h"
#include "platform/icmp/netns_scope.h"

namespace vemo::platform {

namespace {

// The largest ICMP payload an IPv4 datagram can carry.
constexpr int maxPayload = 65535 - 20 - 8;

// First IPv4 address of host, in network byte order.
std::optional<std::uint32_t> resolveIpv4(const QString& host) {
    if (host.trimmed().isEmpty()) return std::nullopt;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_RAW;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.trimmed().toUtf8().constData(), nullptr, &hints, &found) != 0 ||
        found == nullptr) {
        return std::nullopt;
    }
    const auto address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(found);
    return address;
}

std::uint32_t randomWord() {
    std::random_device device;
    return device();
}

icmp::EchoKey makeKey(std::uint32_t tag, bool raw) {
    icmp::EchoKey key;
    // A ping socket gets its identifier from the kernel; raw sockets share every reply, so the
    // identifier and sequence together must differ between requests in flight.
    key.identifier = raw ? static_cast<std::uint16_t>((tag >> 16) ^ (::getpid() & 0xffff)) : 0;
    key.sequence = static_cast<std::uint16_t>(tag & 0xffff);
    const std::uint32_t low = randomWord();
    const std::uint32_t high = randomWord();
    for (int i = 0; i < 4; ++i) {
        key.cookie[i] = static_cast<std::uint8_t>(low >> (8 * i));
        key.cookie[4 + i] = static_cast<std::uint8_t>(high >> (8 * i));
    }
    return key;
}

EchoResult failure(EchoStatus status, const QString& address, const QString& error) {
    EchoResult result;
    result.status = status;
    result.address = address;
    result.error = error;
    return result;
}

}  // namespace

LinuxIcmp::LinuxIcmp(IcmpSettings settings)
    : settings_(std::move(settings)), nextTag_(randomWord()) {}

EchoResult LinuxIcmp::echo(const EchoRequest& request) {
    if (request.payloadSize < 0 || request.payloadSize > maxPayload || request.timeoutMs < 0 ||
        request.ttl < 1 || request.ttl > 255) {
        return failure(EchoStatus::SendFailed, request.host, QStringLiteral("invalid request"));
    }
    std::optional<std::uint32_t> destination;
    std::unique_ptr<EchoSocket> socket;
    QString error;
    {
        // Names are resolved and the socket opened where the requests are meant to go.
        NetnsScope scope(settings_.netns);
        if (!scope.entered()) return failure(EchoStatus::NoSocket, request.host, scope.error());
        destination = resolveIpv4(request.host);
        if (!destination) {
            return failure(EchoStatus::Unresolved, request.host,
                           QStringLiteral("host name not resolved"));
        }
        socket = EchoSocket::open(settings_.kind, &error);
    }
    if (!socket) return failure(EchoStatus::NoSocket, request.host, error);
    const icmp::EchoKey key = makeKey(nextTag_.fetch_add(1), socket->isRaw());
    return socket->exchange(*destination, request, key);
}

}  // namespace vemo::platform

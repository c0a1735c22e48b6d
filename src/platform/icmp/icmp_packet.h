#pragma once
// ICMP echo messages as they travel: building a request and recognising what comes back for it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vemo::platform::icmp {

// What tells one request apart from every other one in flight: identifier and sequence in the
// header, a random cookie at the start of the payload (as much of it as the payload holds).
struct EchoKey {
    std::uint16_t identifier = 0;
    std::uint16_t sequence = 0;
    std::array<std::uint8_t, 8> cookie{};
};

inline constexpr std::size_t headerSize = 8;
inline constexpr std::uint8_t typeEchoReply = 0;
inline constexpr std::uint8_t typeEchoRequest = 8;

// The Internet checksum (RFC 1071) over data.
std::uint16_t checksum(std::span<const std::uint8_t> data);

// Header, cookie and a filler pattern, checksummed; payloadSize bytes after the header.
std::vector<std::uint8_t> buildEchoRequest(const EchoKey& key, std::size_t payloadSize);

enum class AnswerKind { None, Reply, Error };

struct Answer {
    AnswerKind kind = AnswerKind::None;
    int type = -1;
    int code = -1;
};

// An ICMP message as a ping socket delivers it (no IP header). The kernel owns the identifier
// there, so only the sequence and cookie are compared.
Answer matchDatagram(std::span<const std::uint8_t> message, const EchoKey& key);

// A whole IPv4 packet as a raw socket delivers it. Echo replies must carry our identifier,
// sequence and cookie; error messages must quote our request to destination (an in_addr
// s_addr, network byte order).
Answer matchRawPacket(std::span<const std::uint8_t> packet, const EchoKey& key,
                      std::uint32_t destination);

// The quoted request of an error queued on a ping socket: is it ours?
bool isOwnRequest(std::span<const std::uint8_t> quoted, const EchoKey& key);

}  // namespace vemo::platform::icmp

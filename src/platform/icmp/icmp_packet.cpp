/*
 * Builds ICMP echo requests and decides whether received bytes answer a given one, keeping no
 * state between calls. matchDatagram starts at the ICMP header, matchRawPacket first steps over
 * the IP header, and isOwnRequest looks at a request quoted by a queued error. These share
 * echoMatches, whereas errors inside raw packets go to quotesRequest, which checks the quoted
 * addresses and header instead. The small read helpers do no bounds checks, so lengths are tested
 * before they are called.
 */
#include "platform/icmp/icmp_packet.h"

#include <algorithm>
#include <cstring>

namespace vemo::platform::icmp {

namespace {

constexpr std::uint8_t protocolIcmp = 1;
constexpr std::size_t minIpHeader = 20;

// Network byte order: bytes 0x12 0x34 give 0x1234. The caller makes sure that at + 1 lies within
// data.
std::uint16_t read16(std::span<const std::uint8_t> data, std::size_t at) {
    return static_cast<std::uint16_t>((data[at] << 8) | data[at + 1]);
}

// An address as it lies in the packet, comparable with an in_addr's s_addr.
std::uint32_t readAddress(std::span<const std::uint8_t> data, std::size_t at) {
    std::uint32_t address = 0;
    std::memcpy(&address, data.data() + at, sizeof address);
    return address;
}

void write16(std::vector<std::uint8_t>& data, std::size_t at, std::uint16_t value) {
    data[at] = static_cast<std::uint8_t>(value >> 8);
    data[at + 1] = static_cast<std::uint8_t>(value & 0xff);
}

// A reply may quote less payload than we sent; the cookie bytes it does carry must match.
bool cookieMatches(std::span<const std::uint8_t> message, const EchoKey& key) {
    // A 12-byte message leaves 4 cookie bytes to compare; an 8-byte one leaves none and matches.
    // The subtraction is unsigned and would wrap for a shorter message, so echoMatches checks the
    // size first.
    const std::size_t compared = std::min(message.size() - headerSize, key.cookie.size());
    return std::equal(key.cookie.begin(), key.cookie.begin() + static_cast<long>(compared),
                      message.begin() + headerSize);
}

bool echoMatches(std::span<const std::uint8_t> message, const EchoKey& key, bool checkIdentifier) {
    if (message.size() < headerSize) return false;
    if (checkIdentifier && read16(message, 4) != key.identifier) return false;
    if (read16(message, 6) != key.sequence) return false;
    return cookieMatches(message, key);
}

bool isErrorType(std::uint8_t type) {
    // destination unreachable, source quench, redirect, time exceeded, parameter problem
    return type == 3 || type == 4 || type == 5 || type == 11 || type == 12;
}

// Returns 0 for anything that is not a complete IPv4 header, which callers take as no match.
std::size_t ipHeaderLength(std::span<const std::uint8_t> packet) {
    if (packet.size() < minIpHeader || (packet[0] >> 4) != 4) return 0;
    // The low four bits count 32-bit words: a first byte of 0x45 gives 5 * 4 = 20 bytes, 0x4f
    // gives 60.
    const std::size_t length = std::size_t{packet[0] & 0x0fu} * 4;
    return (length < minIpHeader || length > packet.size()) ? 0 : length;
}

// The quoted IP header and first 8 bytes of an error message: our request to destination?
bool quotesRequest(std::span<const std::uint8_t> quoted, const EchoKey& key,
                   std::uint32_t destination) {
    const std::size_t ipLength = ipHeaderLength(quoted);
    // Offset 9 of an IPv4 header holds the protocol and offset 16 the destination address;
    // ipHeaderLength has already ensured at least 20 bytes.
    if (ipLength == 0 || quoted[9] != protocolIcmp || readAddress(quoted, 16) != destination)
        return false;
    const auto request = quoted.subspan(ipLength);
    if (request.size() < headerSize || request[0] != typeEchoRequest) return false;
    // The cookie is not compared, because an error may quote only the 8 header bytes of the
    // request.
    if (read16(request, 4) != key.identifier || read16(request, 6) != key.sequence) return false;
    return true;
}

}  // namespace

// Carries are folded back into the low 16 bits: words 0xffff and 0x0002 add up to 0x10001, fold to
// 0x0002 and give 0xfffd.
std::uint16_t checksum(std::span<const std::uint8_t> data) {
    std::uint32_t sum = 0;
    std::size_t i = 0;
    for (; i + 1 < data.size(); i += 2) sum += read16(data, i);
    // An odd last byte counts as the high half of a word whose low half is zero.
    if (i < data.size()) sum += std::uint32_t{data[i]} << 8;
    while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum & 0xffff);
}

std::vector<std::uint8_t> buildEchoRequest(const EchoKey& key, std::size_t payloadSize) {
    std::vector<std::uint8_t> message(headerSize + payloadSize, 0);
    message[0] = typeEchoRequest;
    write16(message, 4, key.identifier);
    write16(message, 6, key.sequence);
    for (std::size_t i = 0; i < payloadSize; ++i) {
        // A 4-byte payload carries just the first 4 cookie bytes. In longer ones the filler starts
        // at index 8 with 0x18 and wraps to 0x00 at index 240.
        message[headerSize + i] =
            i < key.cookie.size() ? key.cookie[i] : static_cast<std::uint8_t>(0x10 + i);
    }
    // Has to come last: the sum covers the finished message with its checksum field still zero.
    write16(message, 2, checksum(message));
    return message;
}

Answer matchDatagram(std::span<const std::uint8_t> message, const EchoKey& key) {
    if (message.size() < headerSize || message[0] != typeEchoReply) return {};
    if (!echoMatches(message, key, false)) return {};
    return {AnswerKind::Reply, message[0], message[1]};
}

Answer matchRawPacket(std::span<const std::uint8_t> packet, const EchoKey& key,
                      std::uint32_t destination) {
    const std::size_t ipLength = ipHeaderLength(packet);
    if (ipLength == 0 || packet[9] != protocolIcmp) return {};
    const auto message = packet.subspan(ipLength);
    if (message.size() < headerSize) return {};
    const std::uint8_t type = message[0];
    if (type == typeEchoReply) {
        if (!echoMatches(message, key, true)) return {};
        return {AnswerKind::Reply, type, message[1]};
    }
    // The quoted IP packet follows the error's own 8-byte header, hence the second subspan.
    if (isErrorType(type) && quotesRequest(message.subspan(headerSize), key, destination)) {
        return {AnswerKind::Error, type, message[1]};
    }
    return {};
}

bool isOwnRequest(std::span<const std::uint8_t> quoted, const EchoKey& key) {
    if (quoted.size() < headerSize || quoted[0] != typeEchoRequest) return false;
    return echoMatches(quoted, key, false);
}

}  // namespace vemo::platform::icmp

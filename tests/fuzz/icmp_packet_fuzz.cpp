// The ICMP reply parser (src/platform/icmp/icmp_packet.cpp): no crash on any datagram or packet
// for any key; an answer names the type it read; a request built for a key, turned into its
// reply, matches that key.
#include <cstring>

#include "fuzz_check.h"
#include "platform/icmp/icmp_packet.h"

namespace icmp = vemo::platform::icmp;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 16) return 0;
    icmp::EchoKey key;
    key.identifier = static_cast<std::uint16_t>(data[0] << 8 | data[1]);
    key.sequence = static_cast<std::uint16_t>(data[2] << 8 | data[3]);
    std::memcpy(key.cookie.data(), data + 4, key.cookie.size());
    std::uint32_t destination = 0;
    std::memcpy(&destination, data + 12, sizeof destination);
    const std::span<const std::uint8_t> packet(data + 16, size - 16);

    const icmp::Answer datagram = icmp::matchDatagram(packet, key);
    if (datagram.kind != icmp::AnswerKind::None) FUZZ_CHECK(datagram.type == packet[0]);
    const icmp::Answer raw = icmp::matchRawPacket(packet, key, destination);
    if (raw.kind != icmp::AnswerKind::None) FUZZ_CHECK(packet.size() >= 28);
    icmp::isOwnRequest(packet, key);
    icmp::checksum(packet);

    // The payload size from the packet's length, up to the cookie and beyond.
    auto request = icmp::buildEchoRequest(key, packet.size() % 64);
    FUZZ_CHECK(icmp::checksum(request) == 0);
    FUZZ_CHECK(icmp::isOwnRequest(request, key));
    request[0] = icmp::typeEchoReply;
    FUZZ_CHECK(icmp::matchDatagram(request, key).kind == icmp::AnswerKind::Reply);
    return 0;
}

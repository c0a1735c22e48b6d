/*
 * Checks how ICMP echo packets are built and matched, on byte vectors alone and without a socket.
 * The helpers start from one sample key: a built request becomes a reply when its type byte
 * changes, can be quoted inside an unreachable message, and can be wrapped in an IPv4 header.
 * matchRawPacket gets packets with that IP header, while matchDatagram and isOwnRequest get the
 * bare ICMP message. The negative cases mostly change one thing in an otherwise good packet, so a
 * failure points at the field that was not compared.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/icmp/icmp_packet.h"

namespace vemo::platform::icmp {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t destination = 0x0200007f;  // 127.0.0.2 in network byte order

// Identifier bytes 0x12 and 0x34 differ, so a request written in the wrong byte order is noticed
// when bytes 4 and 5 are checked.
EchoKey sampleKey() {
    EchoKey key;
    key.identifier = 0x1234;
    key.sequence = 0x0007;
    key.cookie = {1, 2, 3, 4, 5, 6, 7, 8};
    return key;
}

Bytes ipHeader(std::size_t payload, std::uint32_t to) {
    Bytes header(20, 0);
    // 0x45 means version 4 and a header of five 32-bit words, which is the 20 bytes allocated.
    // Bytes 2 and 3 hold the total length, high byte first: a 64-byte message gives 84, stored as
    // 0x00 0x54. Byte 8 is the time to live and byte 9 the protocol, 1 for ICMP.
    header[0] = 0x45;
    header[2] = static_cast<std::uint8_t>((20 + payload) >> 8);
    header[3] = static_cast<std::uint8_t>((20 + payload) & 0xff);
    header[8] = 64;
    header[9] = 1;
    for (int i = 0; i < 4; ++i) header[16 + i] = static_cast<std::uint8_t>(to >> (8 * i));
    return header;
}

Bytes withIp(const Bytes& icmpMessage, std::uint32_t to = 0x0100007f) {
    Bytes packet = ipHeader(icmpMessage.size(), to);
    packet.insert(packet.end(), icmpMessage.begin(), icmpMessage.end());
    return packet;
}

Bytes replyTo(const Bytes& request) {
    Bytes reply = request;
    // Only the type changes; the checksum bytes stay those of the request and are not computed
    // again for the reply.
    reply[0] = typeEchoReply;
    return reply;
}

Bytes unreachableQuoting(const Bytes& quotedPacket) {
    // Type 3 with code 1 is "host unreachable". The quoted IP packet starts after these eight
    // header bytes.
    Bytes message{3, 1, 0, 0, 0, 0, 0, 0};
    message.insert(message.end(), quotedPacket.begin(), quotedPacket.end());
    return message;
}

TEST(IcmpPacket, ChecksumFollowsTheInternetChecksum) {
    // RFC 1071's example words sum to 0xddf2.
    const Bytes words{0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
    // The plain sum is 0x2ddf0; folding the carry 2 back in gives 0xddf2, and its complement is
    // 0x220d.
    EXPECT_EQ(checksum(words), 0x220d);
    // An odd length pads the last byte with zero.
    EXPECT_EQ(checksum(Bytes{0x01}), static_cast<std::uint16_t>(~0x0100));
}

TEST(IcmpPacket, RequestCarriesKeyPayloadSizeAndValidChecksum) {
    // Covers no payload at all, and 3, which is odd and shorter than the eight cookie values of
    // the sample key.
    for (std::size_t payload : {0u, 3u, 24u, 56u}) {
        const Bytes request = buildEchoRequest(sampleKey(), payload);
        ASSERT_EQ(request.size(), headerSize + payload);
        EXPECT_EQ(request[0], typeEchoRequest);
        EXPECT_EQ(request[1], 0);
        EXPECT_EQ(request[4], 0x12);
        EXPECT_EQ(request[5], 0x34);
        EXPECT_EQ(request[7], 0x07);
        // Summing a message together with its own correct checksum gives 0xffff, whose complement
        // is 0.
        EXPECT_EQ(checksum(request), 0) << "payload " << payload;
    }
}

struct RawCase {
    const char* what;
    Bytes packet;
    AnswerKind expected;
};

std::vector<RawCase> rawCases() {
    const EchoKey key = sampleKey();
    const Bytes request = buildEchoRequest(key, 56);
    const Bytes reply = replyTo(request);
    EchoKey otherIdentifier = key;
    otherIdentifier.identifier = 0x4321;
    EchoKey otherSequence = key;
    otherSequence.sequence = 8;
    EchoKey otherCookie = key;
    otherCookie.cookie[7] = 9;
    // Quotes the IP header and only the first eight bytes of the request, so the cookie is absent
    // and the match has to rest on destination, identifier and sequence.
    const Bytes quotedRequest = withIp(Bytes(request.begin(), request.begin() + 8), destination);
    // The looped-back request differs from a reply only in its type. The six-byte message ends
    // before the sequence in bytes 6 and 7. The cut quote keeps 24 of 28 bytes, which loses both
    // identifier and sequence, so it cannot be tied to this request.
    return {
        {"our reply", withIp(reply), AnswerKind::Reply},
        {"reply without payload", withIp(Bytes(reply.begin(), reply.begin() + 8)),
         AnswerKind::Reply},
        {"reply to another identifier", withIp(replyTo(buildEchoRequest(otherIdentifier, 56))),
         AnswerKind::None},
        {"reply to another sequence", withIp(replyTo(buildEchoRequest(otherSequence, 56))),
         AnswerKind::None},
        {"reply with another cookie", withIp(replyTo(buildEchoRequest(otherCookie, 56))),
         AnswerKind::None},
        {"our own request looped back", withIp(request), AnswerKind::None},
        {"truncated header", withIp(Bytes(reply.begin(), reply.begin() + 6)), AnswerKind::None},
        {"unreachable about our request", withIp(unreachableQuoting(quotedRequest)),
         AnswerKind::Error},
        {"unreachable about another destination",
         withIp(
             unreachableQuoting(withIp(Bytes(request.begin(), request.begin() + 8), 0x0300007f))),
         AnswerKind::None},
        {"unreachable about another request",
         withIp(unreachableQuoting(withIp(buildEchoRequest(otherSequence, 0), destination))),
         AnswerKind::None},
        {"unreachable with a cut quote",
         withIp(unreachableQuoting(Bytes(quotedRequest.begin(), quotedRequest.end() - 4))),
         AnswerKind::None},
        {"not IPv4",
         [&] {
             Bytes packet = withIp(reply);
             // Changes the version to 6 and leaves the rest of a matching reply as it was, so the
             // version alone must rule it out.
             packet[0] = 0x65;
             return packet;
         }(),
         AnswerKind::None},
    };
}

TEST(IcmpPacket, RawPacketsMatchOnlyTheirOwnRequest) {
    for (const RawCase& c : rawCases()) {
        EXPECT_EQ(matchRawPacket(c.packet, sampleKey(), destination).kind, c.expected) << c.what;
    }
}

TEST(IcmpPacket, DatagramsMatchBySequenceAndCookie) {
    const EchoKey key = sampleKey();
    Bytes reply = replyTo(buildEchoRequest(key, 56));
    // The kernel rewrites the identifier of a ping socket.
    reply[4] = 0x77;
    EXPECT_EQ(matchDatagram(reply, key).kind, AnswerKind::Reply);
    Bytes otherSequence = reply;
    otherSequence[7] = 0x08;
    EXPECT_EQ(matchDatagram(otherSequence, key).kind, AnswerKind::None);
    Bytes otherCookie = reply;
    // The cookie starts right after the ICMP header, so this spoils its first byte and nothing
    // else.
    otherCookie[headerSize] ^= 0xff;
    EXPECT_EQ(matchDatagram(otherCookie, key).kind, AnswerKind::None);
    EXPECT_EQ(matchDatagram(buildEchoRequest(key, 56), key).kind, AnswerKind::None);
}

TEST(IcmpPacket, QueuedErrorsAreOursOnlyWhenTheyQuoteOurRequest) {
    const EchoKey key = sampleKey();
    EXPECT_TRUE(isOwnRequest(buildEchoRequest(key, 56), key));
    EchoKey other = key;
    other.sequence = 99;
    EXPECT_FALSE(isOwnRequest(buildEchoRequest(other, 56), key));
    // Same key but reply type: a matching key is not enough, the quoted message must also be a
    // request.
    EXPECT_FALSE(isOwnRequest(replyTo(buildEchoRequest(key, 56)), key));
}

}  // namespace
}  // namespace vemo::platform::icmp

/*
 * Answers pings from user space in one thread. run() sleeps in poll until a request, input on
 * stdin or the next due answer; receiveRequest() builds the whole answer packet on arrival and
 * queues it in pending_, and sendDue() sends what has come due. open() must succeed before run(),
 * which polls the socket it made. One raw socket only listens and the other only sends, with IP
 * headers written here so that answers come from the address asked.
 */
#include "responder.h"

#include <arpa/inet.h>
#include <linux/icmp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace echoResponder {

namespace {

// An IPv4 header without options: the size of those built here and the least accepted in a
// request.
constexpr std::size_t ipHeader = 20;
constexpr std::size_t icmpHeader = 8;
// An error message quotes the request up to this size, like a router does.
constexpr std::size_t maxQuote = 548;

// The handler does nothing but set this flag, one of the few things a signal handler may do; run()
// tests it on each pass.
volatile std::sig_atomic_t stopRequested = 0;

void onSignal(int) {
    stopRequested = 1;
}

// One's complement of the one's complement sum of big-endian 16-bit words, an odd last byte being
// padded with zero. Words ffff and 0002 add up to 10001, the carry folds back to 0002, and the
// result is fffd.
std::uint16_t internetChecksum(const std::uint8_t* data, std::size_t length) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < length; i += 2) sum += (data[i] << 8) | data[i + 1];
    if (length % 2) sum += data[length - 1] << 8;
    while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

void put16(std::vector<std::uint8_t>& packet, std::size_t at, std::uint16_t value) {
    packet[at] = static_cast<std::uint8_t>(value >> 8);
    packet[at + 1] = static_cast<std::uint8_t>(value);
}

// IPv4 header for an ICMP message of icmpLength bytes; the kernel fills id and checksum.
std::vector<std::uint8_t> ipPacket(in_addr_t from, in_addr_t to, std::size_t icmpLength) {
    std::vector<std::uint8_t> packet(ipHeader + icmpLength, 0);
    // Version 4 and a header of 5 words of 4 bytes, which is ipHeader.
    packet[0] = 0x45;
    put16(packet, 2, static_cast<std::uint16_t>(packet.size()));
    packet[8] = 64;  // TTL
    packet[9] = IPPROTO_ICMP;
    // Both addresses are already in network byte order, so their bytes are copied unchanged.
    std::memcpy(&packet[12], &from, 4);
    std::memcpy(&packet[16], &to, 4);
    return packet;
}

void finishIcmp(std::vector<std::uint8_t>& packet) {
    // The checksum is computed with its own field at zero; in an echo reply the field still holds
    // the request's checksum. Call this last, after every other ICMP byte is set.
    put16(packet, ipHeader + 2, 0);
    put16(packet, ipHeader + 2, internetChecksum(&packet[ipHeader], packet.size() - ipHeader));
}

// The echo reply: the request's identifier, sequence and payload, from the address asked.
std::vector<std::uint8_t> echoReply(const std::uint8_t* request, std::size_t headerLength,
                                    std::size_t length, in_addr_t from, in_addr_t to) {
    // The request's header may carry options, which the reply drops: 88 bytes with a 24-byte
    // header leave 64 of ICMP, and the reply is 84 long.
    const std::size_t icmpLength = length - headerLength;
    auto packet = ipPacket(from, to, icmpLength);
    std::memcpy(&packet[ipHeader], request + headerLength, icmpLength);
    packet[ipHeader] = ICMP_ECHOREPLY;
    packet[ipHeader + 1] = 0;
    finishIcmp(packet);
    return packet;
}

// Host unreachable, quoting the request's IP header and as much of its ICMP part as fits.
std::vector<std::uint8_t> hostUnreachable(const std::uint8_t* request, std::size_t length,
                                          in_addr_t from, in_addr_t to) {
    // The whole error packet is thus at most 20 + 8 + 548 = 576 bytes.
    const std::size_t quoted = std::min(length, maxQuote);
    auto packet = ipPacket(from, to, icmpHeader + quoted);
    packet[ipHeader] = ICMP_DEST_UNREACH;
    packet[ipHeader + 1] = ICMP_HOST_UNREACH;
    std::memcpy(&packet[ipHeader + icmpHeader], request, quoted);
    finishIcmp(packet);
    return packet;
}

}  // namespace

Responder::~Responder() {
    if (listen_ >= 0) ::close(listen_);
    if (send_ >= 0) ::close(send_);
}

bool Responder::open(std::string* error) {
    listen_ = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    // IPPROTO_RAW means that the caller supplies the IP header, so the source can be an address
    // this host does not own.
    send_ = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_RAW);
    if (listen_ < 0 || send_ < 0) {
        *error = std::string("raw socket: ") + std::strerror(errno);
        return false;
    }
    icmp_filter filter{};
    // A set bit blocks that ICMP type, so this mask lets only echo requests through.
    filter.data = ~(1u << ICMP_ECHO);
    if (::setsockopt(listen_, SOL_RAW, ICMP_FILTER, &filter, sizeof filter) != 0) {
        *error = std::string("ICMP_FILTER: ") + std::strerror(errno);
        return false;
    }
    return true;
}

void Responder::report(const char* what, in_addr_t address) const {
    if (!options_.report) return;
    char text[INET_ADDRSTRLEN] = {};
    in_addr in{};
    in.s_addr = address;
    ::inet_ntop(AF_INET, &in, text, sizeof text);
    std::printf("%s %s\n", what, text);
    // Standard output is fully buffered on a pipe; without the flush a waiting reader would not
    // see the line.
    std::fflush(stdout);
}

void Responder::receiveRequest() {
    std::array<std::uint8_t, 65536> buffer{};
    const ssize_t received = ::recv(listen_, buffer.data(), buffer.size(), MSG_DONTWAIT);
    // The cast keeps the comparison signed, so a recv error of -1 also returns here instead of
    // turning into a huge length.
    if (received < static_cast<ssize_t>(ipHeader + icmpHeader)) return;
    const auto length = static_cast<std::size_t>(received);
    // The low four bits count 4-byte words: 0x45 gives 5 * 4 = 20.
    const std::size_t headerLength = std::size_t{buffer[0] & 0x0fu} * 4;
    if (headerLength < ipHeader || headerLength + icmpHeader > length) return;
    // Other types can still be queued from the moment between creating the socket and setting its
    // filter.
    if (buffer[headerLength] != ICMP_ECHO) return;
    in_addr_t source = 0;
    in_addr_t destination = 0;
    std::memcpy(&source, &buffer[12], 4);
    std::memcpy(&destination, &buffer[16], 4);
    const Rule rule = ruleFor(options_, destination);
    report("request", destination);
    if (rule.action == Action::Never) return;
    Pending answer;
    answer.to = source;
    if (rule.action == Action::Reply) {
        answer.due = Clock::now() + rule.delay;
        answer.packet = echoReply(buffer.data(), headerLength, length, destination, source);
    } else {
        answer.due = Clock::now();
        answer.packet = hostUnreachable(buffer.data(), length, destination, source);
    }
    pending_.push(std::move(answer));
}

void Responder::sendDue() {
    // The queue is ordered by operator> with the earliest due on top, so a 500 ms answer does not
    // hold up a later one due in 10 ms.
    while (!pending_.empty() && pending_.top().due <= Clock::now()) {
        // This refers into the queue, so pop() has to come after its last use.
        const Pending& answer = pending_.top();
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = answer.to;
        ::sendto(send_, answer.packet.data(), answer.packet.size(), 0,
                 reinterpret_cast<const sockaddr*>(&to), sizeof to);
        in_addr_t from = 0;
        std::memcpy(&from, &answer.packet[12], 4);
        report("answered", from);
        pending_.pop();
    }
}

int Responder::msUntilNextDue() const {
    if (pending_.empty()) return -1;
    // Rounded up, because 0.4 ms cut to 0 would make poll return at once, over and over, until the
    // answer is due. The -1 above makes poll wait without limit.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(pending_.top().due - Clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

void Responder::run() {
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    std::printf("ready\n");
    std::fflush(stdout);
    std::array<pollfd, 2> watch{{{listen_, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}}};
    while (!stopRequested) {
        const int ready = ::poll(watch.data(), watch.size(), msUntilNextDue());
        // A signal during the wait gives EINTR, which is no error: the loop goes on to test
        // stopRequested.
        if (ready < 0 && errno != EINTR) return;
        if (ready > 0 && (watch[0].revents & POLLIN)) receiveRequest();
        // Tests for any event, since a closed pipe may report POLLHUP without POLLIN; read then
        // returns 0.
        if (ready > 0 && watch[1].revents != 0) {
            // The test that started us holds our stdin; when it goes, so do we.
            char discard[256];
            if (::read(STDIN_FILENO, discard, sizeof discard) <= 0) return;
        }
        // Runs on every pass, also after a timeout, and sends an answer without delay in the pass
        // that received its request.
        sendDue();
    }
}

}  // namespace echoResponder

/*
 * Sends one ICMP echo request and waits for its answer on either a ping socket or a raw socket.
 * open chooses the kind, and raw_ then decides how the socket is configured and how incoming data
 * is read. exchange runs configure, send and a poll loop in that order; what arrives passes
 * through readAnswer or readQueuedError to the matching functions in icmp, and whatever does not
 * fit the key is dropped. ICMP errors reach a raw socket as ordinary packets, but a ping socket
 * through its error queue.
 */
#include "platform/icmp/echo_socket.h"

#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <linux/icmp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace vemo::platform {

namespace {

using Clock = std::chrono::steady_clock;

// Reads errno, so it has to be called right after the failed system call, before another call can
// overwrite it.
QString systemError(const char* what) {
    return QString::fromLatin1(what) + QStringLiteral(": ") +
           QString::fromLocal8Bit(std::strerror(errno));
}

QString addressText(std::uint32_t address) {
    in_addr in{};
    in.s_addr = address;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &in, text, sizeof text);
    return QString::fromLatin1(text);
}

// SOCK_CLOEXEC keeps the descriptor from being inherited by programs this process executes.
int openSocket(int type) {
    return ::socket(AF_INET, type | SOCK_CLOEXEC, IPPROTO_ICMP);
}

}  // namespace

std::unique_ptr<EchoSocket> EchoSocket::open(IcmpSocketKind kind, QString* error) {
    QString pingError;
    if (kind != IcmpSocketKind::RawSocket) {
        const int fd = openSocket(SOCK_DGRAM);
        // The constructor is private, so std::make_unique cannot be used here. From this point the
        // object owns fd and closes it in its destructor.
        if (fd >= 0) return std::unique_ptr<EchoSocket>(new EchoSocket(fd, false));
        // Kept for the Automatic case: if the raw socket fails too, the caller gets both reasons,
        // joined by a semicolon.
        pingError = systemError("ping socket");
        if (kind == IcmpSocketKind::PingSocket) {
            *error = pingError;
            return nullptr;
        }
    }
    const int fd = openSocket(SOCK_RAW);
    if (fd >= 0) return std::unique_ptr<EchoSocket>(new EchoSocket(fd, true));
    *error = pingError.isEmpty() ? systemError("raw socket")
                                 : pingError + QStringLiteral("; ") + systemError("raw socket");
    return nullptr;
}

EchoSocket::~EchoSocket() {
    ::close(fd_);
}

bool EchoSocket::configure(int ttl, QString* error) {
    if (::setsockopt(fd_, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) != 0) {
        *error = systemError("IP_TTL");
        return false;
    }
    if (raw_) {
        // Only echo replies and the errors that can be about a request reach this socket.
        icmp_filter filter{};
        // A set bit blocks its ICMP type, hence the inversion: bits 0, 3, 4, 5, 11 and 12 end up
        // clear and those types pass.
        filter.data =
            ~((1u << ICMP_ECHOREPLY) | (1u << ICMP_DEST_UNREACH) | (1u << ICMP_SOURCE_QUENCH) |
              (1u << ICMP_REDIRECT) | (1u << ICMP_TIME_EXCEEDED) | (1u << ICMP_PARAMETERPROB));
        if (::setsockopt(fd_, SOL_RAW, ICMP_FILTER, &filter, sizeof filter) != 0) {
            *error = systemError("ICMP_FILTER");
            return false;
        }
        return true;
    }
    // ICMP errors about our request arrive on the error queue of a ping socket.
    const int on = 1;
    if (::setsockopt(fd_, IPPROTO_IP, IP_RECVERR, &on, sizeof on) != 0) {
        *error = systemError("IP_RECVERR");
        return false;
    }
    return true;
}

bool EchoSocket::send(std::uint32_t destination, const EchoRequest& request,
                      const icmp::EchoKey& key, QString* error) {
    const auto message = icmp::buildEchoRequest(key, static_cast<std::size_t>(request.payloadSize));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = destination;
    ssize_t sent = -1;
    // A signal can interrupt sendto before anything is sent; only that case is retried, other
    // errors are reported.
    do {
        sent = ::sendto(fd_, message.data(), message.size(), 0, reinterpret_cast<sockaddr*>(&to),
                        sizeof to);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        *error = systemError("sendto");
        return false;
    }
    return true;
}

icmp::Answer EchoSocket::readAnswer(std::uint32_t destination, const icmp::EchoKey& key,
                                    QString* from) {
    std::array<std::uint8_t, 4096> buffer{};
    sockaddr_in source{};
    socklen_t sourceLength = sizeof source;
    // poll can report data that is gone by the time it is read, for instance after a failed
    // checksum. MSG_DONTWAIT keeps such a case from blocking past the deadline in exchange.
    const ssize_t length = ::recvfrom(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                      reinterpret_cast<sockaddr*>(&source), &sourceLength);
    if (length < 0) {
        // A ping socket reports a pending ICMP error here once; its details are queued.
        if (!raw_ && errno != EAGAIN && errno != EINTR) return readQueuedError(key, from);
        return {};
    }
    const auto packet =
        std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(length));
    // Raw packets begin with the IP header and can carry answers to other requests, so destination
    // is needed to check quoted errors. Ping socket data begins at the ICMP header.
    const icmp::Answer answer =
        raw_ ? icmp::matchRawPacket(packet, key, destination) : icmp::matchDatagram(packet, key);
    // from is left untouched when the datagram is not ours.
    if (answer.kind != icmp::AnswerKind::None) *from = addressText(source.sin_addr.s_addr);
    return answer;
}

icmp::Answer EchoSocket::readQueuedError(const icmp::EchoKey& key, QString* from) {
    std::array<std::uint8_t, 4096> buffer{};
    std::array<char, 512> control{};
    iovec io{buffer.data(), buffer.size()};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control.data();
    message.msg_controllen = control.size();
    // The data part receives the quoted request, while the ICMP type, code and sender come in the
    // control buffer. Reading takes the entry off the queue whether or not it turns out to be
    // ours.
    const ssize_t length = ::recvmsg(fd_, &message, MSG_ERRQUEUE | MSG_DONTWAIT);
    if (length < 0) return {};
    const auto quoted =
        std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(length));
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_IP || header->cmsg_type != IP_RECVERR) continue;
        const auto* error = reinterpret_cast<const sock_extended_err*>(CMSG_DATA(header));
        // The origin check leaves out errors raised by the local host, whose type and code are not
        // those of an ICMP message.
        if (error->ee_origin != SO_EE_ORIGIN_ICMP || !icmp::isOwnRequest(quoted, key)) continue;
        // The offender is the node that reported the error, such as a router on the way, so it can
        // differ from the destination.
        const auto* offender = reinterpret_cast<const sockaddr_in*>(SO_EE_OFFENDER(error));
        *from = addressText(offender->sin_addr.s_addr);
        return {icmp::AnswerKind::Error, error->ee_type, error->ee_code};
    }
    return {};
}

EchoResult EchoSocket::exchange(std::uint32_t destination, const EchoRequest& request,
                                const icmp::EchoKey& key) {
    EchoResult result;
    result.address = addressText(destination);
    if (!configure(request.ttl, &result.error)) {
        result.status = EchoStatus::SendFailed;
        return result;
    }
    // Taken before sending, so both the elapsed time and the deadline include the time sendto
    // takes.
    const auto start = Clock::now();
    if (!send(destination, request, key, &result.error)) {
        result.status = EchoStatus::SendFailed;
        result.elapsed =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
        return result;
    }
    const auto deadline = start + std::chrono::milliseconds(request.timeoutMs);
    for (;;) {
        const auto now = Clock::now();
        // Checked before each poll, so a timeoutMs of 0 sends the request and then reports Timeout
        // without waiting.
        if (now >= deadline) {
            result.status = EchoStatus::Timeout;
            result.elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - start);
            return result;
        }
        // Rounded up, so a timeout never reports less than the time allowed.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        pollfd watch{fd_, POLLIN, 0};
        const int ready = ::poll(&watch, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) {
            result.status = EchoStatus::SendFailed;
            result.error = systemError("poll");
            return result;
        }
        if (ready <= 0) continue;  // interrupted or nothing yet: the deadline check decides
        QString from;
        icmp::Answer answer;
        // poll sets POLLERR without being asked for it. On a ping socket it can mean a queued ICMP
        // error, so the error queue is read first.
        if (!raw_ && (watch.revents & POLLERR)) answer = readQueuedError(key, &from);
        // Also clears a pending socket error that left nothing on the error queue.
        if (answer.kind == icmp::AnswerKind::None) answer = readAnswer(destination, key, &from);
        // Someone else's packet leads back to the same fixed deadline, so unrelated traffic cannot
        // prolong the wait.
        if (answer.kind == icmp::AnswerKind::None) continue;
        result.elapsed =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
        result.status =
            answer.kind == icmp::AnswerKind::Reply ? EchoStatus::Reply : EchoStatus::ErrorReply;
        result.from = from;
        result.icmpType = answer.type;
        result.icmpCode = answer.code;
        return result;
    }
}

}  // namespace vemo::platform

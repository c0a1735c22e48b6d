#pragma once
// ICMP echo seam: one echo request and what came back for it, blocking the calling thread.
// Implementations are safe to call from many threads at once; a call only ever reports the
// answer to its own request.

#include <QString>
#include <chrono>
#include <cstdint>

namespace vemo::platform {

enum class EchoStatus {
    Reply,       // an echo reply came back
    ErrorReply,  // an ICMP error about the request came back (unreachable, time exceeded, ...)
    Timeout,     // nothing came back in time
    Unresolved,  // the host name did not resolve to an IPv4 address
    SendFailed,  // the request could not be sent (no route, refused by the host)
    NoSocket,    // no ICMP socket could be opened (no rights, no kernel support)
};

struct EchoRequest {
    QString host;          // IPv4 literal or host name
    int payloadSize = 56;  // bytes after the 8-byte ICMP header
    int timeoutMs = 4000;
    int ttl = 64;
};

struct EchoResult {
    EchoStatus status = EchoStatus::NoSocket;
    // From sending to the answer (or to giving up), on a monotonic clock.
    std::chrono::microseconds elapsed{0};
    QString address;    // the destination the request went to
    QString from;       // who answered
    int icmpType = -1;  // of the answer
    int icmpCode = -1;
    QString error;  // why the request was not sent

    // Whole milliseconds, truncated, like a tick-count difference.
    std::int64_t elapsedMs() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    }
    bool answered() const {
        return status == EchoStatus::Reply || status == EchoStatus::ErrorReply;
    }
};

class Icmp {
  public:
    virtual ~Icmp() = default;
    virtual EchoResult echo(const EchoRequest& request) = 0;
};

}  // namespace vemo::platform

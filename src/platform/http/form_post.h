#pragma once
// libcurl form POST as the account service expects it: fresh handle per call, no redirects,
// fixed User-Agent/Accept/Content-Type, a read timeout meaning "no byte received for that long".

#include <QByteArray>

namespace vemo::platform {

struct FormPostResponse {
    bool ok = false;  // 2xx and the whole body read
    long status = 0;  // HTTP status, 0 when none was received
    QByteArray body;  // empty unless ok
};

// Safe on any thread. url must be an http:// URL; body is sent as it is.
FormPostResponse postFormBody(const QByteArray& url, const QByteArray& body, int readTimeoutMs);

}  // namespace vemo::platform

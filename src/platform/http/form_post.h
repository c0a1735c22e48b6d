#pragma once
// libcurl form POST as the account service expects it: fresh handle per call, no redirects,
// fixed User-Agent/Accept/Content-Type, a read timeout meaning "no byte received for that long".

#include <QByteArray>

#include "platform/http/body_limit.h"

namespace vemo::platform {

struct FormPostResponse {
    bool ok = false;  // 2xx and the whole body read within its limit
    long status = 0;  // HTTP status, 0 when none was received
    QByteArray body;  // empty unless ok
};

// Safe on any thread. url must be an http:// URL; body is sent as it is. A reply body longer
// than maxBodyBytes fails the request.
FormPostResponse postFormBody(const QByteArray& url, const QByteArray& body, int readTimeoutMs,
                              qsizetype maxBodyBytes = kDefaultMaxBodyBytes);

}  // namespace vemo::platform

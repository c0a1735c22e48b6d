#pragma once
// One HTTP exchange on a fresh libcurl handle with the client's common settings: User-Agent
// "iisuser_class", redirects followed (at most 15), no proxy, no cookies kept, http and https
// only, and a read timeout meaning no byte received for that long.

#include <QByteArray>
#include <QString>

#include "platform/http/body_limit.h"

namespace vemo::platform {

struct HttpResponse {
    bool ok = false;  // transfer completed and the status is below 400
    long status = 0;  // 0 when no response arrived
    QByteArray body;
};

// A GET of url; the body is kept only when ok. A body longer than maxBodyBytes fails the request.
HttpResponse performHttpGet(const QString& url, int readTimeoutMs,
                            qsizetype maxBodyBytes = kDefaultMaxBodyBytes);

}  // namespace vemo::platform

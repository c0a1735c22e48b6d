#pragma once
// HTTP GET with libcurl: a fresh handle per request, no cookies or proxy, redirects followed.

#include <QString>

#include "platform/http/body_limit.h"

namespace vemo::platform {

inline constexpr int kDefaultReadTimeoutMs = 30000;
inline constexpr char kUserAgent[] = "iisuser_class";

// The decoded body (see decodeResponseBody), or "" on any failure: name resolution, connection,
// an HTTP status of 400 or more, a body longer than maxBodyBytes, or no byte received for
// readTimeoutMs (the connection phase counts as waiting). Only http and https URLs are fetched,
// also on redirects.
QString httpGet(const QString& url, int readTimeoutMs = kDefaultReadTimeoutMs,
                qsizetype maxBodyBytes = kDefaultMaxBodyBytes);

}  // namespace vemo::platform

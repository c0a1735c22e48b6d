/*
 * Turns a GET into text by decoding the body of a successful exchange; a failed one gives a null
 * QString.
 */
#include "platform/http/http_get.h"

#include "platform/http/body_decoder.h"
#include "platform/http/http_request.h"

namespace vemo::platform {

QString httpGet(const QString& url, int readTimeoutMs, qsizetype maxBodyBytes) {
    const HttpResponse response = performHttpGet(url, readTimeoutMs, maxBodyBytes);
    return response.ok ? decodeResponseBody(response.body) : QString();
}

}  // namespace vemo::platform

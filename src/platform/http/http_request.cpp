#include "platform/http/http_request.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>

#include "platform/http/curl_transfer.h"
#include "platform/http/http_get.h"

namespace vemo::platform {

namespace {

using Clock = std::chrono::steady_clock;

struct Transfer : CurlTransfer {
    using CurlTransfer::CurlTransfer;
    std::chrono::milliseconds readTimeout{kDefaultReadTimeoutMs};
};

// libcurl calls this at least once a second while it waits, which bounds how late an idle
// connection is given up.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* t = static_cast<Transfer*>(user);
    return Clock::now() - t->lastActivity > t->readTimeout ? 1 : 0;
}

void applyCommonOptions(CURL* curl, const QByteArray& url, Transfer* transfer) {
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 15L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    attachTransfer(curl, transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, transfer);
}

}  // namespace

HttpResponse performHttpGet(const QString& url, int readTimeoutMs, qsizetype maxBodyBytes) {
    curlGlobalReady();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    HttpResponse response;
    if (!curl) return response;

    Transfer transfer(maxBodyBytes);
    transfer.readTimeout = std::chrono::milliseconds(readTimeoutMs);
    const QByteArray urlBytes = url.toUtf8();
    applyCommonOptions(curl.get(), urlBytes, &transfer);
    const CURLcode rc = curl_easy_perform(curl.get());
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &response.status);
    response.ok = rc == CURLE_OK && response.status > 0 && response.status < 400;
    if (response.ok) response.body = std::move(transfer.body);
    return response;
}

}  // namespace vemo::platform

/*
 * Runs one blocking GET on a new libcurl easy handle and returns its status and body.
 * performHttpGet prepares the handle with applyCommonOptions, then easyPerform carries out the
 * exchange and calls back into the Transfer on the stack. The callbacks from attachTransfer
 * collect the body and renew lastActivity, while onProgress compares that moment with readTimeout
 * to give up on a silent peer.
 */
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
    // A nonzero return makes easyPerform stop with CURLE_ABORTED_BY_CALLBACK, which performHttpGet
    // reports as not ok.
    return Clock::now() - t->lastActivity > t->readTimeout ? 1 : 0;
}

void applyCommonOptions(const CurlLibrary& curl, CURL* handle, const QByteArray& url,
                        Transfer* transfer) {
    curl.easySetopt(handle, CURLOPT_URL, url.constData());
    curl.easySetopt(handle, CURLOPT_USERAGENT, kUserAgent);
    curl.easySetopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl.easySetopt(handle, CURLOPT_MAXREDIRS, 15L);
    curl.easySetopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.easySetopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl.easySetopt(handle, CURLOPT_PROXY, "");
    curl.easySetopt(handle, CURLOPT_NOSIGNAL, 1L);
    attachTransfer(curl, handle, transfer);
    // libcurl leaves progress callbacks off by default; without this line onProgress would not run
    // and the read timeout would have no effect.
    curl.easySetopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl.easySetopt(handle, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl.easySetopt(handle, CURLOPT_XFERINFODATA, transfer);
}

}  // namespace

HttpResponse performHttpGet(const QString& url, int readTimeoutMs, qsizetype maxBodyBytes) {
    HttpResponse response;
    const CurlLibrary* curl = curlLibrary();
    if (!curl) return response;
    std::unique_ptr<CURL, decltype(curl->easyCleanup)> handle(curl->easyInit(), curl->easyCleanup);
    if (!handle) return response;

    Transfer transfer(maxBodyBytes);
    transfer.readTimeout = std::chrono::milliseconds(readTimeoutMs);
    // Named so that the bytes stay alive until the request is done.
    const QByteArray urlBytes = url.toUtf8();
    applyCommonOptions(*curl, handle.get(), urlBytes, &transfer);
    const CURLcode rc = curl->easyPerform(handle.get());
    curl->easyGetinfo(handle.get(), CURLINFO_RESPONSE_CODE, &response.status);
    // A completed 404 gives ok false but keeps its status, and its body is dropped.
    response.ok = rc == CURLE_OK && response.status > 0 && response.status < 400;
    if (response.ok) response.body = std::move(transfer.body);
    return response;
}

}  // namespace vemo::platform

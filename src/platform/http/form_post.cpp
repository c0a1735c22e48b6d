/*
 * Sends one form POST on a libcurl easy handle driven through a multi handle, so a silent peer is
 * timed from the last byte received and not by the length of the whole transfer. postFormBody
 * creates the handles and header list, configure ties them together, and run loops until the
 * transfer ends or goes idle. They meet in one CurlTransfer on the stack: the callbacks set by
 * attachTransfer fill its body and lastActivity, and run reads lastActivity on each pass. URL,
 * body, header list and CurlTransfer must all outlive the transfer.
 */
#include "platform/http/form_post.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "platform/http/curl_transfer.h"

namespace vemo::platform {

namespace {

using Clock = std::chrono::steady_clock;

// Each handle goes back through the library that made it.
struct EasyDeleter {
    const CurlLibrary* curl;
    void operator()(CURL* h) const { curl->easyCleanup(h); }
};
struct MultiDeleter {
    const CurlLibrary* curl;
    void operator()(CURLM* h) const { curl->multiCleanup(h); }
};
struct ListDeleter {
    const CurlLibrary* curl;
    void operator()(curl_slist* l) const { curl->slistFreeAll(l); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Multi = std::unique_ptr<CURLM, MultiDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

HeaderList requestHeaders(const CurlLibrary& curl) {
    curl_slist* list = nullptr;
    for (const char* h :
         {"Accept: text/html, */*", "Content-Type: application/x-www-form-urlencoded",
          // libcurl would otherwise announce larger bodies with 100-continue,
          // which the service's peers do not expect.
          "Expect:"}) {
        // A failed append returns null and leaves the old list intact, so the result is held apart
        // from list; assigning it directly would lose the nodes that still have to be freed.
        curl_slist* grown = curl.slistAppend(list, h);
        if (!grown) {
            curl.slistFreeAll(list);
            return HeaderList{nullptr, {&curl}};
        }
        list = grown;
    }
    return HeaderList{list, {&curl}};
}

void configure(const CurlLibrary& curl, CURL* h, const QByteArray& url, const QByteArray& body,
               curl_slist* headers, CurlTransfer* transfer) {
    curl.easySetopt(h, CURLOPT_URL, url.constData());
    curl.easySetopt(h, CURLOPT_PROTOCOLS_STR, "http");
    curl.easySetopt(h, CURLOPT_NOSIGNAL, 1L);
    curl.easySetopt(h, CURLOPT_PROXY, "");
    curl.easySetopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl.easySetopt(h, CURLOPT_POST, 1L);
    // The explicit size lets a body with zero bytes in it go out whole. libcurl keeps only the
    // pointer given as CURLOPT_POSTFIELDS, so body must not change or die before the transfer
    // ends.
    curl.easySetopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl.easySetopt(h, CURLOPT_POSTFIELDS, body.constData());
    curl.easySetopt(h, CURLOPT_USERAGENT, "Mozilla/3.0 (compatible; Indy Library)");
    curl.easySetopt(h, CURLOPT_HTTPHEADER, headers);
    attachTransfer(curl, h, transfer);
}

// Drives the transfer until it ends or nothing arrived for readTimeoutMs. Returns the transfer's
// result, or CURLE_OPERATION_TIMEDOUT.
CURLcode run(const CurlLibrary& curl, CURLM* multi, CURL* easy, CurlTransfer* transfer,
             int readTimeoutMs) {
    const auto idleLimit = std::chrono::milliseconds(std::max(readTimeoutMs, 1));
    for (;;) {
        int running = 0;
        if (curl.multiPerform(multi, &running) != CURLM_OK) return CURLE_FAILED_INIT;
        if (running == 0) break;
        const auto idle = Clock::now() - transfer->lastActivity;
        if (idle >= idleLimit) return CURLE_OPERATION_TIMEDOUT;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(idleLimit - idle);
        // With 30000 ms left this waits 100 ms; with 0.4 ms left the count truncates to 0 and is
        // raised to 1, so the loop does not spin.
        const int waitMs = static_cast<int>(std::clamp<long long>(left.count(), 1, 100));
        if (curl.multiPoll(multi, nullptr, 0, waitMs, nullptr) != CURLM_OK) {
            return CURLE_FAILED_INIT;
        }
    }
    int queued = 0;
    // multiPerform only tells that nothing is running any more; the transfer's own result arrives
    // as a CURLMSG_DONE message.
    while (CURLMsg* msg = curl.multiInfoRead(multi, &queued)) {
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) return msg->data.result;
    }
    return CURLE_FAILED_INIT;
}

}  // namespace

FormPostResponse postFormBody(const QByteArray& url, const QByteArray& body, int readTimeoutMs,
                              qsizetype maxBodyBytes) {
    FormPostResponse response;
    const CurlLibrary* curl = curlLibrary();
    if (!curl) return response;
    Easy easy{curl->easyInit(), {curl}};
    Multi multi{curl->multiInit(), {curl}};
    HeaderList headers = requestHeaders(*curl);
    if (!easy || !multi || !headers) return response;

    CurlTransfer transfer(maxBodyBytes);
    configure(*curl, easy.get(), url, body, headers.get(), &transfer);
    if (curl->multiAddHandle(multi.get(), easy.get()) != CURLM_OK) return response;
    const CURLcode result = run(*curl, multi.get(), easy.get(), &transfer, readTimeoutMs);
    // Read even after a failed run, so the caller still gets a status that arrived before a
    // timeout or a refused body.
    curl->easyGetinfo(easy.get(), CURLINFO_RESPONSE_CODE, &response.status);
    curl->multiRemoveHandle(multi.get(), easy.get());

    // Redirects are not followed, so a 302 ends here with ok false and status 302.
    response.ok = result == CURLE_OK && response.status >= 200 && response.status < 300;
    if (response.ok) response.body = std::move(transfer.body);
    return response;
}

}  // namespace vemo::platform

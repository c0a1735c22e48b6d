#include "platform/http/form_post.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "platform/http/curl_transfer.h"

namespace vemo::platform {

namespace {

using Clock = std::chrono::steady_clock;

struct EasyDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct MultiDeleter {
    void operator()(CURLM* h) const { curl_multi_cleanup(h); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Multi = std::unique_ptr<CURLM, MultiDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

HeaderList requestHeaders() {
    curl_slist* list = nullptr;
    for (const char* h :
         {"Accept: text/html, */*", "Content-Type: application/x-www-form-urlencoded",
          // libcurl would otherwise announce larger bodies with 100-continue,
          // which the service's peers do not expect.
          "Expect:"}) {
        curl_slist* grown = curl_slist_append(list, h);
        if (!grown) {
            curl_slist_free_all(list);
            return HeaderList{};
        }
        list = grown;
    }
    return HeaderList{list};
}

void configure(CURL* h, const QByteArray& url, const QByteArray& body, curl_slist* headers,
               CurlTransfer* transfer) {
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(h, CURLOPT_USERAGENT, "Mozilla/3.0 (compatible; Indy Library)");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    attachTransfer(h, transfer);
}

// Drives the transfer until it ends or nothing arrived for readTimeoutMs. Returns the transfer's
// result, or CURLE_OPERATION_TIMEDOUT.
CURLcode run(CURLM* multi, CURL* easy, CurlTransfer* transfer, int readTimeoutMs) {
    const auto idleLimit = std::chrono::milliseconds(std::max(readTimeoutMs, 1));
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) return CURLE_FAILED_INIT;
        if (running == 0) break;
        const auto idle = Clock::now() - transfer->lastActivity;
        if (idle >= idleLimit) return CURLE_OPERATION_TIMEDOUT;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(idleLimit - idle);
        const int waitMs = static_cast<int>(std::clamp<long long>(left.count(), 1, 100));
        if (curl_multi_poll(multi, nullptr, 0, waitMs, nullptr) != CURLM_OK) {
            return CURLE_FAILED_INIT;
        }
    }
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) return msg->data.result;
    }
    return CURLE_FAILED_INIT;
}

}  // namespace

FormPostResponse postFormBody(const QByteArray& url, const QByteArray& body, int readTimeoutMs,
                              qsizetype maxBodyBytes) {
    FormPostResponse response;
    if (!curlGlobalReady()) return response;
    Easy easy{curl_easy_init()};
    Multi multi{curl_multi_init()};
    HeaderList headers = requestHeaders();
    if (!easy || !multi || !headers) return response;

    CurlTransfer transfer(maxBodyBytes);
    configure(easy.get(), url, body, headers.get(), &transfer);
    if (curl_multi_add_handle(multi.get(), easy.get()) != CURLM_OK) return response;
    const CURLcode result = run(multi.get(), easy.get(), &transfer, readTimeoutMs);
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &response.status);
    curl_multi_remove_handle(multi.get(), easy.get());

    response.ok = result == CURLE_OK && response.status >= 200 && response.status < 300;
    if (response.ok) response.body = std::move(transfer.body);
    return response;
}

}  // namespace vemo::platform

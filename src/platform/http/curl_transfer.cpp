#include "platform/http/curl_transfer.h"

namespace vemo::platform {

namespace {

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<CurlTransfer*>(user);
    transfer->body.append(data, static_cast<qsizetype>(size * count));
    transfer->lastActivity = std::chrono::steady_clock::now();
    return size * count;
}

size_t onHeader(char*, size_t size, size_t count, void* user) {
    static_cast<CurlTransfer*>(user)->lastActivity = std::chrono::steady_clock::now();
    return size * count;
}

}  // namespace

bool curlGlobalReady() {
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

void attachTransfer(CURL* handle, CurlTransfer* transfer) {
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, transfer);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, transfer);
}

}  // namespace vemo::platform

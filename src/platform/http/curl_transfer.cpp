#include "platform/http/curl_transfer.h"

namespace vemo::platform {

namespace {

// Called from libcurl's C code, so nothing may be thrown out of it: taking fewer bytes than
// offered is how the transfer is ended instead.
size_t onBody(char* data, size_t size, size_t count, void* user) noexcept {
    auto* transfer = static_cast<CurlTransfer*>(user);
    const size_t bytes = size * count;
    transfer->lastActivity = std::chrono::steady_clock::now();
    const auto room = static_cast<size_t>(transfer->maxBodyBytes - transfer->body.size());
    if (bytes > room) {
        transfer->bodyRefused = true;
        return 0;
    }
    try {
        transfer->body.append(data, static_cast<qsizetype>(bytes));
    } catch (...) {
        transfer->bodyRefused = true;
        return 0;
    }
    return bytes;
}

size_t onHeader(char*, size_t size, size_t count, void* user) {
    static_cast<CurlTransfer*>(user)->lastActivity = std::chrono::steady_clock::now();
    return size * count;
}

}  // namespace

void attachTransfer(const CurlLibrary& curl, CURL* handle, CurlTransfer* transfer) {
    curl.easySetopt(handle, CURLOPT_WRITEFUNCTION, onBody);
    curl.easySetopt(handle, CURLOPT_WRITEDATA, transfer);
    curl.easySetopt(handle, CURLOPT_MAXFILESIZE_LARGE,
                    static_cast<curl_off_t>(transfer->maxBodyBytes));
    curl.easySetopt(handle, CURLOPT_HEADERFUNCTION, onHeader);
    curl.easySetopt(handle, CURLOPT_HEADERDATA, transfer);
}

}  // namespace vemo::platform

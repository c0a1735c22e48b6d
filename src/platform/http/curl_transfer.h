#pragma once
// What the GET and the form POST transports share of a libcurl transfer: the body collected up
// to its limit and the moment the peer last sent anything, which both read timeouts are
// measured from.

#include <curl/curl.h>

#include <QByteArray>
#include <chrono>

#include "platform/http/curl_library.h"

namespace vemo::platform {

struct CurlTransfer {
    explicit CurlTransfer(qsizetype maxBodyBytes) : maxBodyBytes(maxBodyBytes) {}

    QByteArray body;
    // A longer body (an endless or hostile reply) ends the transfer with an error.
    qsizetype maxBodyBytes;
    bool bodyRefused = false;  // the body outgrew maxBodyBytes or the memory for it
    std::chrono::steady_clock::time_point lastActivity = std::chrono::steady_clock::now();
};

// Collects the body into transfer and notes every header or body byte as activity. A body
// longer than transfer->maxBodyBytes ends the transfer (CURLE_WRITE_ERROR, or
// CURLE_FILESIZE_EXCEEDED when its announced length is already too long).
void attachTransfer(const CurlLibrary& curl, CURL* handle, CurlTransfer* transfer);

}  // namespace vemo::platform

#pragma once
// What the GET and the form POST transports share of a libcurl transfer: the body collected
// and the moment the peer last sent anything, which both read timeouts are measured from.

#include <curl/curl.h>

#include <QByteArray>
#include <chrono>

namespace vemo::platform {

struct CurlTransfer {
    QByteArray body;
    std::chrono::steady_clock::time_point lastActivity = std::chrono::steady_clock::now();
};

// libcurl's process-wide set-up, done once; false when it failed.
bool curlGlobalReady();

// Collects the body into transfer and notes every header or body byte as activity.
void attachTransfer(CURL* handle, CurlTransfer* transfer);

}  // namespace vemo::platform

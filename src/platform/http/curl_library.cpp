/*
 * Loads libcurl at run time, collects the functions the client calls in one table and does curl's
 * process-wide set-up. openCurl() either delivers a complete, initialised table or nothing, and
 * curlLibrary() runs it once and hands out a pointer to the kept result.
 */
#include "platform/http/curl_library.h"

#include <QLibrary>
#include <optional>

#include "platform/loader/resolve_function.h"

namespace vemo::platform {

namespace {

// Part of the file name looked for, which is libcurl.so.4 on Linux.
constexpr int kCurlSonameVersion = 4;

std::optional<CurlLibrary> openCurl() {
    // Opened by its versioned name through the system's library search, as the dynamic loader
    // would have found it at start; never unloaded.
    QLibrary library(QStringLiteral("curl"), kCurlSonameVersion);
    if (!library.load()) return std::nullopt;
    CurlLibrary curl;
    // Kept out of the table because it is needed only here, once, before any handle is made.
    decltype(&::curl_global_init) globalInit = nullptr;
    const bool complete =
        resolveFunction(library, "curl_global_init", &globalInit) &&
        resolveFunction(library, "curl_easy_init", &curl.easyInit) &&
        resolveFunction(library, "curl_easy_setopt", &curl.easySetopt) &&
        resolveFunction(library, "curl_easy_perform", &curl.easyPerform) &&
        resolveFunction(library, "curl_easy_getinfo", &curl.easyGetinfo) &&
        resolveFunction(library, "curl_easy_cleanup", &curl.easyCleanup) &&
        resolveFunction(library, "curl_multi_init", &curl.multiInit) &&
        resolveFunction(library, "curl_multi_add_handle", &curl.multiAddHandle) &&
        resolveFunction(library, "curl_multi_remove_handle", &curl.multiRemoveHandle) &&
        resolveFunction(library, "curl_multi_perform", &curl.multiPerform) &&
        resolveFunction(library, "curl_multi_poll", &curl.multiPoll) &&
        resolveFunction(library, "curl_multi_info_read", &curl.multiInfoRead) &&
        resolveFunction(library, "curl_multi_cleanup", &curl.multiCleanup) &&
        resolveFunction(library, "curl_slist_append", &curl.slistAppend) &&
        resolveFunction(library, "curl_slist_free_all", &curl.slistFreeAll);
    // The order matters: globalInit may still be null when a function was missing, and the || then
    // skips the call.
    if (!complete || globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) return std::nullopt;
    return curl;
}

}  // namespace

const CurlLibrary* curlLibrary() {
    // Threads arriving during the first call wait for it to finish, so the set-up runs once. A
    // failure is remembered and not tried again.
    static const std::optional<CurlLibrary> library = openCurl();
    return library ? &*library : nullptr;
}

}  // namespace vemo::platform

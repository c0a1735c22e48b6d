#pragma once
// libcurl, opened the first time the client makes a request instead of when the process starts:
// with the libraries it pulls in (TLS, Kerberos, LDAP, SSH, ...) it was a third of what the
// dynamic loader mapped and relocated before the first window, for a login the user has not yet
// asked for.

#include <curl/curl.h>

namespace vemo::platform {

struct CurlLibrary {
    decltype(&::curl_easy_init) easyInit = nullptr;
    decltype(&::curl_easy_setopt) easySetopt = nullptr;
    decltype(&::curl_easy_perform) easyPerform = nullptr;
    decltype(&::curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&::curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&::curl_multi_init) multiInit = nullptr;
    decltype(&::curl_multi_add_handle) multiAddHandle = nullptr;
    decltype(&::curl_multi_remove_handle) multiRemoveHandle = nullptr;
    decltype(&::curl_multi_perform) multiPerform = nullptr;
    decltype(&::curl_multi_poll) multiPoll = nullptr;
    decltype(&::curl_multi_info_read) multiInfoRead = nullptr;
    decltype(&::curl_multi_cleanup) multiCleanup = nullptr;
    decltype(&::curl_slist_append) slistAppend = nullptr;
    decltype(&::curl_slist_free_all) slistFreeAll = nullptr;
};

// The library with its process-wide set-up done, opened once on the first call from any thread;
// null when it cannot be opened, lacks a function or fails its set-up, and every request then
// fails as an unreachable server does.
const CurlLibrary* curlLibrary();

}  // namespace vemo::platform

#pragma once
// libsecret, opened the first time a secret is stored or read in the keyring rather than when
// the process starts.

// GLib's headers name struct members "signals", which Qt defines as a macro: include first.
#include <libsecret/secret.h>

namespace vemo::platform {

struct SecretLibrary {
    decltype(&::secret_password_store_sync) storeSync = nullptr;
    decltype(&::secret_password_lookup_sync) lookupSync = nullptr;
    decltype(&::secret_password_free) freePassword = nullptr;
    decltype(&::g_error_free) freeError = nullptr;
};

// Opened once, from any thread; null when it cannot be opened or lacks a function, and the
// keyring then neither stores nor finds anything.
const SecretLibrary* secretLibrary();

}  // namespace vemo::platform

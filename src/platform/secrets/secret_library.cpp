/*
 * Loads libsecret at run time and hands out its functions as one table that is either complete or
 * absent.
 */
#include "platform/secrets/secret_library.h"

#include <QLibrary>
#include <optional>

#include "platform/loader/resolve_function.h"

namespace vemo::platform {

namespace {

// The version makes QLibrary look for libsecret-1.so.0, the name a runtime package installs.
constexpr int kSecretSonameVersion = 0;

std::optional<SecretLibrary> openSecret() {
    // The QLibrary object going away does not unload the library, so the function pointers stay
    // valid.
    QLibrary library(QStringLiteral("secret-1"), kSecretSonameVersion);
    if (!library.load()) return std::nullopt;
    SecretLibrary secret;
    const bool complete =
        resolveFunction(library, "secret_password_store_sync", &secret.storeSync) &&
        resolveFunction(library, "secret_password_lookup_sync", &secret.lookupSync) &&
        resolveFunction(library, "secret_password_free", &secret.freePassword) &&
        // GLib comes with libsecret: the lookup searches the libraries it links too.
        resolveFunction(library, "g_error_free", &secret.freeError);
    if (!complete) return std::nullopt;
    return secret;
}

}  // namespace

// The static is initialised once even with several threads, and a failure is remembered too: there
// is no second attempt in this process.
const SecretLibrary* secretLibrary() {
    static const std::optional<SecretLibrary> library = openSecret();
    return library ? &*library : nullptr;
}

}  // namespace vemo::platform

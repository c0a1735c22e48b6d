/*
 * Loads libcrypto at run time and hands out one shared table of its functions. The first call does
 * the loading; its outcome, failure included, is kept until the process ends, so a failed load is
 * not retried.
 */
#include "platform/crypto/crypto_library.h"

#include <QLibrary>
#include <optional>

#include "platform/loader/resolve_function.h"

namespace vemo::platform {

namespace {

constexpr int kCryptoSonameVersion = 3;

std::optional<CryptoLibrary> openCrypto() {
    // The QLibrary destructor does not unload the library, so the resolved pointers stay valid
    // after this local is gone.
    QLibrary library(QStringLiteral("crypto"), kCryptoSonameVersion);
    if (!library.load()) return std::nullopt;
    CryptoLibrary crypto;
    const bool complete =
        resolveFunction(library, "EVP_CIPHER_CTX_new", &crypto.cipherContextNew) &&
        resolveFunction(library, "EVP_CIPHER_CTX_free", &crypto.cipherContextFree) &&
        resolveFunction(library, "EVP_CIPHER_CTX_ctrl", &crypto.cipherContextCtrl) &&
        resolveFunction(library, "EVP_aes_256_gcm", &crypto.aes256Gcm) &&
        resolveFunction(library, "EVP_EncryptInit_ex", &crypto.encryptInit) &&
        resolveFunction(library, "EVP_EncryptUpdate", &crypto.encryptUpdate) &&
        resolveFunction(library, "EVP_EncryptFinal_ex", &crypto.encryptFinal) &&
        resolveFunction(library, "EVP_DecryptInit_ex", &crypto.decryptInit) &&
        resolveFunction(library, "EVP_DecryptUpdate", &crypto.decryptUpdate) &&
        resolveFunction(library, "EVP_DecryptFinal_ex", &crypto.decryptFinal) &&
        resolveFunction(library, "RAND_bytes", &crypto.randomBytes);
    // The chain stops at the first missing function; the partly filled table is dropped, so
    // callers need no check per pointer.
    if (!complete) return std::nullopt;
    return crypto;
}

}  // namespace

const CryptoLibrary* cryptoLibrary() {
    static const std::optional<CryptoLibrary> library = openCrypto();
    return library ? &*library : nullptr;
}

}  // namespace vemo::platform

#pragma once
// OpenSSL's libcrypto, opened the first time a secret is sealed or opened in the key file rather
// than when the process starts: its relocations alone were a tenth of the time before the first
// window, for a store the keyring usually makes unused.

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace vemo::platform {

struct CryptoLibrary {
    decltype(&::EVP_CIPHER_CTX_new) cipherContextNew = nullptr;
    decltype(&::EVP_CIPHER_CTX_free) cipherContextFree = nullptr;
    decltype(&::EVP_CIPHER_CTX_ctrl) cipherContextCtrl = nullptr;
    decltype(&::EVP_aes_256_gcm) aes256Gcm = nullptr;
    decltype(&::EVP_EncryptInit_ex) encryptInit = nullptr;
    decltype(&::EVP_EncryptUpdate) encryptUpdate = nullptr;
    decltype(&::EVP_EncryptFinal_ex) encryptFinal = nullptr;
    decltype(&::EVP_DecryptInit_ex) decryptInit = nullptr;
    decltype(&::EVP_DecryptUpdate) decryptUpdate = nullptr;
    decltype(&::EVP_DecryptFinal_ex) decryptFinal = nullptr;
    decltype(&::RAND_bytes) randomBytes = nullptr;
};

// Opened once, from any thread; null when it cannot be opened or lacks a function, and the key
// file then neither seals nor opens anything.
const CryptoLibrary* cryptoLibrary();

}  // namespace vemo::platform

/*
 * Seals secrets into text with AES-256-GCM and opens them again, using one 32-byte key kept in a
 * file. protect() fetches or creates the key through key(), seals the secret and wraps the bytes
 * in base64 behind the prefix and name; unprotect() takes the text apart in reverse and does not
 * create a key. Key creation goes through a staging file, and the key is then read back from its
 * final path, so clients starting together settle on one key. Failures come back as an empty
 * optional.
 */
#include "platform/secrets/file_key_secrets.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

#include "platform/crypto/crypto_library.h"

namespace vemo::platform {

namespace {

// AES-256 takes a 32-byte key. The nonce and tag sizes also fix the stored layout: changing either
// makes values already stored unreadable.
constexpr int kKeyBytes = 32;
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The deleter comes from the loaded library, so the context is freed on every early return. The
// result may hold null, which seal() and unseal() test before use.
CipherContext newContext(const CryptoLibrary& crypto) {
    return {crypto.cipherContextNew(), crypto.cipherContextFree};
}

// The secret is bound to its name, so a sealed value moved to another name does not open.
QByteArray associatedData(const QString& name) {
    return "vemoipclient:" + name.toUtf8();
}

// What lies at the key's path, seen without following a link.
enum class KeyFileState { Missing, Usable, Damaged, Foreign };

KeyFileState inspectKeyFile(const QByteArray& path) {
    struct stat st {};
    // Only a path that does not exist counts as Missing. Other errors, such as a folder that may
    // not be searched, count as Foreign, so no key is written where the state is unknown.
    if (lstat(path.constData(), &st) != 0)
        return errno == ENOENT ? KeyFileState::Missing : KeyFileState::Foreign;
    // A link, a folder or a file of another user is left alone: replacing it is not ours to do.
    if (!S_ISREG(st.st_mode) || st.st_uid != geteuid()) return KeyFileState::Foreign;
    // An empty or a 31-byte file is Damaged and may be replaced when a secret is next sealed.
    return st.st_size == kKeyBytes ? KeyFileState::Usable : KeyFileState::Damaged;
}

// Repeats the checks of inspectKeyFile() on the open descriptor, because the file at the path may
// have changed since; O_NOFOLLOW makes the open fail if a link now stands there.
std::optional<QByteArray> readKey(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<QByteArray> key;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
        st.st_size == kKeyBytes) {
        // A key file that group or others can use is narrowed to mode 0600 before it is read.
        if (st.st_mode & (S_IRWXG | S_IRWXO)) fchmod(fd, S_IRUSR | S_IWUSR);
        QByteArray bytes(kKeyBytes, '\0');
        // A short read leaves key empty, so a partial key is not used.
        if (read(fd, bytes.data(), kKeyBytes) == kKeyBytes) key = bytes;
    }
    close(fd);
    return key;
}

// A fresh key written whole to a private file beside path before it takes the path's name, so a
// crash never leaves an empty or partial key behind. replace puts it over a damaged key;
// otherwise a key another client made meanwhile is kept.
void installKey(const CryptoLibrary& crypto, const QByteArray& path, bool replace) {
    // mkostemp fills in the X characters in place, so staging holds the real name afterwards.
    // Staying in the same folder keeps both names on one file system, which rename and link need.
    QByteArray staging = path + ".XXXXXX";
    const int fd = mkostemp(staging.data(), O_CLOEXEC);
    if (fd < 0) return;
    QByteArray key(kKeyBytes, '\0');
    // The steps stop at the first failure. fsync comes before the key takes its final name, so
    // that the name does not reach the disk ahead of the bytes.
    bool ok = fchmod(fd, S_IRUSR | S_IWUSR) == 0 &&
              crypto.randomBytes(reinterpret_cast<unsigned char*>(key.data()), kKeyBytes) == 1 &&
              write(fd, key.constData(), kKeyBytes) == kKeyBytes && fsync(fd) == 0;
    close(fd);
    // rename swaps the new key in atomically over the damaged one.
    if (ok && replace) rename(staging.constData(), path.constData());
    // link fails if path already exists, which is how a key made meanwhile by another client
    // survives.
    if (ok && !replace) link(staging.constData(), path.constData());
    // After link this drops the second name, after a failure it removes the leftover, and after a
    // successful rename there is nothing left to remove.
    unlink(staging.constData());
}

// Returns nonce, ciphertext and tag in one array. GCM ciphertext is as long as the plain text: a
// 5-byte secret gives 12 + 5 + 16 = 33 bytes.
std::optional<QByteArray> seal(const CryptoLibrary& crypto, const QByteArray& key,
                               const QByteArray& aad, const QByteArray& plain) {
    // A fresh random nonce for each call, because GCM breaks down when a nonce repeats under the
    // same key.
    QByteArray nonce(kNonceBytes, '\0');
    if (crypto.randomBytes(reinterpret_cast<unsigned char*>(nonce.data()), kNonceBytes) != 1)
        return std::nullopt;
    CipherContext ctx = newContext(crypto);
    QByteArray out(plain.size() + kTagBytes, '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    int len = 0;
    int total = 0;
    // The first update has no output buffer: it feeds the associated data, which is authenticated
    // but not stored in the result. It must come before the plain text.
    if (!ctx ||
        crypto.encryptInit(ctx.get(), crypto.aes256Gcm(), nullptr,
                           reinterpret_cast<const unsigned char*>(key.constData()),
                           reinterpret_cast<const unsigned char*>(nonce.constData())) != 1 ||
        crypto.encryptUpdate(ctx.get(), nullptr, &len,
                             reinterpret_cast<const unsigned char*>(aad.constData()),
                             static_cast<int>(aad.size())) != 1 ||
        crypto.encryptUpdate(ctx.get(), o, &len,
                             reinterpret_cast<const unsigned char*>(plain.constData()),
                             static_cast<int>(plain.size())) != 1)
        return std::nullopt;
    total = len;
    if (crypto.encryptFinal(ctx.get(), o + total, &len) != 1) return std::nullopt;
    total += len;
    // The tag exists only after encryptFinal and goes directly behind the ciphertext.
    if (crypto.cipherContextCtrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, o + total) != 1)
        return std::nullopt;
    out.resize(total + kTagBytes);
    return nonce + out;
}

std::optional<QByteArray> unseal(const CryptoLibrary& crypto, const QByteArray& key,
                                 const QByteArray& aad, const QByteArray& sealed) {
    // Shorter input cannot hold a nonce and a tag, and would make the length of body below
    // negative. Exactly 28 bytes is an empty secret.
    if (sealed.size() < kNonceBytes + kTagBytes) return std::nullopt;
    const QByteArray nonce = sealed.left(kNonceBytes);
    const QByteArray body = sealed.mid(kNonceBytes, sealed.size() - kNonceBytes - kTagBytes);
    QByteArray tag = sealed.right(kTagBytes);
    CipherContext ctx = newContext(crypto);
    // One byte more than the ciphertext, so the buffer is not empty even for an empty secret; the
    // resize at the end cuts it back.
    QByteArray plain(body.size() + 1, '\0');
    auto* p = reinterpret_cast<unsigned char*>(plain.data());
    int len = 0;
    int total = 0;
    if (!ctx ||
        crypto.decryptInit(ctx.get(), crypto.aes256Gcm(), nullptr,
                           reinterpret_cast<const unsigned char*>(key.constData()),
                           reinterpret_cast<const unsigned char*>(nonce.constData())) != 1 ||
        crypto.decryptUpdate(ctx.get(), nullptr, &len,
                             reinterpret_cast<const unsigned char*>(aad.constData()),
                             static_cast<int>(aad.size())) != 1 ||
        crypto.decryptUpdate(ctx.get(), p, &len,
                             reinterpret_cast<const unsigned char*>(body.constData()),
                             static_cast<int>(body.size())) != 1)
        return std::nullopt;
    total = len;
    // The tag must be set before decryptFinal, which checks it. Until that succeeds the decrypted
    // bytes are unverified, so a failure returns nothing of them: wrong key, other name or altered
    // data all end here.
    if (crypto.cipherContextCtrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) != 1 ||
        crypto.decryptFinal(ctx.get(), p + total, &len) != 1)
        return std::nullopt;
    plain.resize(total + len);
    return plain;
}

}  // namespace

// create tells sealing from opening: opening with a missing or damaged key file gives nothing and
// leaves the disk untouched.
std::optional<QByteArray> FileKeySecrets::key(const CryptoLibrary& crypto, bool create) {
    const QByteArray path = QFile::encodeName(path_);
    const KeyFileState state = inspectKeyFile(path);
    if (state == KeyFileState::Usable) return readKey(path);
    // A damaged key opens nothing any more; only sealing anew needs a key in its place.
    if (!create || state == KeyFileState::Foreign) return std::nullopt;
    if (!QDir().mkpath(QFileInfo(path_).absolutePath())) return std::nullopt;
    installKey(crypto, path, state == KeyFileState::Damaged);
    // Read back whatever happened: another client making or replacing the key at the same
    // moment may have won, and both must seal with the key that stays.
    return readKey(path);
}

// A key file is created here on first use if there is none.
std::optional<QString> FileKeySecrets::protect(const QString& name, const QString& secret) {
    const CryptoLibrary* crypto = cryptoLibrary();
    if (!crypto) return std::nullopt;
    const auto k = key(*crypto, true);
    if (!k) return std::nullopt;
    const auto sealed = seal(*crypto, *k, associatedData(name), secret.toUtf8());
    if (!sealed) return std::nullopt;
    return prefix + name + QLatin1Char(':') + QString::fromLatin1(sealed->toBase64());
}

std::optional<QString> FileKeySecrets::unprotect(const QString& stored) {
    if (!stored.startsWith(prefix)) return std::nullopt;
    const QString rest = stored.mid(prefix.size());
    // The last colon separates name and data, since a name may contain colons and base64 does not:
    // in "a:b:QUJD" the name is "a:b" and the data "QUJD".
    const qsizetype colon = rest.lastIndexOf(QLatin1Char(':'));
    if (colon < 0) return std::nullopt;
    // Strict decoding refuses stray characters instead of skipping them, so damaged text fails
    // before the key is touched.
    const auto decoded = QByteArray::fromBase64Encoding(rest.mid(colon + 1).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    const CryptoLibrary* crypto = cryptoLibrary();
    if (!crypto) return std::nullopt;
    const auto k = key(*crypto, false);
    if (!k) return std::nullopt;
    // The name is taken from the stored text, so editing that part makes the tag check fail.
    const auto plain = unseal(*crypto, *k, associatedData(rest.left(colon)), *decoded);
    if (!plain) return std::nullopt;
    return QString::fromUtf8(*plain);
}

}  // namespace vemo::platform

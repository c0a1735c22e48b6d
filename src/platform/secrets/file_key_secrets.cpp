#include "platform/secrets/file_key_secrets.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

namespace vemo::platform {

namespace {

constexpr int kKeyBytes = 32;
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext newContext() {
    return {EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free};
}

// The secret is bound to its name, so a sealed value moved to another name does not open.
QByteArray associatedData(const QString& name) {
    return "vemoipclient:" + name.toUtf8();
}

std::optional<QByteArray> readKey(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) return std::nullopt;
    if (st.st_mode & (S_IRWXG | S_IRWXO)) fchmod(fd, S_IRUSR | S_IWUSR);
    QByteArray key(kKeyBytes, '\0');
    if (read(fd, key.data(), kKeyBytes) != kKeyBytes) return std::nullopt;
    return key;
}

std::optional<QByteArray> createKey(const QByteArray& path) {
    const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        S_IRUSR | S_IWUSR);
    if (fd < 0) return std::nullopt;
    QByteArray key(kKeyBytes, '\0');
    const bool ok = RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), kKeyBytes) == 1 &&
                    write(fd, key.constData(), kKeyBytes) == kKeyBytes && fsync(fd) == 0;
    close(fd);
    if (!ok) {
        unlink(path.constData());
        return std::nullopt;
    }
    return key;
}

std::optional<QByteArray> seal(const QByteArray& key, const QByteArray& aad,
                               const QByteArray& plain) {
    QByteArray nonce(kNonceBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), kNonceBytes) != 1)
        return std::nullopt;
    CipherContext ctx = newContext();
    QByteArray out(plain.size() + kTagBytes, '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    int len = 0;
    int total = 0;
    if (!ctx ||
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                           reinterpret_cast<const unsigned char*>(key.constData()),
                           reinterpret_cast<const unsigned char*>(nonce.constData())) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &len,
                          reinterpret_cast<const unsigned char*>(aad.constData()),
                          static_cast<int>(aad.size())) != 1 ||
        EVP_EncryptUpdate(ctx.get(), o, &len,
                          reinterpret_cast<const unsigned char*>(plain.constData()),
                          static_cast<int>(plain.size())) != 1)
        return std::nullopt;
    total = len;
    if (EVP_EncryptFinal_ex(ctx.get(), o + total, &len) != 1) return std::nullopt;
    total += len;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, o + total) != 1)
        return std::nullopt;
    out.resize(total + kTagBytes);
    return nonce + out;
}

std::optional<QByteArray> unseal(const QByteArray& key, const QByteArray& aad,
                                 const QByteArray& sealed) {
    if (sealed.size() < kNonceBytes + kTagBytes) return std::nullopt;
    const QByteArray nonce = sealed.left(kNonceBytes);
    const QByteArray body = sealed.mid(kNonceBytes, sealed.size() - kNonceBytes - kTagBytes);
    QByteArray tag = sealed.right(kTagBytes);
    CipherContext ctx = newContext();
    QByteArray plain(body.size() + 1, '\0');
    auto* p = reinterpret_cast<unsigned char*>(plain.data());
    int len = 0;
    int total = 0;
    if (!ctx ||
        EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                           reinterpret_cast<const unsigned char*>(key.constData()),
                           reinterpret_cast<const unsigned char*>(nonce.constData())) != 1 ||
        EVP_DecryptUpdate(ctx.get(), nullptr, &len,
                          reinterpret_cast<const unsigned char*>(aad.constData()),
                          static_cast<int>(aad.size())) != 1 ||
        EVP_DecryptUpdate(ctx.get(), p, &len,
                          reinterpret_cast<const unsigned char*>(body.constData()),
                          static_cast<int>(body.size())) != 1)
        return std::nullopt;
    total = len;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), p + total, &len) != 1)
        return std::nullopt;
    plain.resize(total + len);
    return plain;
}

}  // namespace

std::optional<QByteArray> FileKeySecrets::key(bool create) {
    const QByteArray path = QFile::encodeName(path_);
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        auto existing = readKey(fd);
        close(fd);
        return existing;
    }
    if (!create) return std::nullopt;
    const QString folder = QFileInfo(path_).absolutePath();
    if (!QDir().mkpath(folder)) return std::nullopt;
    if (auto made = createKey(path)) return made;
    // Another client made it meanwhile.
    const int again = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (again < 0) return std::nullopt;
    auto existing = readKey(again);
    close(again);
    return existing;
}

std::optional<QString> FileKeySecrets::protect(const QString& name, const QString& secret) {
    const auto k = key(true);
    if (!k) return std::nullopt;
    const auto sealed = seal(*k, associatedData(name), secret.toUtf8());
    if (!sealed) return std::nullopt;
    return prefix + name + QLatin1Char(':') + QString::fromLatin1(sealed->toBase64());
}

std::optional<QString> FileKeySecrets::unprotect(const QString& stored) {
    if (!stored.startsWith(prefix)) return std::nullopt;
    const QString rest = stored.mid(prefix.size());
    const qsizetype colon = rest.lastIndexOf(QLatin1Char(':'));
    if (colon < 0) return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(rest.mid(colon + 1).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    const auto k = key(false);
    if (!k) return std::nullopt;
    const auto plain = unseal(*k, associatedData(rest.left(colon)), *decoded);
    if (!plain) return std::nullopt;
    return QString::fromUtf8(*plain);
}

}  // namespace vemo::platform

#pragma once
// Secrets sealed with AES-256-GCM under a random per-user key kept in a file of mode 0600.
// Stored form: "vemoaes1:" + name + ":" + base64(nonce 12 bytes, ciphertext, tag 16 bytes);
// the name is bound to the ciphertext.

#include <QByteArray>

#include "platform/secrets/secrets.h"

namespace vemo::platform {

struct CryptoLibrary;

class FileKeySecrets : public Secrets {
  public:
    static inline const QString prefix = QStringLiteral("vemoaes1:");

    explicit FileKeySecrets(QString keyFilePath) : path_(std::move(keyFilePath)) {}

    std::optional<QString> protect(const QString& name, const QString& secret) override;
    std::optional<QString> unprotect(const QString& stored) override;

  private:
    // The key, created on first use; nothing when the file cannot be made or is not ours.
    std::optional<QByteArray> key(const CryptoLibrary& crypto, bool create);

    QString path_;
};

}  // namespace vemo::platform

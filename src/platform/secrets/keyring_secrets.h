#pragma once
// Secrets kept in the desktop keyring over the Secret Service; the hive holds only a reference
// "vemokeyring1:" + name to the keyring item.

#include "platform/secrets/secrets.h"

namespace vemo::platform {

class KeyringSecrets : public Secrets {
  public:
    static inline const QString prefix = QStringLiteral("vemokeyring1:");

    // Items are keyed by the secret's name, the user running the client and hivePath, the hive
    // whose values refer to them: a run over other hives (a demo with temporary ones) or by
    // another user sharing the session keyring never replaces their items.
    explicit KeyringSecrets(const QString& hivePath);

    std::optional<QString> protect(const QString& name, const QString& secret) override;
    std::optional<QString> unprotect(const QString& stored) override;

  private:
    QByteArray user_;
    QByteArray hive_;
};

}  // namespace vemo::platform

#pragma once
// Secrets kept in the desktop keyring over the Secret Service; the hive holds only a reference
// "vemokeyring1:" + name to the keyring item.

#include "platform/secrets/secrets.h"

namespace vemo::platform {

class KeyringSecrets : public Secrets {
  public:
    static inline const QString prefix = QStringLiteral("vemokeyring1:");

    std::optional<QString> protect(const QString& name, const QString& secret) override;
    std::optional<QString> unprotect(const QString& stored) override;
};

}  // namespace vemo::platform

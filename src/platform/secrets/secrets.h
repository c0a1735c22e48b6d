#pragma once
// Per-user protection of a secret kept in a hive value: the Secret Service keyring when one
// answers, otherwise authenticated encryption under a key file only the user can read.

#include <QString>
#include <memory>
#include <optional>

namespace vemo::platform {

class Secrets {
  public:
    virtual ~Secrets() = default;
    // The text to store in place of secret; name tells apart the secrets of one program.
    // Nothing when no protection is available (the caller then decides what to store).
    virtual std::optional<QString> protect(const QString& name, const QString& secret) = 0;
    // The secret behind a stored text; nothing when the text is not one this layer made or it
    // cannot be opened any more.
    virtual std::optional<QString> unprotect(const QString& stored) = 0;
};

// "$XDG_CONFIG_HOME/vemoipclient/secret.key" (~/.config when the variable is unset).
QString defaultSecretKeyPath();

// Whether stored has the form of a value some layer here made, whether or not it still opens.
bool isProtectedValue(const QString& stored);

// The keyring first, its items kept apart per user and per hivePath (the hive file whose values
// refer to them); the key file at keyFilePath second. useKeyring false skips the keyring (tests,
// or a session without a bus).
std::unique_ptr<Secrets> makeSecrets(const QString& keyFilePath, const QString& hivePath,
                                     bool useKeyring);

}  // namespace vemo::platform

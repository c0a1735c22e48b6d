/*
 * Builds the store for secrets out of layers, the keyring before the key file, and knows where the
 * key file lives and what a protected value looks like. Each layer marks its values with its own
 * prefix, which lets reading find the right one without extra bookkeeping.
 */
#include <QDir>
#include <QStandardPaths>
#include <vector>

#include "platform/secrets/file_key_secrets.h"
#include "platform/secrets/keyring_secrets.h"

namespace vemo::platform {

namespace {

// Protects with the first layer that manages to; opens with whichever layer made the value.
class LayeredSecrets : public Secrets {
  public:
    explicit LayeredSecrets(std::vector<std::unique_ptr<Secrets>> layers)
        : layers_(std::move(layers)) {}

    // A keyring that refuses to store falls through to the key file, so values in one hive may
    // come from different layers.
    std::optional<QString> protect(const QString& name, const QString& secret) override {
        for (const auto& layer : layers_)
            if (auto stored = layer->protect(name, secret)) return stored;
        return std::nullopt;
    }

    // Trying the layers in turn works because each rejects text without its own prefix before
    // doing any work.
    std::optional<QString> unprotect(const QString& stored) override {
        for (const auto& layer : layers_)
            if (auto secret = layer->unprotect(stored)) return secret;
        return std::nullopt;
    }

  private:
    std::vector<std::unique_ptr<Secrets>> layers_;
};

}  // namespace

QString defaultSecretKeyPath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A variable that is set but empty counts as unset.
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/vemoipclient/secret.key");
}

// Looks at the prefix alone, so it needs no key, keyring or library.
bool isProtectedValue(const QString& stored) {
    return stored.startsWith(FileKeySecrets::prefix) || stored.startsWith(KeyringSecrets::prefix);
}

std::unique_ptr<Secrets> makeSecrets(const QString& keyFilePath, const QString& hivePath,
                                     bool useKeyring) {
    std::vector<std::unique_ptr<Secrets>> layers;
    // Without a session bus the keyring cannot answer; asking would only start a bus daemon.
    if (useKeyring && !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        layers.push_back(std::make_unique<KeyringSecrets>(hivePath));
    // Added last, so it is the fallback after the keyring and the sole layer without one. A value
    // the keyring made does not open in that case.
    layers.push_back(std::make_unique<FileKeySecrets>(keyFilePath));
    return std::make_unique<LayeredSecrets>(std::move(layers));
}

}  // namespace vemo::platform

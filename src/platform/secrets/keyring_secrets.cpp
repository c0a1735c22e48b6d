// GLib's headers name struct members "signals", which Qt defines as a macro: include first.
#include "platform/secrets/secret_library.h"

#include <unistd.h>

#include <QDir>
#include <QFileInfo>

#include "platform/secrets/keyring_secrets.h"

namespace vemo::platform {

namespace {

// Storing and looking up share this schema, so both must go through it with the same attribute
// names. The null entry ends the attribute list, and the static lifetime keeps the pointer valid
// for the whole run.
const SecretSchema* schema() {
    static const SecretSchema s = {"org.vemoipclient.Secret",
                                   SECRET_SCHEMA_NONE,
                                   {{"name", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {"hive", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                   0,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr};
    return &s;
}

}  // namespace

// The path is made absolute and cleaned so that different spellings of one hive find the same
// items: from /home/u, "a/../x.hive" becomes "/home/u/x.hive". Links are not resolved, and a hive
// that moves no longer finds its items.
KeyringSecrets::KeyringSecrets(const QString& hivePath)
    : user_(QByteArray::number(geteuid())),
      hive_(QDir::cleanPath(QFileInfo(hivePath).absoluteFilePath()).toUtf8()) {}

std::optional<QString> KeyringSecrets::protect(const QString& name, const QString& secret) {
    // The arrays are kept in locals because the library call takes bare pointers into them.
    const QByteArray label = "vemoipclient " + name.toUtf8();
    const QByteArray key = name.toUtf8();
    const QByteArray value = secret.toUtf8();
    const SecretLibrary* library = secretLibrary();
    if (!library) return std::nullopt;
    GError* error = nullptr;
    // The attributes are name and value pairs ended by a null pointer. An item with the same three
    // attributes is replaced, so protecting a name again updates its secret.
    const gboolean stored = library->storeSync(
        schema(), SECRET_COLLECTION_DEFAULT, label.constData(), value.constData(), nullptr, &error,
        "name", key.constData(), "user", user_.constData(), "hive", hive_.constData(), nullptr);
    if (error) library->freeError(error);
    if (!stored) return std::nullopt;
    // The secret itself is not in the returned text: "vemokeyring1:" plus the name is enough, as
    // user and hive come from this object when it is read.
    return prefix + name;
}

std::optional<QString> KeyringSecrets::unprotect(const QString& stored) {
    if (!stored.startsWith(prefix)) return std::nullopt;
    const QByteArray key = stored.mid(prefix.size()).toUtf8();
    const SecretLibrary* library = secretLibrary();
    if (!library) return std::nullopt;
    GError* error = nullptr;
    // All three attributes must match those given when storing.
    gchar* secret = library->lookupSync(schema(), nullptr, &error, "name", key.constData(), "user",
                                        user_.constData(), "hive", hive_.constData(), nullptr);
    if (error) library->freeError(error);
    // Null covers both an error and an item that is not there.
    if (!secret) return std::nullopt;
    const QString result = QString::fromUtf8(secret);
    // The text is copied into result first, because this call wipes and frees the buffer.
    library->freePassword(secret);
    return result;
}

}  // namespace vemo::platform

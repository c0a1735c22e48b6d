/*
 * Reads and writes the login values under the user key through a RegistryCursor that userKey
 * opens. The savepassword flag governs the rest: readSavedLogin looks at it before any other
 * value, and rememberLogin sets it only when the password could be protected. Registry errors end
 * inside these functions and reach the caller as no value, or not at all when writing.
 */
#include "cli/cli_saved_login.h"

#include "account/login_store.h"
#include "account/stored_names.h"
#include "core/registry_cursor.h"

namespace vemo::cli {

namespace {

// Readers pass create as false, so that looking for a login does not ask for the key to be made;
// only rememberLogin passes true.
RegistryCursor userKey(platform::Registry* registry, bool create) {
    RegistryCursor reg(registry);
    reg.setRoot(stored::userRoot);
    reg.openKey(stored::userKey, create);
    return reg;
}

}  // namespace

std::optional<SavedLogin> readSavedLogin(platform::Registry* registry, platform::Secrets* secrets) {
    try {
        RegistryCursor reg = userKey(registry, false);
        reg.setName(stored::savePassword);
        if (!reg.readBool()) return std::nullopt;
        SavedLogin login;
        reg.setName(stored::userName);
        login.user = reg.readString();
        if (login.user.isEmpty()) return std::nullopt;
        reg.setName(stored::password);
        login.password = unprotectPassword(secrets, reg.readString());
        return login;
    } catch (const platform::RegistryError&) {
        // A value of the wrong type is no remembered login, as for the dialog.
        return std::nullopt;
    }
}

bool rememberLogin(platform::Registry* registry, platform::Secrets* secrets, const QString& user,
                   const QString& password) {
    // Protected before the key is opened, since the outcome decides what the flag says. Without a
    // protected form only the flag is written, as false, and the password is never stored in
    // plain.
    const std::optional<QString> stored = protectPassword(secrets, password);
    try {
        RegistryCursor reg = userKey(registry, true);
        reg.setName(stored::savePassword);
        reg.writeBool(stored.has_value());
        if (stored) {
            reg.setName(stored::userName);
            reg.writeString(user);
            reg.setName(stored::password);
            reg.writeString(*stored);
        }
    } catch (const platform::RegistryError&) {
        // Remembering is a convenience: the login has succeeded either way.
    }
    return stored.has_value();
}

std::optional<Language> savedLanguage(platform::Registry* registry) {
    try {
        RegistryCursor reg = userKey(registry, false);
        reg.setName(stored::saveLanguage);
        bool isNumber = false;
        // The dialog's box lists the languages in the order of their numbers.
        const int index = reg.readString().toInt(&isNumber);
        // toInt gives 0 for text that is no number, which would pass as the first language without
        // isNumber. The stored index counts from 0 and the enumeration's choices from 1, so 0 to 2
        // become 1 to 3, and 3 gives none.
        if (!isNumber || index < 0 || index > 2) return std::nullopt;
        return static_cast<Language>(index + 1);
    } catch (const platform::RegistryError&) {
        return std::nullopt;
    }
}

}  // namespace vemo::cli

#pragma once
// The window's remembered login, read and written by the command line: savepassword, username
// and the protected password under the user key, exactly as the login dialog keeps them, and
// the language the dialog saved. Nothing else is kept between commands.

#include <QString>
#include <optional>

#include "core/localization.h"

namespace vemo::platform {
class Registry;
class Secrets;
}  // namespace vemo::platform

namespace vemo::cli {

struct SavedLogin {
    QString user;
    QString password;  // "" when the stored one no longer opens
};

// The remembered login; none when savepassword is off, no user is stored or a value has the
// wrong type.
std::optional<SavedLogin> readSavedLogin(platform::Registry* registry, platform::Secrets* secrets);

// Remembers user and password as the dialog does with its box ticked; false (and the login kept
// as not remembered) when nothing can protect the password.
bool rememberLogin(platform::Registry* registry, platform::Secrets* secrets, const QString& user,
                   const QString& password);

// The dialog's language choice (savelang); none when unset or unreadable.
std::optional<Language> savedLanguage(platform::Registry* registry);

}  // namespace vemo::cli

#pragma once
// The login choices remembered under HKEY_CURRENT_USER "Software\vemosoftclient": whether to
// remember, the user name and the password (protected), the hidden redial box and the language.

#include <QString>
#include <optional>

namespace vemo {

namespace platform {
class Secrets;
}

class LoginDialog;

// The dialog's creation: rememberPasswordCheck from savepassword and, when set, the stored user
// name and password. Raises platform::RegistryError on a value of the wrong type (the dialog then
// skips the rest of its restore).
void restoreRememberedLogin(LoginDialog& dialog);

// A successful login: savepassword, saveautodial and savelang always; username and password
// only while rememberPasswordCheck is checked. When the password cannot be protected the box is
// unticked, the user told why, and the login is saved as not remembered. Write failures are
// ignored.
void saveLogin(LoginDialog& dialog);

// The text kept for a password; nothing when no protection (secrets) is available.
std::optional<QString> protectPassword(platform::Secrets* secrets, const QString& password);
// The password behind a stored text: "" for a protected value that no longer opens; a text
// without the protected forms is a password stored in clear by an older version.
QString unprotectPassword(platform::Secrets* secrets, const QString& stored);

}  // namespace vemo

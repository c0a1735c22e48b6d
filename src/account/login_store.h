#pragma once
// The login choices remembered under HKEY_CURRENT_USER "Software\vemosoftclient": whether to
// remember, the user name and the password (protected), the hidden redial box and the language.

#include <QString>

namespace vemo {

class LoginDialog;

// The dialog's creation: rememberPasswordCheck from savepassword and, when set, the stored user
// name and password. Raises platform::RegistryError on a value of the wrong type (the dialog then
// skips the rest of its restore).
void restorestoredlogin(LoginDialog& dialog);

// A successful login: savepassword, saveautodial and savelang always; username and password
// only while rememberPasswordCheck is checked. Failures are ignored.
void savelogin(const LoginDialog& dialog);

// The text kept for a password: protected when the secret layer manages it, else as typed.
QString protectpassword(const QString& password);
// The password behind a stored text; a text that cannot be unprotected is a password stored in
// clear.
QString unprotectpassword(const QString& stored);

}  // namespace vemo

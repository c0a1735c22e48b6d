#include "account/login_store.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "account/login_dialog.h"
#include "core/client_state.h"
#include "core/registry_cursor.h"
#include "core/stored_names.h"
#include "platform/secrets/secrets.h"

namespace vemo {

namespace {

RegistryCursor userKey() {
    RegistryCursor reg;
    reg.setroot(stored::userRoot);
    reg.openkey(stored::userKey, true);
    return reg;
}

template <typename Write>
void ignoringFailure(Write write) {
    try {
        write();
    } catch (...) {
        // Remembering is a convenience: the login has succeeded either way.
    }
}

}  // namespace

QString protectpassword(const QString& password) {
    if (cs().env.secrets)
        if (auto stored = cs().env.secrets->protect(stored::password, password)) return *stored;
    return password;
}

QString unprotectpassword(const QString& stored) {
    if (cs().env.secrets)
        if (auto password = cs().env.secrets->unprotect(stored)) return *password;
    return stored;
}

void restorestoredlogin(LoginDialog& dialog) {
    RegistryCursor reg = userKey();
    reg.setname(stored::savePassword);
    const bool remembered = reg.readbool();
    dialog.rememberPasswordCheck->setChecked(remembered);
    if (!remembered) return;
    reg.setname(stored::userName);
    dialog.userEdit->setText(reg.readstring());
    reg.setname(stored::password);
    dialog.passwordEdit->setText(unprotectpassword(reg.readstring()));
}

void savelogin(const LoginDialog& dialog) {
    RegistryCursor reg = userKey();
    const bool remember = dialog.rememberPasswordCheck->isChecked();
    ignoringFailure([&] {
        reg.setname(stored::savePassword);
        reg.writebool(remember);
    });
    if (remember) {
        ignoringFailure([&] {
            reg.setname(stored::userName);
            reg.writestring(dialog.userEdit->text());
        });
        ignoringFailure([&] {
            reg.setname(stored::password);
            reg.writestring(protectpassword(dialog.passwordEdit->text()));
        });
    }
    ignoringFailure([&] {
        reg.setname(stored::saveAutoDial);
        reg.writebool(dialog.autoDialCheck->isChecked());
    });
    ignoringFailure([&] {
        reg.setname(stored::saveLanguage);
        reg.writestring(QString::number(dialog.languageCombo->currentIndex()));
    });
}

}  // namespace vemo

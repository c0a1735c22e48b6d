#include "account/login_store.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "account/login_dialog.h"
#include "core/client_state.h"
#include "core/registry_cursor.h"
#include "platform/secrets/secrets.h"

namespace vemo {

namespace {

constexpr quint32 kCurrentUser = 0x80000001u;
const QString kUserKey = QStringLiteral("Software\\vemosoftclient");
const QString kPasswordName = QStringLiteral("password");

RegistryCursor userKey() {
    RegistryCursor reg;
    reg.setroot(kCurrentUser);
    reg.openkey(kUserKey, true);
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
        if (auto stored = cs().env.secrets->protect(kPasswordName, password)) return *stored;
    return password;
}

QString unprotectpassword(const QString& stored) {
    if (cs().env.secrets)
        if (auto password = cs().env.secrets->unprotect(stored)) return *password;
    return stored;
}

void restorestoredlogin(LoginDialog& dialog) {
    RegistryCursor reg = userKey();
    reg.setname(QStringLiteral("savepassword"));
    const bool remembered = reg.readbool();
    dialog.rememberPasswordCheck->setChecked(remembered);
    if (!remembered) return;
    reg.setname(QStringLiteral("username"));
    dialog.userEdit->setText(reg.readstring());
    reg.setname(kPasswordName);
    dialog.passwordEdit->setText(unprotectpassword(reg.readstring()));
}

void savelogin(const LoginDialog& dialog) {
    RegistryCursor reg = userKey();
    const bool remember = dialog.rememberPasswordCheck->isChecked();
    ignoringFailure([&] {
        reg.setname(QStringLiteral("savepassword"));
        reg.writebool(remember);
    });
    if (remember) {
        ignoringFailure([&] {
            reg.setname(QStringLiteral("username"));
            reg.writestring(dialog.userEdit->text());
        });
        ignoringFailure([&] {
            reg.setname(kPasswordName);
            reg.writestring(protectpassword(dialog.passwordEdit->text()));
        });
    }
    ignoringFailure([&] {
        reg.setname(QStringLiteral("saveautodial"));
        reg.writebool(dialog.autoDialCheck->isChecked());
    });
    ignoringFailure([&] {
        reg.setname(QStringLiteral("savelang"));
        reg.writestring(QString::number(dialog.languageCombo->currentIndex()));
    });
}

}  // namespace vemo

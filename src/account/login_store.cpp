#include "account/login_store.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "account/login_dialog.h"
#include "core/client_state.h"
#include "core/strings.h"
#include "platform/secrets/secrets.h"

namespace vemo {

namespace {

constexpr quint32 kCurrentUser = 0x80000001u;
const QString kUserKey = QStringLiteral("Software\\vemosoftclient");
const QString kPasswordName = QStringLiteral("password");

strings4 userKey() {
    strings4 reg;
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

void restorestoredlogin(Tfrmlogin& dialog) {
    strings4 reg = userKey();
    reg.setname(QStringLiteral("savepassword"));
    const bool remembered = reg.readbool();
    dialog.chkpass->setChecked(remembered);
    if (!remembered) return;
    reg.setname(QStringLiteral("username"));
    dialog.edt_user->setText(reg.readstring());
    reg.setname(kPasswordName);
    dialog.edt_pass->setText(unprotectpassword(reg.readstring()));
}

void savelogin(const Tfrmlogin& dialog) {
    strings4 reg = userKey();
    const bool remember = dialog.chkpass->isChecked();
    ignoringFailure([&] {
        reg.setname(QStringLiteral("savepassword"));
        reg.writebool(remember);
    });
    if (remember) {
        ignoringFailure([&] {
            reg.setname(QStringLiteral("username"));
            reg.writestring(dialog.edt_user->text());
        });
        ignoringFailure([&] {
            reg.setname(kPasswordName);
            reg.writestring(protectpassword(dialog.edt_pass->text()));
        });
    }
    ignoringFailure([&] {
        reg.setname(QStringLiteral("saveautodial"));
        reg.writebool(dialog.chkstatus->isChecked());
    });
    ignoringFailure([&] {
        reg.setname(QStringLiteral("savelang"));
        reg.writestring(QString::number(dialog.lang->currentIndex()));
    });
}

}  // namespace vemo

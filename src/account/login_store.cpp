#include "account/login_store.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "account/login_dialog.h"
#include "account/stored_names.h"
#include "core/client_context.h"
#include "core/localization.h"
#include "core/registry_cursor.h"
#include "platform/prompts/prompts.h"
#include "platform/secrets/secrets.h"

namespace vemo {

namespace {

// Reading leaves a missing key missing: a first start then reads the defaults without writing
// the user's settings file before its first window is up.
RegistryCursor userKey(const LoginDialog& dialog, bool create) {
    RegistryCursor reg(dialog.context().env.registry);
    reg.setRoot(stored::userRoot);
    reg.openKey(stored::userKey, create);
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

// The password is never kept in clear, so without any protection it is not kept at all.
void warnPasswordNotRemembered(LoginDialog& dialog) {
    const ClientContext& context = dialog.context();
    if (!context.env.prompts) return;
    context.env.prompts->message(
        &dialog, platform::PromptIcon::Warning, context.ui.title,
        context.ui.text(
            QStringLiteral("The password was not remembered: this computer has no safe place to "
                           "keep it (no keyring, and the key file cannot be used)"),
            QStringLiteral(
                "未记住密码：本机没有可安全保存密码的地方（没有密钥环，密钥文件也无法使用）")));
}

// The text to store for the password while the box is ticked. When nothing can protect it the
// box is unticked and the user told, and the login is saved as not remembered.
std::optional<QString> passwordToRemember(LoginDialog& dialog) {
    if (!dialog.rememberPasswordCheck->isChecked()) return std::nullopt;
    std::optional<QString> stored =
        protectPassword(dialog.context().env.secrets, dialog.passwordEdit->text());
    if (!stored) {
        dialog.rememberPasswordCheck->setChecked(false);
        warnPasswordNotRemembered(dialog);
    }
    return stored;
}

}  // namespace

std::optional<QString> protectPassword(platform::Secrets* secrets, const QString& password) {
    if (!secrets) return std::nullopt;
    return secrets->protect(stored::password, password);
}

QString unprotectPassword(platform::Secrets* secrets, const QString& stored) {
    if (secrets)
        if (auto password = secrets->unprotect(stored)) return *password;
    // A value this client protected but cannot open any more (key lost, keyring item gone) is
    // not the password; sending it would only fail the login with a wrong password.
    if (platform::isProtectedValue(stored)) return QString();
    return stored;
}

void restoreRememberedLogin(LoginDialog& dialog) {
    RegistryCursor reg = userKey(dialog, false);
    reg.setName(stored::savePassword);
    const bool remembered = reg.readBool();
    dialog.rememberPasswordCheck->setChecked(remembered);
    if (!remembered) return;
    reg.setName(stored::userName);
    dialog.userEdit->setText(reg.readString());
    reg.setName(stored::password);
    dialog.passwordEdit->setText(unprotectPassword(dialog.context().env.secrets, reg.readString()));
}

void saveLogin(LoginDialog& dialog) {
    RegistryCursor reg = userKey(dialog, true);
    const std::optional<QString> storedPassword = passwordToRemember(dialog);
    const bool remember = storedPassword.has_value();
    ignoringFailure([&] {
        reg.setName(stored::savePassword);
        reg.writeBool(remember);
    });
    if (remember) {
        ignoringFailure([&] {
            reg.setName(stored::userName);
            reg.writeString(dialog.userEdit->text());
        });
        ignoringFailure([&] {
            reg.setName(stored::password);
            reg.writeString(*storedPassword);
        });
    }
    ignoringFailure([&] {
        reg.setName(stored::saveAutoDial);
        reg.writeBool(dialog.autoDialCheck->isChecked());
    });
    ignoringFailure([&] {
        reg.setName(stored::saveLanguage);
        reg.writeString(QString::number(dialog.languageCombo->currentIndex()));
    });
}

}  // namespace vemo

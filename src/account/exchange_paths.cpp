#include "account/account_service.h"
#include "account/exchanges.h"
#include "core/localization.h"
#include "core/service_settings.h"

namespace vemo {

namespace {

const QString kScriptFolder = QStringLiteral("/sysadmin/useradmin/");

QString dialogUrl(const QString& stored, const QString& base) {
    if (!stored.isEmpty()) return stored;
    return "http://" + currentServiceSettings().registration + scriptPath(base, false);
}

}  // namespace

QString scriptPath(const QString& base, bool localized) {
    return kScriptFolder + base + (localized ? langSuffix() : QString()) + ".php";
}

QString registrationUrl(const AccountSession& session) {
    return dialogUrl(session.registerUrl, "user_self_new_savevemoip81");
}

QString passwordChangeUrl(const AccountSession& session) {
    return dialogUrl(session.passwordUrl, "mypass_savevemoip81");
}

}  // namespace vemo

/*
 * Builds the addresses of the service's scripts: a script name gets the fixed folder in front and
 * ".php" behind, and the two account dialogs use the address held in the session before one built
 * on the registration server.
 */
#include "account/exchanges.h"
#include "core/localization.h"
#include "core/service_settings.h"

namespace vemo {

namespace {

const QString kScriptFolder = QStringLiteral("/sysadmin/useradmin/");

// The stored address is taken whole, host included; service and base matter only when it is empty.
QString dialogUrl(const QString& stored, const ServiceSettings& service, const QString& base) {
    if (!stored.isEmpty()) return stored;
    return "http://" + service.registration + scriptPath(base);
}

}  // namespace

QString scriptPath(const QString& base) {
    return kScriptFolder + base + ".php";
}

QString scriptPath(const QString& base, Language language) {
    return scriptPath(base + scriptSuffix(language));
}

QString registrationUrl(const AccountSession& session, const ServiceSettings& service) {
    return dialogUrl(session.registerUrl, service, "user_self_new_savevemoip81");
}

QString passwordChangeUrl(const AccountSession& session, const ServiceSettings& service) {
    return dialogUrl(session.passwordUrl, service, "mypass_savevemoip81");
}

}  // namespace vemo

#include "account/account_service.h"
#include "account/exchanges.h"
#include "core/localization.h"
#include "core/service_settings.h"

namespace vemo {

namespace {

const QString kScriptFolder = QStringLiteral("/sysadmin/useradmin/");

QString dialogurl(const QString& stored, const QString& base) {
    if (!stored.isEmpty()) return stored;
    return "http://" + servicesettings().registration + scriptpath(base, false);
}

}  // namespace

QString scriptpath(const QString& base, bool localized) {
    return kScriptFolder + base + (localized ? langsuffix() : QString()) + ".php";
}

QString registrationurl(const AccountSession& session) {
    return dialogurl(session.registerUrl, "user_self_new_savevemoip81");
}

QString passwordchangeurl(const AccountSession& session) {
    return dialogurl(session.passwordUrl, "mypass_savevemoip81");
}

}  // namespace vemo

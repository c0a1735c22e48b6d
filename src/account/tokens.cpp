#include "account/tokens.h"

#include "account/account_service.h"
#include "core/comm.h"
#include "core/service_settings.h"

namespace vemo {

QString usertokenof(const QString& user, const ServiceSettings& service) {
    return md5hex(md5hex(user) + service.userSalt);
}

QString passtokenof(const QString& pass, const ServiceSettings& service) {
    return md5hex(md5hex(pass) + service.passwordSalt);
}

QString viewstrof(const QString& user, const QString& pass) {
    const QString k = md5hex(md5hex(user + pass)).mid(10, 22);
    return md5hex(k).left(8);
}

QString sessiontokenof(const QString& usertoken, const QString& passtoken,
                       const ServiceSettings& service) {
    return md5hex(usertoken + passtoken + service.sessionSalt1);
}

QString sessiontoken2of(const QString& sessiontoken, const ServiceSettings& service) {
    return md5hex(sessiontoken + service.sessionSalt2);
}

QString checkcodeof(const QString& sessiontoken, const QString& sessiontoken2,
                    const ServiceSettings& service) {
    return md5hex(sessiontoken + service.checkSalt + sessiontoken2);
}

void maketokens(SessionTokens& tokens, const QString& user, const QString& pass) {
    const ServiceSettings& service = servicesettings();
    tokens.user = usertokenof(user, service);
    tokens.password = passtokenof(pass, service);
    tokens.view = viewstrof(user, pass);
}

void makesessiontokens(SessionTokens& tokens) {
    const ServiceSettings& service = servicesettings();
    tokens.session = sessiontokenof(tokens.user, tokens.password, service);
    tokens.session2 = sessiontoken2of(tokens.session, service);
}

QString makecheckcode(const SessionTokens& tokens) {
    return checkcodeof(tokens.session, tokens.session2, servicesettings());
}

QString makesecstr(const QString& username) {
    return md5hex(md5hex(username).mid(6, 6)).mid(8, 6);
}

}  // namespace vemo

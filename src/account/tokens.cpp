#include "account/tokens.h"

#include "account/account_service.h"
#include "core/client_state.h"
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

void maketokens(const QString& user, const QString& pass) {
    const ServiceSettings& service = servicesettings();
    cs().usertoken = usertokenof(user, service);
    cs().passtoken = passtokenof(pass, service);
    cs().viewstr = viewstrof(user, pass);
}

void makesessiontokens() {
    const ServiceSettings& service = servicesettings();
    cs().sessiontoken = sessiontokenof(cs().usertoken, cs().passtoken, service);
    cs().sessiontoken2 = sessiontoken2of(cs().sessiontoken, service);
}

QString makecheckcode() {
    return checkcodeof(cs().sessiontoken, cs().sessiontoken2, servicesettings());
}

QString makesecstr(const QString& username) {
    return md5hex(md5hex(username).mid(6, 6)).mid(8, 6);
}

}  // namespace vemo

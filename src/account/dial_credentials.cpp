#include "account/dial_credentials.h"

#include "core/comm.h"
#include "core/held_text.h"
#include "core/service_settings.h"

namespace vemo {

DialCredentials parsedialcredentials(const QString& reply, const QString& username,
                                     const QString& userpass, const ServiceSettings& service) {
    DialCredentials result;
    if (reply.isEmpty()) return result;
    if (reply == service.ownCredentials) {
        result = {DialOutcome::OwnCredentials, username, userpass, true};
        return result;
    }
    const auto bys1 = split5(reply, service.separator1);
    if (!bys1[1].isEmpty()) {
        result = {DialOutcome::IssuedBoth, decodebase64(decodebase64(bys1[0])),
                  decodepass(bys1[1], service.passwordSchedule, service.passwordDrop), false};
    } else {
        const auto bys2 = split5(reply, service.separator2);
        result = {DialOutcome::IssuedUser, decodebase64(decodebase64(bys2[1])), userpass, true};
    }
    if (result.user.isEmpty()) result.outcome = DialOutcome::NoUser;
    return result;
}

}  // namespace vemo

/*
 * Works out the name and password to dial with by trying the reply's forms in a fixed order:
 * empty, the own-credentials text, the first separator, then the second.
 */
#include "account/dial_credentials.h"

#include "core/comm.h"
#include "core/held_text.h"
#include "core/service_settings.h"

namespace vemo {

DialCredentials parseDialCredentials(const QString& reply, const QString& username,
                                     const QString& userPassword, const ServiceSettings& service) {
    DialCredentials result;
    // Has to come first: were ownCredentials empty as well, an empty reply would match it below.
    if (reply.isEmpty()) return result;
    if (reply == service.ownCredentials) {
        result = {DialOutcome::OwnCredentials, username, userPassword, true};
        return result;
    }
    const auto bys1 = splitFive(reply, service.separator1);
    if (!bys1[1].isEmpty()) {
        result = {DialOutcome::IssuedBoth, decodeBase64(decodeBase64(bys1[0])),
                  decodePassword(bys1[1], service.passwordSchedule, service.passwordDrop), false};
    } else {
        const auto bys2 = splitFive(reply, service.separator2);
        result = {DialOutcome::IssuedUser, decodeBase64(decodeBase64(bys2[1])), userPassword, true};
    }
    // Overrides either issued outcome when no name came out; the own-credentials branch has
    // already returned and is not checked.
    if (result.user.isEmpty()) result.outcome = DialOutcome::NoUser;
    return result;
}

}  // namespace vemo

/*
 * Derives the account tokens as chained md5Hex digests. On one SessionTokens, makeTokens() has to
 * run before makeSessionTokens(), and that before makeCheckCode(), as each step hashes the results
 * of the one before. The order of the joined parts is fixed too: swapping text and salt gives a
 * different token.
 */
#include "account/tokens.h"

#include "core/comm.h"
#include "core/service_settings.h"

namespace vemo {

QString userTokenOf(const QString& user, const ServiceSettings& service) {
    return md5Hex(md5Hex(user) + service.userSalt);
}

QString passwordTokenOf(const QString& pass, const ServiceSettings& service) {
    return md5Hex(md5Hex(pass) + service.passwordSalt);
}

QString viewTokenOf(const QString& user, const QString& pass) {
    // An MD5 digest has 32 hex digits, so this drops the first 10 and keeps the remaining 22 as
    // input for the last hash.
    const QString k = md5Hex(md5Hex(user + pass)).mid(10, 22);
    return md5Hex(k).left(8);
}

QString sessionTokenOf(const QString& userToken, const QString& passwordToken,
                       const ServiceSettings& service) {
    return md5Hex(userToken + passwordToken + service.sessionSalt1);
}

QString sessionToken2Of(const QString& sessionToken, const ServiceSettings& service) {
    return md5Hex(sessionToken + service.sessionSalt2);
}

QString checkCodeOf(const QString& sessionToken, const QString& sessionToken2,
                    const ServiceSettings& service) {
    return md5Hex(sessionToken + service.checkSalt + sessionToken2);
}

void makeTokens(SessionTokens& tokens, const QString& user, const QString& pass,
                const ServiceSettings& service) {
    tokens.user = userTokenOf(user, service);
    tokens.password = passwordTokenOf(pass, service);
    tokens.view = viewTokenOf(user, pass);
}

// Must be repeated after each makeTokens(), which leaves the earlier session pair in place.
void makeSessionTokens(SessionTokens& tokens, const ServiceSettings& service) {
    tokens.session = sessionTokenOf(tokens.user, tokens.password, service);
    tokens.session2 = sessionToken2Of(tokens.session, service);
}

QString makeCheckCode(const SessionTokens& tokens, const ServiceSettings& service) {
    return checkCodeOf(tokens.session, tokens.session2, service);
}

QString makeSecStr(const QString& username) {
    // Digits 6 to 11 of the first digest, counted from 0, are hashed again; digits 8 to 13 of that
    // result are returned.
    return md5Hex(md5Hex(username).mid(6, 6)).mid(8, 6);
}

}  // namespace vemo

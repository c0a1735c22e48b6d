#pragma once
// Request tokens of the account service. The pure functions take their salts explicitly so the
// demo service can check what a client sent; the make* functions work on a session's tokens.

#include <QString>

#include "account/account_session.h"

namespace vemo {

struct ServiceSettings;

QString userTokenOf(const QString& user, const ServiceSettings& service);
QString passwordTokenOf(const QString& pass, const ServiceSettings& service);
QString viewTokenOf(const QString& user, const QString& pass);
QString sessionTokenOf(const QString& userToken, const QString& passwordToken,
                       const ServiceSettings& service);
QString sessionToken2Of(const QString& sessionToken, const ServiceSettings& service);
QString checkCodeOf(const QString& sessionToken, const QString& sessionToken2,
                    const ServiceSettings& service);

// The user, password and view tokens from the user name and password, both already trimmed by
// the caller.
void makeTokens(SessionTokens& tokens, const QString& user, const QString& pass,
                const ServiceSettings& service);
// The two session tokens from the user and password tokens.
void makeSessionTokens(SessionTokens& tokens, const ServiceSettings& service);
// The check code of the next ipcheck, from the two session tokens; the caller keeps it with the
// connection it is made for.
QString makeCheckCode(const SessionTokens& tokens, const ServiceSettings& service);
// The 6-character secstr of ipshow; pure, safe on any thread.
QString makeSecStr(const QString& username);

}  // namespace vemo

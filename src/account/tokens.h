#pragma once
// Request tokens of the account service. The pure functions take their salts explicitly so the
// demo service can check what a client sent; the make* functions work on a session's tokens.

#include <QString>

#include "account/account_session.h"

namespace vemo {

struct ServiceSettings;

QString usertokenof(const QString& user, const ServiceSettings& service);
QString passtokenof(const QString& pass, const ServiceSettings& service);
QString viewstrof(const QString& user, const QString& pass);
QString sessiontokenof(const QString& usertoken, const QString& passtoken,
                       const ServiceSettings& service);
QString sessiontoken2of(const QString& sessiontoken, const ServiceSettings& service);
QString checkcodeof(const QString& sessiontoken, const QString& sessiontoken2,
                    const ServiceSettings& service);

// The user, password and view tokens from the user name and password, both already trimmed by
// the caller.
void maketokens(SessionTokens& tokens, const QString& user, const QString& pass);
// The two session tokens from the user and password tokens.
void makesessiontokens(SessionTokens& tokens);
// The check code of the next ipcheck, from the two session tokens; the caller keeps it with the
// connection it is made for.
QString makecheckcode(const SessionTokens& tokens);
// The 6-character secstr of ipshow; pure, safe on any thread.
QString makesecstr(const QString& username);

}  // namespace vemo

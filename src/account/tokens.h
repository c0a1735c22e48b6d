#pragma once
// Request tokens of the account service. The pure functions take their salts explicitly so the
// demo service can check what a client sent; the make* functions work on cs().

#include <QString>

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

// cs().usertoken, passtoken and viewstr from the user name and password, both already trimmed
// by the caller.
void maketokens(const QString& user, const QString& pass);
// cs().sessiontoken and sessiontoken2 from cs().usertoken and passtoken.
void makesessiontokens();
// The check code of the next ipcheck, from cs().sessiontoken and sessiontoken2; the caller
// stores it in cs().checkcode.
QString makecheckcode();
// The 6-character secstr of ipshow; pure, safe on any thread.
QString makesecstr(const QString& username);

}  // namespace vemo

/*
 * Sends the registration and password-change forms and turns the short reply codes into enum
 * values. Both posting functions take the complete script address from the caller, where the
 * connection exchanges build theirs from a host. They post the fields exactly as given: blanks,
 * lengths and the equality of the two passwords have to be checked beforehand.
 */
#include "account/exchanges.h"
#include "account/postform.h"

namespace vemo {

// Codes are matched as whole texts, so "ok" is Registered while "ok " or an error page is Other.
RegistrationReply classifyRegistration(const QString& reply) {
    if (reply == QLatin1String("1")) return RegistrationReply::Closed;
    if (reply == QLatin1String("2")) return RegistrationReply::NameTaken;
    if (reply == QLatin1String("ok")) return RegistrationReply::Registered;
    return RegistrationReply::Other;
}

RegistrationReply user_self_new_save(const QString& url, const Registration& r) {
    const PostReply reply = postForm(url,
                                     {{"UserID", r.UserID},
                                      {"Upassword", r.Upassword},
                                      {"Upassword2", r.Upassword2},
                                      {"User_True", r.User_True},
                                      {"User_Mobile", r.User_Mobile},
                                      {"Email_Address", r.Email_Address},
                                      {"User_QQ", r.User_QQ},
                                      {"User_Address", r.User_Address},
                                      {"usersid", r.usersid},
                                      {"usermac", r.usermac},
                                      {"userpcname", r.userpcname},
                                      {"userosname", r.userosname}},
                                     kAccountDialogTimeoutMs);
    // NoAnswer means the exchange itself failed, which does not prove that no account was made:
    // the reply may have been lost after the server had acted.
    if (!reply.ok) return RegistrationReply::NoAnswer;
    return classifyRegistration(reply.text);
}

// The codes have their own meaning here: "1" is WrongCredentials, not Closed as for a
// registration, and "2" has no case and becomes Other.
PasswordChangeReply classifyPasswordChange(const QString& reply) {
    if (reply == QLatin1String("1")) return PasswordChangeReply::WrongCredentials;
    if (reply == QLatin1String("ok")) return PasswordChangeReply::Changed;
    return PasswordChangeReply::Other;
}

PasswordChangeReply mypass_save(const QString& url, const PasswordChange& c) {
    const PostReply reply = postForm(url,
                                     {{"UserID", c.UserID},
                                      {"Upassword", c.Upassword},
                                      {"Upassword1", c.Upassword1},
                                      {"Upassword2", c.Upassword2}},
                                     kAccountDialogTimeoutMs);
    // As with the registration, a lost reply leaves open whether the password was changed.
    if (!reply.ok) return PasswordChangeReply::NoAnswer;
    return classifyPasswordChange(reply.text);
}

}  // namespace vemo

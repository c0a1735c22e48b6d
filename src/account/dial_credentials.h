#pragma once
// Dial credentials from the reply of ipcheck.

#include <QString>

namespace vemo {

struct ServiceSettings;

enum class DialOutcome {
    NoAnswer,        // "" (or a failed request): network quality message
    OwnCredentials,  // the own-credentials answer: account user name and password
    IssuedBoth,      // S1 form: server-issued user name and password, accountauth false
    IssuedUser,      // S2 form: server-issued user name, account password, accountauth true
    NoUser,          // a reply that yields an empty user name: the server could not tell
};

struct DialCredentials {
    DialOutcome outcome = DialOutcome::NoAnswer;
    QString user;
    QString password;
    bool ownCredentials = true;
};

// username/userpass are the account's own (the session's user name and password).
DialCredentials parseDialCredentials(const QString& reply, const QString& username,
                                     const QString& userPassword, const ServiceSettings& service);

}  // namespace vemo

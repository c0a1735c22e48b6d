#pragma once
// The signed-in session with the account service: who is signed in, which account servers
// answer, what the discovery answer offered, and the request tokens of the session. The
// composition root owns the one session of a run; the UI thread alone reads and writes it, and
// a worker gets a copy of what it uses.

#include <QString>

#include "account/postform.h"

namespace vemo {

// The request tokens, made from the user name and password at sign-in.
struct SessionTokens {
    QString user;      // usertoken
    QString password;  // passtoken
    QString view;      // viewstr: the line-list request's token
    QString session;   // sessiontoken
    QString session2;  // sessiontoken2
};

struct AccountSession {
    bool loginOk = false;
    QString userName;
    QString password;
    QString accountInfo;          // the accepted sign-in reply: the account's kind
    bool accountExpired = false;  // the sign-in was answered "expire"
    AccountHosts hosts;           // the account servers; a backup that answered becomes main

    // From the discovery answer.
    QString peerAddress;             // the public address the discovery server saw
    QString relayAddress;            // the relay server's address, routed outside the tunnel
    QString newVersion;              // "8.2" when an update is offered
    bool updateRequired = false;     // no sign-in before the update is installed
    QString addressQueryHost;        // host:port of the current-address service
    QString downloadUrl;             // the update's download page
    bool lineChangeOffered = false;  // the service lets the client change lines by itself

    bool downloadChosen = false;  // the update prompt was answered with the download
    int updateReminders = 0;      // update balloons shown this run
    int expiryReminders = 0;      // expiry balloons shown this connection

    SessionTokens tokens;
    QString registerUrl;  // the account server's registration script, set at sign-in
    QString passwordUrl;  // the account server's password-change script, set at sign-in
};

// An accepted sign-in: who is signed in, the account kind the reply named, and the account
// server's registration and password-change scripts, whichever program signed in.
inline void markSignedIn(AccountSession& session, const QString& user, const QString& pass,
                         const QString& reply) {
    session.loginOk = true;
    session.passwordUrl = QStringLiteral("http://") + session.hosts.main +
                          QStringLiteral("/sysadmin/useradmin/mypass_savevemoip81.php");
    session.registerUrl = QStringLiteral("http://") + session.hosts.main +
                          QStringLiteral("/sysadmin/useradmin/user_self_new_savevemoip81.php");
    session.userName = user;
    session.password = pass;
    session.accountInfo = reply;
}

}  // namespace vemo

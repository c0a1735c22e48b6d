#pragma once
// The window's login procedure without its dialog: discovery with its fallback, the update
// offer, the credential check and its replies, and on success the session as the window fills
// it. The exchanges are the window's own (account/exchanges.h); only the dialog's part (boxes,
// labels, focus) is left out, and what it would show comes back as a text.

#include <QString>

#include "account/account_session.h"
#include "core/localization.h"

namespace vemo {
struct ServiceSettings;
}

namespace vemo::cli {

enum class SignInOutcome {
    Accepted,  // the session is signed in (an expired account too, as in the window)
    Refused,   // wrong credentials, a used-up trial, or an update the service requires
    NoAnswer,  // neither discovery server nor account server answered
};

struct SignIn {
    SignInOutcome outcome = SignInOutcome::NoAnswer;
    AccountSession session;  // filled on Accepted
    QString message;         // why it was refused or not answered
    QString notice;          // said beside a success: an expired account, an update offered
};

// user and pass as typed; both are trimmed as the window trims them.
SignIn signIn(const ServiceSettings& service, const QString& user, const QString& pass,
              Language language);

}  // namespace vemo::cli

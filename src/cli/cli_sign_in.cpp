#include "cli/cli_sign_in.h"

#include "account/account_check_texts.h"
#include "account/discovery_answer.h"
#include "account/exchanges.h"
#include "account/tokens.h"
#include "cli/cli_texts.h"
#include "core/comm.h"
#include "core/service_settings.h"

namespace vemo::cli {

namespace {

// The version the service announces when this one is outdated.
const QString kNewerVersion = QStringLiteral("8.2");

SignIn refused(SignInOutcome outcome, const QString& message) {
    SignIn result;
    result.outcome = outcome;
    result.message = message;
    return result;
}

void addNotice(SignIn& result, const QString& text) {
    if (!result.notice.isEmpty()) result.notice += QLatin1Char('\n');
    result.notice += text;
}

}  // namespace

SignIn signIn(const ServiceSettings& service, const QString& typedUser, const QString& typedPass,
              Language language) {
    const QString user = trimBlanks(typedUser);
    const QString pass = trimBlanks(typedPass);
    SignIn result;
    AccountSession& session = result.session;
    makeTokens(session.tokens, user, pass, service);

    const Discovery found = discover(service);
    if (found.answer.isEmpty()) return refused(SignInOutcome::NoAnswer, poorNetworkText(language));
    applyDiscoveryAnswer(session, parseDiscoveryAnswer(found.answer), found.source,
                         service.fallback);
    if (session.newVersion == kNewerVersion) {
        // A terminal cannot take the window's download choice: a required update ends the
        // login, an offered one is said and the login goes on as after "later".
        if (session.updateRequired)
            return refused(SignInOutcome::Refused,
                           updateRequiredText(language, session.downloadUrl));
        addNotice(result, updateOfferedText(language, session.downloadUrl));
    }

    const UsercheckResult checked = userCheck(session.hosts, user, pass, language);
    keepAnsweringHost(session.hosts, checked.switchedHost);
    switch (checked.reply) {
        case UsercheckReply::NoAnswer:
            return refused(SignInOutcome::NoAnswer, poorNetworkText(language));
        case UsercheckReply::WrongCredentials:
            return refused(SignInOutcome::Refused, wrongCredentialsText(language));
        case UsercheckReply::UsedUp:
            return refused(SignInOutcome::Refused, trialUsedUpMessage(language));
        case UsercheckReply::Expired:
            // The window signs an expired account in and says so.
            session.accountExpired = true;
            addNotice(result, accountExpiredMessage(language));
            break;
        case UsercheckReply::Accepted:
            break;
    }
    markSignedIn(session, user, pass, checked.text);
    result.outcome = SignInOutcome::Accepted;
    return result;
}

}  // namespace vemo::cli

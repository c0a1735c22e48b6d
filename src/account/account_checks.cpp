/*
 * Runs the account checks against the live connection and acts on what the service answers. The
 * status report and the validity check copy their inputs, make a blocking exchange under a busy
 * flag, then either end the connection with a message or, for validity, go on to a possible expiry
 * balloon. Timers keep running during an exchange, so the session and connection can change before
 * the reply is handled. The reminder counters live in the shared session, not here.
 */
#include "account/account_checks.h"

#include <QLabel>
#include <optional>

#include "account/account_check_texts.h"
#include "account/account_replies.h"
#include "account/account_session.h"
#include "account/exchanges.h"
#include "core/blocking_call.h"
#include "core/client_context.h"
#include "core/connection_state.h"
#include "core/localization.h"
#include "core/service_settings.h"
#include "platform/clock/clock.h"
#include "platform/dialer/dialer.h"
#include "platform/prompts/prompts.h"

namespace vemo {

namespace {

constexpr int kBalloonMs = 10000;
constexpr int kRemindersPerConnection = 2;
// Inclusive limit: a count of "3" is due and "4" is not. There is no lower limit, so zero passes
// too.
constexpr int kReminderDays = 3;
// Counts ticks of remindUpdate, including those that show no balloon.
constexpr int kUpdateReminders = 2;

// Set while a check's exchange runs, so that a tick arriving meanwhile (the window serves timers
// during the exchange) does not start a second one.
class Busy {
  public:
    // Clearing the flag in the destructor covers an exception as well as a normal exit; otherwise
    // one failed exchange would block that check for good.
    explicit Busy(bool& flag) : flag_(flag) { flag_ = true; }
    ~Busy() { flag_ = false; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

  private:
    // Refers to a member of AccountChecks, so that object must outlive the exchange.
    bool& flag_;
};

// The reminder's day count when the reply is a "label:days" text whose label names the days left
// in the window's language and whose count is a whole number no greater than three.
std::optional<QString> dueReminderDays(const QString& reply, Language language) {
    const ValidityReply parsed = parseValidityReply(reply);
    // A substring match, so the label may carry other text around the keyword.
    if (!parsed.label.contains(daysLeftKeyword(language), Qt::CaseInsensitive)) return std::nullopt;
    bool whole = false;
    const int days = parsed.days.toInt(&whole, 10);
    // toInt leaves whole false for empty, fractional or overflowing text, so "3.5" gives no
    // reminder rather than a rounded count.
    if (!whole || days > kReminderDays) return std::nullopt;
    return parsed.days;
}

}  // namespace

// Context, session, connection and dialer are kept as references and must outlive this object;
// later changes to them are seen by the next check.
AccountChecks::AccountChecks(const ClientContext& context, AccountSession& session,
                             const ConnectionState& connection, platform::Dialer& dialer,
                             std::function<void()> disconnect, AccountCheckControls controls,
                             QObject* parent)
    : QObject(parent),
      context_(context),
      session_(session),
      connection_(connection),
      dialer_(dialer),
      disconnect_(std::move(disconnect)),
      controls_(controls) {}

AccountChecks::ConnectionMark AccountChecks::currentConnection() const {
    return {connection_.handle, connection_.id};
}

// The mark holds just the handle and id, so the connected flag is tested separately: a connection
// that has dropped is not current even if both still match.
bool AccountChecks::stillCurrent(const ConnectionMark& mark) const {
    return connection_.connected && currentConnection() == mark;
}

void AccountChecks::reportStatus() {
    if (reporting_) return;
    const auto handle = static_cast<quint32>(connection_.handle);
    // The dialer's own state decides here, so nothing is reported for a link it no longer sees as
    // connected.
    if (dialer_.currentStatus(handle).state != platform::RasCode::kConnected) return;
    const platform::ByteCounts counts = dialer_.byteCounts(handle);
    StatusReport report;
    report.serverAddress = connection_.server;
    report.peerAddress = session_.peerAddress;
    report.clientAddress = dialer_.clientAddress(handle);
    report.uniqueId = connection_.id;
    report.username = session_.userName;
    report.xmitData = counts.sent;
    report.recvData = counts.received;
    report.onlineTime = connection_.since.msecsTo(context_.env.clock->now());
    // Taken before the exchange, because connection_ is a live reference and may describe another
    // connection by the time the reply arrives.
    const ConnectionMark mark = currentConnection();
    const QString host = session_.hosts.main;
    const QString limitAnswer = serviceOf(context_.env).limitAnswer;
    StatuscheckReply reply = StatuscheckReply::NoAnswer;
    {
        // The inner scope clears the flag before endConnection runs, so the disconnect and message
        // box are not covered by it.
        Busy busy(reporting_);
        reply = blockingCall<StatuscheckReply>(
            [host, report, limitAnswer] { return statusCheck(host, report, limitAnswer); });
    }
    // Other replies, NoAnswer included, leave the connection alone.
    if (reply == StatuscheckReply::LimitReached && stillCurrent(mark))
        endConnection(onlineLimitMessage(context_.ui.language));
}

void AccountChecks::checkValidity() {
    if (checking_) return;
    // Copies, so that the exchange works on one consistent set of values even if the session
    // changes while timers are served.
    const AccountHosts hosts = session_.hosts;
    const QString user = session_.userName;
    const QString pass = session_.password;
    const Language language = context_.ui.language;
    DatecheckResult result;
    {
        Busy busy(checking_);
        result = blockingCall<DatecheckResult>(
            [hosts, user, pass, language] { return dateCheck(hosts, user, pass, language); });
    }
    // Done before the early return below, so the host result reaches the session even when the
    // connection has gone meanwhile.
    keepAnsweringHost(session_.hosts, result.switchedHost);
    // The answer is about the account: it holds for whichever connection is up now (the
    // automatic line change or the hotkey may have changed the line meanwhile).
    if (result.reply == DatecheckReply::NoAnswer || !connection_.connected) return;
    switch (result.reply) {
        case DatecheckReply::Expired:
            endConnection(accountExpiredMessage(context_.ui.language));
            break;
        case DatecheckReply::UsedUp:
            endConnection(trialUsedUpMessage(context_.ui.language));
            break;
        case DatecheckReply::Error:
            endConnection(accountFaultMessage(context_.ui.language));
            break;
        default:
            break;
    }
    // Reached after the three ending cases too; the reply text alone decides whether a balloon
    // follows.
    remindExpiry(result.text);
}

void AccountChecks::remindExpiry(const QString& reply) {
    if (session_.expiryReminders >= kRemindersPerConnection) return;
    const std::optional<QString> days = dueReminderDays(reply, context_.ui.language);
    if (!days) return;
    balloon(expiryReminderTitle(context_.ui.language),
            expiryReminderText(context_.ui.language, *days));
    // Counted only once a balloon was requested, so replies with no due day count do not use up
    // the allowance.
    ++session_.expiryReminders;
}

void AccountChecks::balloon(const QString& title, const QString& text) {
    context_.env.prompts->balloon(title, text, platform::PromptIcon::Information, kBalloonMs);
}

void AccountChecks::endConnection(const QString& message) {
    // An empty std::function would throw when called, hence the test. The disconnect comes before
    // the label and the message, so both report something already requested.
    if (disconnect_) disconnect_();
    if (controls_.statusLabel)
        controls_.statusLabel->setText(checkDisconnectedText(context_.ui.language));
    context_.env.prompts->message(controls_.window, platform::PromptIcon::Warning,
                                  context_.ui.title, message);
}

void AccountChecks::remindUpdate() {
    // With a limit of two, the first two ticks are counted and the third switches the timer off
    // instead of reminding.
    if (session_.updateReminders >= kUpdateReminders) {
        if (controls_.versionCheckTimer) controls_.versionCheckTimer->setEnabled(false);
        return;
    }
    // An exact text comparison: any other version string shows no balloon, yet the tick still
    // counts towards the limit.
    if (session_.newVersion == QLatin1String("8.2"))
        balloon(updateReminderTitle(context_.ui.language),
                updateReminderText(context_.ui.language));
    ++session_.updateReminders;
}

}  // namespace vemo

#pragma once
// Every exchange with the account service: request form, endpoint, read timeout, and the reply
// sorted into its forms. Replies are compared whole, exactly, case-sensitively, untrimmed; a
// reply that fits no listed form is the "any other text" form of its exchange.
//
// All but ipshow block the calling (UI) thread up to their read timeout; ipshow takes everything
// it needs as arguments and is safe on a worker thread.

#include <QString>
#include <cstdint>

#include "account/discovery_answer.h"
#include "account/postform.h"
#include "core/localization.h"

namespace vemo {

struct ServiceSettings;

// Read timeouts, milliseconds.
inline constexpr int kNetcheckTimeoutMs = 30000;
inline constexpr int kUsercheckTimeoutMs = 2000;
inline constexpr int kIpcheckTimeoutMs = 4000;
inline constexpr int kStatuscheckTimeoutMs = 2000;
inline constexpr int kDatecheckTimeoutMs = 2000;
inline constexpr int kIpshowTimeoutMs = 2000;
inline constexpr int kAccountDialogTimeoutMs = 2000;

// "/sysadmin/useradmin/" + base + ".php"; base is e.g. "ipcheckvemoip81".
QString scriptPath(const QString& base);
// The script's variant in language: base + scriptSuffix(language), e.g. "usercheckvemoip81_en".
QString scriptPath(const QString& base, Language language);

// ---- discovery ----
// GET http://server/sysadmin/useradmin/netcheckvemoip81.php; "" when there is no answer.
QString netCheck(const QString& server);
struct Discovery {
    DiscoverySource source = DiscoverySource::None;
    QString answer;  // "" when neither server answered
};
// netcheck on the discovery server, then on the fallback account server when it gave "".
Discovery discover(const ServiceSettings& service);

// ---- login ----
enum class UsercheckReply { NoAnswer, WrongCredentials, UsedUp, Expired, Accepted };
struct UsercheckResult {
    UsercheckReply reply = UsercheckReply::NoAnswer;
    QString text;          // the whole reply; for Accepted the account information
    QString switchedHost;  // the backup host when it answered for the main host, else ""
};
UsercheckReply classifyUserCheck(const QString& reply);
// UserID = user, Upassword = pass through postFormFallback on hosts; takes everything it needs,
// so a worker may run it. The caller keeps switchedhost (keepAnsweringHost) on the UI thread.
UsercheckResult userCheck(const AccountHosts& hosts, const QString& user, const QString& pass,
                          Language language);

// ---- line lists (GET on the main host; "" means the download failed) ----
// The largest reply of all: room for LineStore::maxitems areas and lines of a few hundred bytes
// each, so a list too long to show still arrives and is refused as such.
inline constexpr qsizetype kLineListMaxBodyBytes = 32 * 1024 * 1024;

// On host (the main account server); safe on any thread.
QString vpnList(const QString& host, const QString& viewToken, const QString& user,
                Language language);
QString flushVpnList(const QString& host, const QString& viewToken, const QString& user,
                     Language language);

// ---- dial credentials ----
// serverip, username, Upassword, checkcode to host (the main account server); "" on a failed
// request. Parse the reply with parseDialCredentials (dial_credentials.h).
QString ipCheck(const QString& host, const QString& serverAddress, const QString& username,
                const QString& userPassword, const QString& checkCode);

// ---- periodic checks ----
struct StatusReport {
    QString serverAddress;
    QString peerAddress;
    QString clientAddress;
    QString uniqueId;
    QString username;
    std::uint64_t xmitData = 0;
    std::uint64_t recvData = 0;
    std::int64_t onlineTime = 0;  // milliseconds
};
enum class StatuscheckReply { NoAnswer, LimitReached, Other };
// limitAnswer: the service's answer for a used-up limit ("" never matches).
StatuscheckReply classifyStatusCheck(const QString& reply, const QString& limitAnswer);
// To http://host/...; takes everything it needs, so a worker may run it.
StatuscheckReply statusCheck(const QString& host, const StatusReport& report,
                             const QString& limitAnswer);

enum class DatecheckReply { NoAnswer, Expired, UsedUp, Error, Other };
struct DatecheckResult {
    DatecheckReply reply = DatecheckReply::NoAnswer;
    QString text;  // the whole reply; for Other parse with parsevalidityreply (account_replies.h)
    QString switchedHost;  // the backup host when it answered for the main host, else ""
};
DatecheckReply classifyDateCheck(const QString& reply);
// UserID = username, Upassword = userpass through postFormFallback on hosts; takes everything it
// needs, so a worker may run it. The caller keeps switchedhost (keepAnsweringHost) on the UI
// thread.
DatecheckResult dateCheck(const AccountHosts& hosts, const QString& username,
                          const QString& userPassword, Language language);

enum class IpshowReply {
    Failed,   // the request failed: leave the address label as it is
    Unknown,  // "" or "error": the address is unknown, clear the label
    Address,  // address holds piece 2 of the reply
};
struct IpshowResult {
    IpshowReply reply = IpshowReply::Failed;
    QString address;
    QString secStr;  // the secstr that was sent
};
// An empty ipshowhost sends nothing and gives a failed query.
IpshowResult ipShow(const QString& addressQueryHost, const QString& username);

// ---- account dialogs ----
struct Registration {
    QString UserID;
    QString Upassword;
    QString Upassword2;
    QString User_True;
    QString User_Mobile;
    QString Email_Address;
    QString User_QQ;
    QString User_Address;
    QString usersid;
    QString usermac;
    QString userpcname;
    QString userosname;
};
enum class RegistrationReply { NoAnswer, Closed, NameTaken, Registered, Other };
RegistrationReply classifyRegistration(const QString& reply);
// The session's registration script, or the registration server's while it has none.
QString registrationUrl(const AccountSession& session, const ServiceSettings& service);
// To url; takes everything it needs, so a worker may run it.
RegistrationReply user_self_new_save(const QString& url, const Registration& registration);

struct PasswordChange {
    QString UserID;
    QString Upassword;
    QString Upassword1;
    QString Upassword2;
};
enum class PasswordChangeReply { NoAnswer, WrongCredentials, Changed, Other };
PasswordChangeReply classifyPasswordChange(const QString& reply);
// The session's password-change script, or the registration server's while it has none.
QString passwordChangeUrl(const AccountSession& session, const ServiceSettings& service);
// To url; takes everything it needs, so a worker may run it.
PasswordChangeReply mypass_save(const QString& url, const PasswordChange& change);

}  // namespace vemo

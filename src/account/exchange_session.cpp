/*
 * Sends the discovery, user check and line list requests and hands back the replies as text or
 * sorted by kind. discover asks two servers in turn through netCheck, userCheck posts the
 * credentials and classifies the answer, and both line lists share one URL builder. Nothing is
 * kept here between calls, and an empty string stands for no answer.
 */
#include "account/exchanges.h"
#include "account/postform.h"
#include "core/held_text.h"
#include "core/service_settings.h"

namespace vemo {

namespace {

QString get(const QString& url, qsizetype maxBodyBytes = kPageMaxBodyBytes) {
    return HeldText().fetch(url, false, maxBodyBytes);
}

// The query keeps its two "&" as the service expects; the values are encoded like form values
// so that a name with blanks or Chinese still makes a valid URL.
QString lineListUrl(const QString& host, const QString& base, const QString& viewToken,
                    const QString& user, Language language) {
    return "http://" + host + scriptPath(base, language) +
           "?viewstr=" + QString::fromLatin1(encodeFormValue(viewToken)) +
           "&&viewuser=" + QString::fromLatin1(encodeFormValue(user));
}

}  // namespace

QString netCheck(const QString& server) {
    return get("http://" + server + scriptPath("netcheckvemoip81"));
}

// Any non-empty text ends the search, so the fallback server is asked only after an empty answer.
// With both empty, the default result has the source None.
Discovery discover(const ServiceSettings& service) {
    QString answer = netCheck(service.discovery);
    if (!answer.isEmpty()) return {DiscoverySource::DiscoveryServer, answer};
    answer = netCheck(service.fallback);
    if (!answer.isEmpty()) return {DiscoverySource::FallbackServer, answer};
    return {};
}

// Accepted is whatever is left over, so a further refusal word needs its own test above the last
// return.
UsercheckReply classifyUserCheck(const QString& reply) {
    if (reply.isEmpty()) return UsercheckReply::NoAnswer;
    if (reply == QLatin1String("error")) return UsercheckReply::WrongCredentials;
    if (reply == QLatin1String("useup")) return UsercheckReply::UsedUp;
    if (reply == QLatin1String("expire")) return UsercheckReply::Expired;
    return UsercheckReply::Accepted;
}

UsercheckResult userCheck(const AccountHosts& hosts, const QString& user, const QString& pass,
                          Language language) {
    const FallbackReply result =
        postFormFallback(hosts, scriptPath("usercheckvemoip81", language),
                         {{"UserID", user}, {"Upassword", pass}}, kUsercheckTimeoutMs);
    // The raw reply travels with its class because the login shows it in the main window's user
    // label.
    return {classifyUserCheck(result.reply.text), result.reply.text, result.switchedHost};
}

QString vpnList(const QString& host, const QString& viewToken, const QString& user,
                Language language) {
    return get(lineListUrl(host, "vpnlistvemoip81", viewToken, user, language),
               kLineListMaxBodyBytes);
}

QString flushVpnList(const QString& host, const QString& viewToken, const QString& user,
                     Language language) {
    return get(lineListUrl(host, "flushvpnlistvemoip81", viewToken, user, language),
               kLineListMaxBodyBytes);
}

}  // namespace vemo

#include "account/account_service.h"
#include "account/exchanges.h"
#include "account/postform.h"
#include "core/held_text.h"
#include "core/service_settings.h"

namespace vemo {

namespace {

QString get(const QString& url, qsizetype maxBodyBytes = kPageMaxBodyBytes) {
    return HeldText().httpget(url, false, maxBodyBytes);
}

// The query keeps its two "&" as the service expects; the values are encoded like form values
// so that a name with blanks or Chinese still makes a valid URL.
QString linelisturl(const QString& host, const QString& base, const QString& viewstr,
                    const QString& user) {
    return "http://" + host + scriptpath(base, true) +
           "?viewstr=" + QString::fromLatin1(encodeformvalue(viewstr)) +
           "&&viewuser=" + QString::fromLatin1(encodeformvalue(user));
}

}  // namespace

QString netcheck(const QString& server) {
    return get("http://" + server + scriptpath("netcheckvemoip81", false));
}

Discovery discover() {
    const ServiceSettings& service = servicesettings();
    QString answer = netcheck(service.discovery);
    if (!answer.isEmpty()) return {DiscoverySource::DiscoveryServer, answer};
    answer = netcheck(service.fallback);
    if (!answer.isEmpty()) return {DiscoverySource::FallbackServer, answer};
    return {};
}

UsercheckReply classifyusercheck(const QString& reply) {
    if (reply.isEmpty()) return UsercheckReply::NoAnswer;
    if (reply == QLatin1String("error")) return UsercheckReply::WrongCredentials;
    if (reply == QLatin1String("useup")) return UsercheckReply::UsedUp;
    if (reply == QLatin1String("expire")) return UsercheckReply::Expired;
    return UsercheckReply::Accepted;
}

UsercheckResult usercheck(const AccountHosts& hosts, const QString& user, const QString& pass) {
    const FallbackReply result =
        postformfallback(hosts, scriptpath("usercheckvemoip81", true),
                         {{"UserID", user}, {"Upassword", pass}}, kUsercheckTimeoutMs);
    return {classifyusercheck(result.reply.text), result.reply.text, result.switchedhost};
}

QString vpnlist(const QString& host, const QString& viewstr, const QString& user) {
    return get(linelisturl(host, "vpnlistvemoip81", viewstr, user), kLineListMaxBodyBytes);
}

QString flushvpnlist(const QString& host, const QString& viewstr, const QString& user) {
    return get(linelisturl(host, "flushvpnlistvemoip81", viewstr, user), kLineListMaxBodyBytes);
}

}  // namespace vemo

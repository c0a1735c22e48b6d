#include "account/account_replies.h"
#include "account/account_service.h"
#include "account/exchanges.h"
#include "account/postform.h"
#include "account/tokens.h"
#include "core/service_settings.h"

namespace vemo {

QString ipcheck(const QString& host, const QString& serverip, const QString& username,
                const QString& userpass, const QString& checkcode) {
    return postform("http://" + host + scriptpath("ipcheckvemoip81", false),
                    {{"serverip", serverip},
                     {"username", username},
                     {"Upassword", userpass},
                     {"checkcode", checkcode}},
                    kIpcheckTimeoutMs)
        .text;
}

StatuscheckReply classifystatuscheck(const QString& reply) {
    const QString& limit = servicesettings().limitAnswer;
    if (!limit.isEmpty() && reply == limit) return StatuscheckReply::LimitReached;
    return StatuscheckReply::Other;
}

StatuscheckReply statuscheck(const QString& host, const StatusReport& report) {
    const PostReply reply = postform("http://" + host + scriptpath("statuscheckvemoip81", false),
                                     {{"serverip", report.serverip},
                                      {"userpeerip", report.userpeerip},
                                      {"clientip", report.clientip},
                                      {"uniqueid", report.uniqueid},
                                      {"username", report.username},
                                      {"xmitdata", QString::number(report.xmitdata)},
                                      {"recvdata", QString::number(report.recvdata)},
                                      {"onlinetime", QString::number(report.onlinetime)}},
                                     kStatuscheckTimeoutMs);
    if (!reply.ok) return StatuscheckReply::NoAnswer;
    return classifystatuscheck(reply.text);
}

DatecheckReply classifydatecheck(const QString& reply) {
    if (reply == QLatin1String("expire")) return DatecheckReply::Expired;
    if (reply == QLatin1String("useup")) return DatecheckReply::UsedUp;
    if (reply == QLatin1String("error")) return DatecheckReply::Error;
    return DatecheckReply::Other;
}

DatecheckResult datecheck(const AccountHosts& hosts, const QString& username,
                          const QString& userpass) {
    const FallbackReply answer =
        postformfallback(hosts, scriptpath("datecheckvemoip81", true),
                         {{"UserID", username}, {"Upassword", userpass}}, kDatecheckTimeoutMs);
    if (!answer.reply.ok) return {};
    return {classifydatecheck(answer.reply.text), answer.reply.text, answer.switchedhost};
}

IpshowResult ipshow(const QString& ipshowhost, const QString& username) {
    IpshowResult result;
    result.secstr = makesecstr(username);
    // A discovery answer without the address service's host: nothing is asked (an empty host
    // would send the host part of the path to the resolver), and the query counts as failed.
    if (ipshowhost.trimmed().isEmpty()) return result;
    const PostReply reply = postform("http://" + ipshowhost + scriptpath("ipshowvemoip81", false),
                                     {{"secstr", result.secstr},
                                      {"UserID", username},
                                      {"appname", "vemoip"},
                                      {"appversion", "8.1"}},
                                     kIpshowTimeoutMs);
    if (!reply.ok) return result;
    if (reply.text.isEmpty() || reply.text == QLatin1String("error")) {
        result.reply = IpshowReply::Unknown;
        return result;
    }
    result.reply = IpshowReply::Address;
    result.address = parsecurrentaddress(reply.text);
    return result;
}

}  // namespace vemo

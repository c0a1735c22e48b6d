/*
 * Runs the exchanges made around a connection: permission to dial, the status report, the
 * remaining validity and the public address. Each posts a form and returns when the exchange is
 * over, so the calling thread waits up to the timeout. The classify functions hold the text
 * comparisons apart from the posting. A failed post stays distinct from an unfamiliar answer,
 * except in ipCheck, which returns the bare text.
 */
#include "account/account_replies.h"
#include "account/exchanges.h"
#include "account/postform.h"
#include "account/tokens.h"
#include "core/service_settings.h"

namespace vemo {

QString ipCheck(const QString& host, const QString& serverAddress, const QString& username,
                const QString& userPassword, const QString& checkCode) {
    // The ok flag is dropped here; parseDialCredentials reads an empty text as NoAnswer.
    return postForm("http://" + host + scriptPath("ipcheckvemoip81"),
                    {{"serverip", serverAddress},
                     {"username", username},
                     {"Upassword", userPassword},
                     {"checkcode", checkCode}},
                    kIpcheckTimeoutMs)
        .text;
}

StatuscheckReply classifyStatusCheck(const QString& reply, const QString& limitAnswer) {
    // Without the isEmpty test, an empty reply would equal an empty limitAnswer and be taken for a
    // reached limit.
    if (!limitAnswer.isEmpty() && reply == limitAnswer) return StatuscheckReply::LimitReached;
    return StatuscheckReply::Other;
}

StatuscheckReply statusCheck(const QString& host, const StatusReport& report,
                             const QString& limitAnswer) {
    const PostReply reply = postForm("http://" + host + scriptPath("statuscheckvemoip81"),
                                     {{"serverip", report.serverAddress},
                                      {"userpeerip", report.peerAddress},
                                      {"clientip", report.clientAddress},
                                      {"uniqueid", report.uniqueId},
                                      {"username", report.username},
                                      {"xmitdata", QString::number(report.xmitData)},
                                      {"recvdata", QString::number(report.recvData)},
                                      {"onlinetime", QString::number(report.onlineTime)}},
                                     kStatuscheckTimeoutMs);
    // Tested before classifying, since a failed post would otherwise end up as Other.
    if (!reply.ok) return StatuscheckReply::NoAnswer;
    return classifyStatusCheck(reply.text, limitAnswer);
}

// The comparison is exact: "expire" is Expired, but "Expire" is Other. Other also covers the
// normal "label:days" reply, which parseValidityReply takes apart.
DatecheckReply classifyDateCheck(const QString& reply) {
    if (reply == QLatin1String("expire")) return DatecheckReply::Expired;
    if (reply == QLatin1String("useup")) return DatecheckReply::UsedUp;
    if (reply == QLatin1String("error")) return DatecheckReply::Error;
    return DatecheckReply::Other;
}

DatecheckResult dateCheck(const AccountHosts& hosts, const QString& username,
                          const QString& userPassword, Language language) {
    const FallbackReply answer =
        postFormFallback(hosts, scriptPath("datecheckvemoip81", language),
                         {{"UserID", username}, {"Upassword", userPassword}}, kDatecheckTimeoutMs);
    // A failure returns the default result, without text or switched host.
    if (!answer.reply.ok) return {};
    // The hosts parameter is const, so a switch to the other server is just reported; storing it
    // is left to the caller.
    return {classifyDateCheck(answer.reply.text), answer.reply.text, answer.switchedHost};
}

IpshowResult ipShow(const QString& addressQueryHost, const QString& username) {
    IpshowResult result;
    // Set before the first return, so the result carries it even when nothing is sent.
    result.secStr = makeSecStr(username);
    // A discovery answer without the address service's host: nothing is asked (an empty host
    // would send the host part of the path to the resolver), and the query counts as failed.
    if (addressQueryHost.trimmed().isEmpty()) return result;
    const PostReply reply = postForm("http://" + addressQueryHost + scriptPath("ipshowvemoip81"),
                                     {{"secstr", result.secStr},
                                      {"UserID", username},
                                      {"appname", "vemoip"},
                                      {"appversion", "8.1"}},
                                     kIpshowTimeoutMs);
    if (!reply.ok) return result;
    // The service answered but knows no address. This is kept apart from a failure because
    // CurrentAddressQuery clears its label here and leaves it alone on a failure.
    if (reply.text.isEmpty() || reply.text == QLatin1String("error")) {
        result.reply = IpshowReply::Unknown;
        return result;
    }
    result.reply = IpshowReply::Address;
    result.address = parseCurrentAddress(reply.text);
    return result;
}

}  // namespace vemo

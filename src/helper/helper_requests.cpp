#include "helper/helper_requests.h"

#include <QRegularExpression>
#include <QStringList>

#include "platform/dialer/outside_input.h"

namespace vemo::helper {

bool isIpv4Address(const QString& text) {
    static const QRegularExpression dotted(
        QStringLiteral("\\A(?:(?:25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])\\.){3}"
                       "(?:25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])\\z"));
    return dotted.match(text).hasMatch();
}

bool isServerAddress(const QString& text) {
    return platform::isHostNameOrIpv4(text);
}

bool isDnsServerList(const QString& text) {
    if (text.isEmpty()) return true;
    const QStringList servers = text.split(QLatin1Char(','));
    if (servers.size() > kMaxDnsServers) return false;
    for (const QString& server : servers)
        if (!isIpv4Address(server)) return false;
    return true;
}

bool isCredential(const QString& text) {
    return !text.isEmpty() && text.size() <= kMaxCredentialLength &&
           !platform::hasControlCharacter(text);
}

}  // namespace vemo::helper

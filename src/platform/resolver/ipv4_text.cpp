/*
 * Checks that text is a plain dotted IPv4 address, and splits server lists whose entries must all
 * pass that check.
 */
#include "platform/resolver/ipv4_text.h"

#include <arpa/inet.h>

#include <QRegularExpression>

namespace vemo::platform {

bool isIpv4Text(const QString& text) {
    static const QRegularExpression dotted(QStringLiteral("\\A[0-9]{1,3}(\\.[0-9]{1,3}){3}\\z"));
    if (!dotted.match(text).hasMatch()) return false;
    in_addr a{};
    return inet_pton(AF_INET, text.toLatin1().constData(), &a) == 1;
}

bool parseServerList(const QString& text, QStringList* servers) {
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    // Collected apart, so *servers stays untouched on failure.
    QStringList out;
    for (const QString& piece : text.split(separators, Qt::SkipEmptyParts)) {
        if (!isIpv4Text(piece)) return false;
        out << piece;
    }
    *servers = out;
    return true;
}

}  // namespace vemo::platform

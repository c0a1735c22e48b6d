/*
 * Turns the discovery text into session fields in two steps. Parsing cuts it up by position and
 * keeps the pieces as text; applying interprets the flags and decides which account server is
 * asked first.
 */
#include "account/discovery_answer.h"

#include "core/held_text.h"

namespace vemo {

DiscoveryAnswer parseDiscoveryAnswer(const QString& answer) {
    const auto fields = splitFive(answer, "|");
    const auto peer = splitFive(fields[0], "-");
    // For example "8.2-3-x-x-h:80" gives version "8.2", mode "3" and, from the fifth piece, the
    // address host "h:80".
    const auto version = splitFive(fields[1], "-");
    DiscoveryAnswer parsed;
    parsed.peerAddress = peer[0];
    parsed.relayAddress = peer[1];
    parsed.newVersion = version[0];
    parsed.updateMode = version[1];
    parsed.addressQueryHost = version[4];
    parsed.accountServer = fields[2];
    parsed.downloadUrl = splitFive(splitFive(fields[3], "(")[0], ")")[0];
    parsed.lineChangeFlag = fields[4];
    return parsed;
}

void applyDiscoveryAnswer(AccountSession& session, const DiscoveryAnswer& answer,
                          DiscoverySource source, const QString& fallbackServer) {
    if (source == DiscoverySource::None) return;
    session.peerAddress = answer.peerAddress;
    session.relayAddress = answer.relayAddress;
    session.newVersion = answer.newVersion;
    // Exactly "3" blocks the sign-in; a missing or unfamiliar mode leaves the update optional.
    session.updateRequired = answer.updateMode == QLatin1String("3");
    session.addressQueryHost = answer.addressQueryHost;
    session.downloadUrl = answer.downloadUrl;
    session.lineChangeOffered = answer.lineChangeFlag == QLatin1String("2");
    // The server that has just answered becomes main, the other one the backup.
    if (source == DiscoverySource::DiscoveryServer)
        session.hosts = {answer.accountServer, fallbackServer};
    else
        session.hosts = {fallbackServer, answer.accountServer};
}

}  // namespace vemo

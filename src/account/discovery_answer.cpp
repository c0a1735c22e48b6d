#include "account/discovery_answer.h"

#include "core/held_text.h"

namespace vemo {

DiscoveryAnswer parsediscoveryanswer(const QString& answer) {
    const auto fields = split5(answer, "|");
    const auto peer = split5(fields[0], "-");
    const auto version = split5(fields[1], "-");
    DiscoveryAnswer parsed;
    parsed.userpeerip = peer[0];
    parsed.directip = peer[1];
    parsed.newversion = version[0];
    parsed.updatemode = version[1];
    parsed.ipshowhost = version[4];
    parsed.accountserver = fields[2];
    parsed.downloadurl = split5(split5(fields[3], "(")[0], ")")[0];
    parsed.changeipflag = fields[4];
    return parsed;
}

void applydiscoveryanswer(AccountSession& session, const DiscoveryAnswer& answer,
                          DiscoverySource source, const QString& fallbackserver) {
    if (source == DiscoverySource::None) return;
    session.peerAddress = answer.userpeerip;
    session.relayAddress = answer.directip;
    session.newVersion = answer.newversion;
    session.updateRequired = answer.updatemode == QLatin1String("3");
    session.addressQueryHost = answer.ipshowhost;
    session.downloadUrl = answer.downloadurl;
    session.lineChangeOffered = answer.changeipflag == QLatin1String("2");
    if (source == DiscoverySource::DiscoveryServer)
        session.hosts = {answer.accountserver, fallbackserver};
    else
        session.hosts = {fallbackserver, answer.accountserver};
}

}  // namespace vemo

#include "account/discovery_answer.h"

#include "core/client_state.h"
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

void applydiscoveryanswer(const DiscoveryAnswer& answer, DiscoverySource source,
                          const QString& fallbackserver) {
    if (source == DiscoverySource::None) return;
    ClientState& state = cs();
    state.userpeerip = answer.userpeerip;
    state.directip = answer.directip;
    state.newversion = answer.newversion;
    state.updatemode = answer.updatemode;
    state.ipshowhost = answer.ipshowhost;
    state.downloadurl = answer.downloadurl;
    state.changeipflag = answer.changeipflag;
    if (source == DiscoverySource::DiscoveryServer) {
        state.mainhost = answer.accountserver;
        state.backuphost = fallbackserver;
    } else {
        state.mainhost = fallbackserver;
        state.backuphost = answer.accountserver;
    }
}

}  // namespace vemo

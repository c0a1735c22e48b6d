#pragma once
// The answer of netcheck: "userpeerip-directip|newversion-updatemode-x-x-ipshowhost|mainhost|
// (downloadurl)|changeipflag". Nothing is validated; a piece holding "-" or "|" shifts the
// pieces after it.

#include <QString>

#include "account/account_session.h"

namespace vemo {

struct DiscoveryAnswer {
    QString peerAddress;
    QString relayAddress;
    QString newVersion;
    QString updateMode;
    QString addressQueryHost;
    QString accountServer;  // F3, host:port
    QString downloadUrl;
    QString lineChangeFlag;
};

enum class DiscoverySource { None, DiscoveryServer, FallbackServer };

DiscoveryAnswer parseDiscoveryAnswer(const QString& answer);

// Stores the answer in the session: the fields above, and mainhost/backuphost by who answered (the
// discovery server: mainhost = F3, backuphost = the fallback server; the fallback server:
// mainhost = the fallback server, backuphost = F3). With DiscoverySource::None nothing changes.
void applyDiscoveryAnswer(AccountSession& session, const DiscoveryAnswer& answer,
                          DiscoverySource source, const QString& fallbackServer);

}  // namespace vemo

#pragma once
// How the pppd that xl2tpd started ended: xl2tpd tells it only in its log.

#include <QByteArray>
#include <optional>

#include "platform/dialer/pppd_exit.h"

namespace vemo::platform {

// The end one log line reports, or nothing for any other line: pppd's exit status, pppd
// killed by a signal (or for a reason xl2tpd does not know), or xl2tpd hanging pppd up because
// the server closed the call.
std::optional<PppdEnd> pppdEndFromXl2tpdLog(const QByteArray& line, bool linkWasUp);

}  // namespace vemo::platform

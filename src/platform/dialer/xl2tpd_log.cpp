#include "platform/dialer/xl2tpd_log.h"

namespace vemo::platform {

namespace {

// pppd's status for a link whose line was hung up (the server closed the call).
constexpr int kHangup = 16;

}  // namespace

std::optional<PppdEnd> pppdEndFromXl2tpdLog(const QByteArray& line, bool linkWasUp) {
    if (line.contains("Terminating pppd: sending TERM signal"))
        return PppdEnd{PppdEnd::Kind::Exited, kHangup, linkWasUp};
    if (!line.contains("pppd exited for call") && !line.contains("pppd terminated for call"))
        return std::nullopt;
    static const QByteArray withCode = "with code ";
    const qsizetype code = line.lastIndexOf(withCode);
    if (code < 0) return PppdEnd{PppdEnd::Kind::Crashed, 0, linkWasUp};
    bool ok = false;
    const int status = line.mid(code + withCode.size()).trimmed().toInt(&ok);
    if (!ok) return PppdEnd{PppdEnd::Kind::Crashed, 0, linkWasUp};
    return PppdEnd{PppdEnd::Kind::Exited, status, linkWasUp};
}

}  // namespace vemo::platform

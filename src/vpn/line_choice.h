#pragma once
// A line to connect, as a value: which area and line, over which protocol, and whether PPTP
// requires strong encryption. Every way of dialing (the window, the command line, the line
// changes and the redials) hands the engine one of these.

#include <QString>

#include "platform/dialer/dialer.h"

namespace vemo {

struct LineChoice {
    QString area;
    QString line;  // the line's name as the line list shows it
    platform::TunnelProtocol protocol = platform::TunnelProtocol::L2tp;
    bool encryption = false;  // 128-bit encryption required; PPTP only

    bool pptp() const { return protocol == platform::TunnelProtocol::Pptp; }
    bool operator==(const LineChoice&) const = default;
};

}  // namespace vemo

#pragma once
// The texts of a dial's files: the entry as a pppd options file, and the per-dial xl2tpd
// configuration whose LAC runs pppd on that file. Callers check the server address and the
// program paths first (outside_input.h); the credentials are quoted here.

#include <QByteArray>
#include <QString>

#include "platform/dialer/dialer.h"

namespace vemo::platform {

// pppd's LCP echo: a link whose peer no longer answers is found dead within about
// kLcpEchoIntervalSeconds x kLcpEchoFailures.
inline constexpr int kLcpEchoIntervalSeconds = 5;
inline constexpr int kLcpEchoFailures = 4;

// Options for pppd: authentication, encryption and compression from the properties, the link
// name, nodetach and up_sdnotify, the LCP echo above, the credentials when given, and for PPTP
// the pty command "'<pptpProgram>' '<server>' --nolaunchpppd", each of ours one shell word.
QByteArray pppdOptionsText(const QString& entryName, const EntryProperties& properties,
                           const DialCredentials* credentials, const QString& pptpProgram);

// An xl2tpd configuration with one LAC named after the entry that dials the server (on UDP
// 1701) at once, without redial, and runs pppd on optionsPath. Its own end is a free port the
// kernel picks, so it runs beside the system's xl2tpd and beside other dials.
QByteArray xl2tpdConfigText(const QString& entryName, const QString& serverAddress,
                            const QString& optionsPath);

}  // namespace vemo::platform

#pragma once
// What the stand-in does, from the "key=value" lines of the file named by the environment
// variable VEMO_STAND_IN_PPPD_SCENARIO:
//   pid_folder=DIR        where the link pid file "ppp-<linkname>.pid" goes (required)
//   outcome=up|exit|wait  bring the link up / exit with exit_status before it is up / stay
//                         without ever being up until told to end
//   exit_status=N         the status of outcome=exit (default 19, authentication failure)
//   interface=NAME        TUN interface to create (default ppp0)
//   address=A.B.C.D       its address; peer=A.B.C.D the other end (defaults 10.64.0.2/.1)
//   ready_after_ms=N      time from start to the link being up (default 0)
//   drop_after_ms=N       an up link drops (exit 16) after N ms (default: never)
//   report=PATH           writes the arguments and the option words it read there
//   on_term=end|ignore    SIGTERM ends it (default), or is ignored, as by a pppd stuck in
//                         its exit work, so that only SIGKILL ends it
//   tunnel=echo|blackhole every IPv4 packet sent into the link comes back from the peer
//                         (default), or none does, as from a tunnel whose far end answers
//                         nothing: an answer to anything sent then came from outside the link
//   needs_route_to=A.B.C.D  the link comes up only when the routing table leads to A.B.C.D, as
//                         pptp reaches its server only then; without a route it ends before
//                         the link is up as pppd does when pptp gives up (exit 16)
//   default_route=keep|options  leave the routing table alone (default), or act on the
//                         "defaultroute" and "replacedefaultroute" options as pppd does: the
//                         link becomes the default route while it is up, and the default
//                         route it replaced is put back when it ends
// SIGTERM, SIGHUP and SIGINT end it with status 5, as they end pppd; SIGUSR1 drops an up link
// (exit 16) as drop_after_ms does.

#include <optional>
#include <string>

namespace standInPppd {

struct Scenario {
    enum class Outcome { Up, Exit, Wait };
    std::string pidFolder;
    Outcome outcome = Outcome::Up;
    int exitStatus = 19;
    std::string interfaceName = "ppp0";
    std::string address = "10.64.0.2";
    std::string peer = "10.64.0.1";
    int readyAfterMs = 0;
    int dropAfterMs = -1;
    std::string reportPath;
    bool ignoreTerm = false;
    bool blackHole = false;
    bool defaultRouteFromOptions = false;
    std::string routeNeededTo;
};

std::optional<Scenario> parseScenario(const std::string& text, std::string* error);

}  // namespace standInPppd

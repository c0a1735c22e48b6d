// How the pppd xl2tpd started ended, read from xl2tpd's own log lines.
#include <gtest/gtest.h>

#include "platform/dialer/xl2tpd_log.h"

namespace vemo {
namespace {

using platform::PppdEnd;

TEST(Xl2tpdLog, TellsHowTheCallsPppdEnded) {
    struct Case {
        const char* line;
        std::optional<PppdEnd::Kind> kind;
        int status;
    };
    // An exit code is passed on as the status, so "with code 19" gives 19. A crash has status 0:
    // the 9 of "by signal 9" is not reported. The TERM line carries no code, and its 16 is
    // supplied by the parser.
    const Case cases[] = {
        {"xl2tpd[5855]: child_handler : pppd exited for call 43330 with code 2",
         PppdEnd::Kind::Exited, 2},
        {"xl2tpd[5855]: child_handler : pppd exited for call 7 with code 19", PppdEnd::Kind::Exited,
         19},
        {"xl2tpd[1]: child_handler : pppd terminated for call 7 by signal 9",
         PppdEnd::Kind::Crashed, 0},
        {"xl2tpd[1]: child_handler : pppd exited for call 7 for unknown reason",
         PppdEnd::Kind::Crashed, 0},
        // The server closed the call: xl2tpd hangs its pppd up.
        {"xl2tpd[5311]: Terminating pppd: sending TERM signal to pid 5312", PppdEnd::Kind::Exited,
         16},
        {"xl2tpd[5311]: Connecting to host 10.77.0.1, port 1701", std::nullopt, 0},
        {"xl2tpd[5311]: \"/usr/sbin/pppd\" ", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        const auto end = platform::pppdEndFromXl2tpdLog(c.line, true);
        // The second argument is not read from the line; it comes back as linkWasUp.
        ASSERT_EQ(end.has_value(), c.kind.has_value()) << c.line;
        // Lines that tell of no end stop here, so the status 0 in their rows is never compared.
        if (!end) continue;
        EXPECT_EQ(end->kind, *c.kind) << c.line;
        EXPECT_EQ(end->status, c.status) << c.line;
        EXPECT_TRUE(end->linkWasUp);
    }
}

}  // namespace
}  // namespace vemo

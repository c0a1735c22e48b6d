// pppd's exit status as the error the dial ends with.
#include <gtest/gtest.h>

#include "platform/dialer/dialer.h"
#include "platform/dialer/pppd_exit.h"

namespace vemo {
namespace {

using platform::PppdEnd;
using platform::rasCodeForPppdEnd;

struct ExitCase {
    int status;
    bool linkWasUp;
    quint32 code;
};

class PppdExitStatus : public ::testing::TestWithParam<ExitCase> {};

TEST_P(PppdExitStatus, MapsToTheRasCodeTheMonitorShows) {
    const ExitCase& c = GetParam();
    EXPECT_EQ(rasCodeForPppdEnd({PppdEnd::Kind::Exited, c.status, c.linkWasUp}), c.code)
        << "status " << c.status << (c.linkWasUp ? " after" : " before") << " the link was up";
}

INSTANTIATE_TEST_SUITE_P(
    DocumentedStatuses, PppdExitStatus,
    ::testing::Values(
        // Authentication: ours refused (19) or the peer's (11).
        ExitCase{19, false, 691}, ExitCase{11, false, 691},
        // Peer stopped answering echoes, or hung up on an up link.
        ExitCase{15, true, 619}, ExitCase{16, true, 619},
        // Before the link was up, a hang-up is the pty program giving up on the server.
        ExitCase{16, false, 800}, ExitCase{8, false, 800}, ExitCase{9, false, 800},
        ExitCase{10, false, 800},
        // No PPP in the kernel has a code of its own; not root, option refused: 633. Never a
        // password problem.
        ExitCase{4, false, 20001}, ExitCase{3, false, 633}, ExitCase{2, false, 633},
        ExitCase{1, false, 756},
        // Hung up by us, or ended in an orderly way: not an error.
        ExitCase{5, false, 0}, ExitCase{5, true, 0}, ExitCase{0, true, 0}, ExitCase{12, true, 0},
        ExitCase{13, true, 0}));

TEST(PppdExitHelpers, AHelperThatDiesIsAnUnreachableServer) {
    EXPECT_EQ(rasCodeForPppdEnd({PppdEnd::Kind::HelperDied, 0, false}), 800u);
    EXPECT_EQ(rasCodeForPppdEnd({PppdEnd::Kind::HelperDied, 0, true}), 800u);
}

TEST(PppdExitTexts, EveryCodeOfTheTableHasItsOwnText) {
    QStringList texts;
    for (const quint32 code :
         {691u, 619u, 800u, 633u, 756u, 720u, 87u, 623u, 183u, 20001u, 20002u, 20003u}) {
        const QString text = platform::rasErrorText(code);
        EXPECT_FALSE(text.startsWith("Error ")) << code << " has no text of its own";
        EXPECT_FALSE(texts.contains(text)) << code;
        texts << text;
    }
    EXPECT_EQ(platform::connectionStateText(8192), "Connected/Online");
    EXPECT_EQ(platform::connectionStateText(691), platform::rasErrorText(691));
}

}  // namespace
}  // namespace vemo

// The connection's timers: their stored names and intervals, all off at first, owned by the
// object that made them.
#include "vpn/connection_timers.h"

#include <gtest/gtest.h>

#include "platform/clock/clock.h"
#include "support/fake_clock.h"

namespace vemo::test {
namespace {

// Makes the timers on a fake clock and compares each with a table row: name, period in
// milliseconds, off state and parent. The clock is never advanced, so no timer fires.
TEST(ConnectionTimers, HaveTheirNamesAndIntervalsAndAreAllOff) {
    FakeClock clock;
    // Declared after the clock and therefore destroyed before it: the timers, as its children, are
    // gone before the clock they were made with.
    QObject owner;
    const ConnectionTimers t = makeConnectionTimers(clock, &owner);
    const struct {
        platform::Timer* timer;
        const char* name;
        int interval;
    } timers[] = {
        {t.traffic, "rast12", 4000},
        {t.connectedNotice, "Timer2", 1000},
        {t.statusCheck, "statuscheck", 218000},
        {t.dateCheck, "datecheck", 900000},
        {t.dialDeadline, "dialupcheck", 14000},
        {t.dialStatus, "dialupstatus", 1000},
        {t.dropCheck, "autodialstatus", 20000},
        {t.lineChange, "autochangeline", 30000},
        {t.lineChangeThrottle, "onechangetime", 15000},
    };
    for (const auto& expected : timers) {
        SCOPED_TRACE(expected.name);
        // Has to be an ASSERT, because the checks after it go through the pointer.
        ASSERT_NE(expected.timer, nullptr);
        EXPECT_EQ(expected.timer->objectName(), QString::fromLatin1(expected.name));
        EXPECT_EQ(expected.timer->interval(), expected.interval);
        EXPECT_FALSE(expected.timer->enabled());
        EXPECT_EQ(expected.timer->parent(), &owner);
    }
}

}  // namespace
}  // namespace vemo::test

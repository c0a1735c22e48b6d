// Stored seconds become timer milliseconds without overflowing, whatever a hive holds.
#include "vpn/timer_interval.h"

#include <gtest/gtest.h>

namespace vemo {
namespace {

TEST(TimerInterval, SecondsBecomeMillisecondsAndSaturate) {
    struct Case {
        qint64 seconds;
        int ms;
    } const cases[] = {
        {30, 30000},
        {0, 0},
        {2147483, 2147483000},
        {2147484, std::numeric_limits<int>::max()},
        {std::numeric_limits<int>::max(), std::numeric_limits<int>::max()},
        {-5, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(timerIntervalMs(c.seconds), c.ms) << c.seconds;
}

}  // namespace
}  // namespace vemo

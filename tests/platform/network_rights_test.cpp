#include "platform/privileges/network_rights.h"

#include <gtest/gtest.h>
#include <linux/capability.h>

#include "support/dropped_capability.h"

namespace vemo {
namespace {

// The answer follows the capability itself, not the user id (the test runs as root).
TEST(NetworkRights, FollowTheEffectiveCapability) {
    if (!platform::canChangeRoutes()) GTEST_SKIP() << "the tests run without CAP_NET_ADMIN";
    {
        test::DroppedCapability noNetAdmin(CAP_NET_ADMIN);
        ASSERT_TRUE(noNetAdmin.ok());
        EXPECT_FALSE(platform::canChangeRoutes());
    }
    EXPECT_TRUE(platform::canChangeRoutes());
}

}  // namespace
}  // namespace vemo

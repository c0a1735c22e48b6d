#include "platform/instance/single_instance.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <future>
#include <memory>

#include "support/echo_wait.h"

namespace vemo {
namespace {

using platform::SingleInstance;

class SingleInstanceTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    QTemporaryDir dir;
};

// One claim wins, for the session (the same runtime folder) and for the machine (the same
// machine hive, any runtime folder); the lock goes with its holder.
TEST_F(SingleInstanceTest, OneClaimWinsUntilItsHolderIsGone) {
    auto first = std::make_unique<SingleInstance>(path("session-a"), path("var/machine.reg"));
    ASSERT_TRUE(first->claim());
    const struct {
        const char* what;
        const char* runtimeDir;
        const char* machineHive;
        const char* takenLock;
    } cases[] = {
        {"same session", "session-a", "other/machine.reg", "session-a/vemoipclient.lock"},
        {"other session, same machine", "session-b", "var/machine.reg",
         "var/machine.reg.client.lock"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SingleInstance second(path(c.runtimeDir), path(c.machineHive));
        EXPECT_FALSE(second.claim());
        EXPECT_FALSE(second.held());
        EXPECT_EQ(second.takenLock(), path(c.takenLock));
    }
    first.reset();
    SingleInstance later(path("session-b"), path("var/machine.reg"));
    EXPECT_TRUE(later.claim());
}

TEST_F(SingleInstanceTest, ALaterStartAsksTheRunningClientToShowItself) {
    SingleInstance running(path("session"), path("machine.reg"));
    ASSERT_TRUE(running.claim());
    ASSERT_TRUE(running.listen());
    int shown = 0;
    QObject::connect(&running, &SingleInstance::showRequested, [&shown] { ++shown; });

    SingleInstance later(path("session"), path("machine.reg"));
    ASSERT_FALSE(later.claim());
    // The answer needs the running client's event loop, which this thread serves meanwhile.
    auto asked =
        std::async(std::launch::async, [&later] { return later.askRunningClientToShow(); });
    ASSERT_TRUE(test::waitUntil(
        [&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_TRUE(asked.get());
    EXPECT_EQ(shown, 1);
}

TEST_F(SingleInstanceTest, NobodyAnswersWhenNoClientListens) {
    SingleInstance later(path("session"), path("machine.reg"));
    EXPECT_FALSE(later.askRunningClientToShow(500));
}

}  // namespace
}  // namespace vemo

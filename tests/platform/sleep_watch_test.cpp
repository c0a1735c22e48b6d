// The sleep watch against a stand-in logind on a bus of the test's own: the delay lock it takes
// and lets go, the two sides of PrepareForSleep, and a bus without logind or with a logind that
// refuses or answers wrongly.
#include "platform/sleep/sleep_watch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <functional>
#include <memory>

#include "support/echo_wait.h"
#include "support/logind_stand_in.h"
#include "support/private_bus.h"

namespace vemo {
namespace {

using platform::SleepWatch;
using test::LogindStandIn;

// Serves events until done, for at most 20 s of waiting.
bool serveUntil(const std::function<bool()>& done) {
    return test::waitUntil(done, std::chrono::seconds(20));
}

// The messages of the watch's log category while one lives.
QStringList* capturedLog = nullptr;
QtMessageHandler previousHandler = nullptr;
void captureSleepLog(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (capturedLog && context.category && qstrcmp(context.category, "vemoipclient.sleep") == 0)
        capturedLog->append(text);
    else if (previousHandler)
        previousHandler(type, context, text);
}

class SleepWatchTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(bus.ok()) << bus.error().toStdString(); }

    void startLogind() {
        logind = std::make_unique<LogindStandIn>(bus.address());
        ASSERT_TRUE(logind->ok()) << "the stand-in logind did not come up";
    }

    test::PrivateBus bus;
    std::unique_ptr<LogindStandIn> logind;
};

TEST_F(SleepWatchTest, WithoutLogindItDoesNothingAndSaysSoOnce) {
    QStringList log;
    capturedLog = &log;
    previousHandler = qInstallMessageHandler(captureSleepLog);
    QLoggingCategory::setFilterRules(QStringLiteral("vemoipclient.sleep.info=true"));
    {
        SleepWatch watch(bus.address());
        EXPECT_FALSE(watch.watching());
        EXPECT_TRUE(watch.problem().contains("org.freedesktop.login1"))
            << watch.problem().toStdString();
        EXPECT_FALSE(watch.holdSleep());
        EXPECT_FALSE(watch.holdSleep());
        EXPECT_FALSE(watch.holdingSleep());
        EXPECT_EQ(watch.lastError(), watch.problem());
        watch.releaseSleep();
    }
    // A bus that is not there at all is the same: nothing watched, one message.
    { SleepWatch unreachable(QStringLiteral("unix:path=/nonexistent/vemo-no-bus")); }
    qInstallMessageHandler(previousHandler);
    capturedLog = nullptr;
    ASSERT_EQ(log.size(), 2) << log.join('\n').toStdString();
    EXPECT_TRUE(log[0].contains("suspend is not watched")) << log[0].toStdString();
    EXPECT_TRUE(log[1].contains("cannot be reached")) << log[1].toStdString();
}

TEST_F(SleepWatchTest, TakesOneDelayLockAndLetsItGo) {
    startLogind();
    SleepWatch watch(bus.address());
    ASSERT_TRUE(watch.watching()) << watch.problem().toStdString();
    EXPECT_FALSE(watch.holdingSleep());
    ASSERT_TRUE(watch.holdSleep()) << watch.lastError().toStdString();
    EXPECT_TRUE(watch.holdSleep()) << "a held lock is not taken twice";
    ASSERT_EQ(logind->inhibits().size(), 1);
    EXPECT_TRUE(logind->inhibits()[0].startsWith("sleep vemoipclient "));
    EXPECT_TRUE(logind->inhibits()[0].endsWith(" delay"));
    EXPECT_TRUE(serveUntil([&] { return logind->heldLocks() == 1; })) << "the lock is not held";
    watch.releaseSleep();
    EXPECT_FALSE(watch.holdingSleep());
    EXPECT_TRUE(serveUntil([&] { return logind->heldLocks() == 0; })) << "the lock stays open";
    // Taken again for the next dial, and let go with the watch.
    ASSERT_TRUE(watch.holdSleep());
    EXPECT_TRUE(serveUntil([&] { return logind->heldLocks() == 1; }));
    EXPECT_EQ(logind->inhibits().size(), 2);
}

TEST_F(SleepWatchTest, TheWatchLetsItsLockGoWhenItEnds) {
    startLogind();
    {
        SleepWatch watch(bus.address());
        ASSERT_TRUE(watch.holdSleep()) << watch.lastError().toStdString();
        ASSERT_TRUE(serveUntil([&] { return logind->heldLocks() == 1; }));
    }
    EXPECT_TRUE(serveUntil([&] { return logind->heldLocks() == 0; })) << "the lock outlives it";
}

// The handlers of sleepComing run while logind still waits; then the lock goes.
TEST_F(SleepWatchTest, SleepComingRunsUnderTheLockAndResumedFollows) {
    startLogind();
    SleepWatch watch(bus.address());
    ASSERT_TRUE(watch.holdSleep()) << watch.lastError().toStdString();
    int comings = 0;
    int resumes = 0;
    bool heldInHandler = false;
    QObject::connect(&watch, &SleepWatch::sleepComing, [&] {
        ++comings;
        heldInHandler = watch.holdingSleep() && logind->heldLocks() == 1;
    });
    QObject::connect(&watch, &SleepWatch::resumed, [&] { ++resumes; });
    ASSERT_TRUE(logind->prepareForSleep(true));
    ASSERT_TRUE(serveUntil([&] { return comings == 1; })) << "no sleepComing";
    EXPECT_TRUE(heldInHandler);
    EXPECT_FALSE(watch.holdingSleep());
    EXPECT_TRUE(serveUntil([&] { return logind->heldLocks() == 0; })) << "logind waits on";
    EXPECT_EQ(resumes, 0);
    ASSERT_TRUE(logind->prepareForSleep(false));
    ASSERT_TRUE(serveUntil([&] { return resumes == 1; })) << "no resumed";
    EXPECT_EQ(comings, 1);
}

// A signal of the wrong shape is no sleep; the next right one still counts. Messages of one
// sender arrive in order, so the wrong one was seen by the time the right one is.
TEST_F(SleepWatchTest, APrepareForSleepOfTheWrongShapeIsIgnored) {
    startLogind();
    SleepWatch watch(bus.address());
    ASSERT_TRUE(watch.watching());
    int comings = 0;
    int resumes = 0;
    QObject::connect(&watch, &SleepWatch::sleepComing, [&] { ++comings; });
    QObject::connect(&watch, &SleepWatch::resumed, [&] { ++resumes; });
    ASSERT_TRUE(logind->sendMalformedPrepareForSleep());
    ASSERT_TRUE(logind->prepareForSleep(false));
    ASSERT_TRUE(serveUntil([&] { return resumes == 1; }));
    EXPECT_EQ(comings, 0);
}

struct RefusalCase {
    const char* name;
    LogindStandIn::Answer answer;
    const char* error;  // part of lastError()
};

class SleepWatchRefusal : public SleepWatchTest,
                          public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SleepWatchRefusal, NoLockIsHeldAndTheReasonIsGiven) {
    startLogind();
    logind->answer(GetParam().answer);
    SleepWatch watch(bus.address());
    ASSERT_TRUE(watch.watching());
    EXPECT_FALSE(watch.holdSleep());
    EXPECT_FALSE(watch.holdingSleep());
    EXPECT_TRUE(watch.lastError().contains(GetParam().error)) << watch.lastError().toStdString();
    EXPECT_EQ(logind->inhibits().size(), 1);
    // logind changes its mind: the next try takes the lock.
    logind->answer(LogindStandIn::Answer::Lock);
    EXPECT_TRUE(watch.holdSleep()) << watch.lastError().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SleepWatchRefusal,
    ::testing::Values(RefusalCase{"Refused", LogindStandIn::Answer::Refuse, "Permission denied"},
                      RefusalCase{"NotADescriptor", LogindStandIn::Answer::WrongType,
                                  "instead of a file descriptor"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vemo

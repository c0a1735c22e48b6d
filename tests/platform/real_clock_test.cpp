/*
 * Tests two clocks that hand out the same Timer type. RealClock runs on Qt's event loop, so its
 * tests accept lower bounds and tolerances; FakeClock moves only when told to, so its tests demand
 * exact firing orders and times. Timers start disabled and belong to the owner passed to
 * createTimer, and a test enables them before it lets time pass through wait() or advance().
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <memory>

#include "platform/clock/real_clock.h"
#include "support/fake_clock.h"
#include "support/main_window_fixture.h"

namespace vemo {
namespace {

using platform::RealClock;
using platform::Timer;
using test::FakeClock;

// Serves the event loop until count timeouts arrived (or a generous deadline passed).
int countTicks(Timer* timer, int count) {
    int ticks = 0;
    QObject::connect(timer, &Timer::timeout, timer, [&ticks] { ++ticks; });
    // Giving up at the deadline is not reported here; the caller sees it as a count below the one
    // it asked for.
    test::waitUntil([&] { return ticks >= count; });
    return ticks;
}

TEST(RealClock, TimersStartDisabledAndTickOnceEnabled) {
    RealClock clock;
    QObject owner;
    Timer* timer = clock.createTimer(&owner, QStringLiteral("rast12"), 4000);
    EXPECT_EQ(timer->objectName(), QStringLiteral("rast12"));
    EXPECT_EQ(timer->parent(), &owner);
    EXPECT_EQ(timer->interval(), 4000);
    EXPECT_FALSE(timer->enabled());
    // The 4000 ms were only there to be read back; 5 ms keeps the wait for three ticks short.
    timer->setInterval(5);
    timer->setEnabled(true);
    EXPECT_TRUE(timer->enabled());
    EXPECT_GE(countTicks(timer, 3), 3);
}

TEST(RealClock, DisabledOrZeroIntervalTimersStayQuiet) {
    RealClock clock;
    QObject owner;
    Timer* disabled = clock.createTimer(&owner, QStringLiteral("a"), 1);
    Timer* zero = clock.createTimer(&owner, QStringLiteral("b"), 0);
    // A plain QTimer with interval 0 fires on every pass of the event loop; this Timer must not
    // fire at all.
    zero->setEnabled(true);
    Timer* stopped = clock.createTimer(&owner, QStringLiteral("c"), 1);
    stopped->setEnabled(true);
    stopped->setEnabled(false);
    int ticks = 0;
    for (Timer* t : {disabled, zero, stopped})
        QObject::connect(t, &Timer::timeout, &owner, [&ticks] { ++ticks; });
    // Fifty times the 1 ms interval, ample for a wrongly running timer to show itself.
    clock.wait(50);
    EXPECT_EQ(ticks, 0);
}

TEST(RealClock, WaitKeepsTheEventLoopServingAndLastsAtLeastItsTime) {
    RealClock clock;
    QObject owner;
    Timer* timer = clock.createTimer(&owner, QStringLiteral("Timer2"), 5);
    int ticks = 0;
    QObject::connect(timer, &Timer::timeout, &owner, [&ticks] { ++ticks; });
    timer->setEnabled(true);
    bool posted = false;
    // A queued call runs only when the event loop turns, so posted becomes true only if wait()
    // serves events.
    QMetaObject::invokeMethod(
        &owner, [&posted] { posted = true; }, Qt::QueuedConnection);
    QElapsedTimer elapsed;
    elapsed.start();
    const quint32 before = clock.tickCount();
    clock.wait(120);
    // One millisecond below the 120 asked for, as both readings are in whole milliseconds.
    EXPECT_GE(elapsed.elapsed(), 119);
    // Unsigned subtraction gives the right distance even if the 32-bit tick count wraps in
    // between.
    EXPECT_GE(static_cast<quint32>(clock.tickCount() - before), 119u);
    EXPECT_TRUE(posted);
    EXPECT_GE(ticks, 1);
}

TEST(RealClock, NowIsLocalTime) {
    RealClock clock;
    EXPECT_EQ(clock.now().timeSpec(), Qt::LocalTime);
    EXPECT_LE(qAbs(clock.now().msecsTo(QDateTime::currentDateTime())), 5000);
}

TEST(FakeClock, DueTimersFireInTimeOrderAndRepeat) {
    FakeClock clock;
    QObject owner;
    Timer* slow = clock.createTimer(&owner, QStringLiteral("slow"), 1000);
    Timer* fast = clock.createTimer(&owner, QStringLiteral("fast"), 400);
    Timer* off = clock.createTimer(&owner, QStringLiteral("off"), 100);
    // Never enabled: had it started by itself, "off" would head the list at 100 ms.
    static_cast<void>(off);
    slow->setEnabled(true);
    fast->setEnabled(true);
    clock.advance(2000);
    // Fast fires at 400, 800, 1200, 1600 and 2000, slow at 1000 and 2000. Both are due at 2000,
    // where slow goes first.
    EXPECT_EQ(clock.fired(), (QStringList{"fast", "fast", "slow", "fast", "fast", "slow", "fast"}));
    EXPECT_EQ(clock.elapsedMs(), 2000);
}

TEST(FakeClock, HandlersSeeTheirDueTimeAndCanStopOrRearm) {
    FakeClock clock;
    QObject owner;
    Timer* once = clock.createTimer(&owner, QStringLiteral("once"), 14000);
    QList<qint64> seen;
    QObject::connect(once, &Timer::timeout, &owner, [&] {
        seen.append(clock.elapsedMs());
        // Without this the timer would repeat and fire seven times within the 100000 ms.
        once->setEnabled(false);
    });
    once->setEnabled(true);
    clock.advance(100000);
    EXPECT_EQ(seen, QList<qint64>{14000});

    // Enabling again restarts the full period from now.
    once->setEnabled(true);
    // The clock stands at 100000, so the new due time is 114000 and this stops one millisecond
    // short of it.
    clock.advance(13999);
    EXPECT_EQ(seen.size(), 1);
    clock.advance(1);
    EXPECT_EQ(seen, (QList<qint64>{14000, 114000}));
}

TEST(FakeClock, WaitInsideAHandlerAdvancesTimeAndServesOtherTimers) {
    FakeClock clock;
    QObject owner;
    Timer* outer = clock.createTimer(&owner, QStringLiteral("outer"), 1000);
    Timer* inner = clock.createTimer(&owner, QStringLiteral("inner"), 300);
    QObject::connect(outer, &Timer::timeout, &owner, [&] {
        outer->setEnabled(false);
        inner->setEnabled(true);
        // Runs from 1000 to 2000 inside the handler, so inner fires at 1300, 1600 and 1900; its
        // next due time, 2200, lies beyond the wait.
        clock.wait(1000);
        inner->setEnabled(false);
    });
    outer->setEnabled(true);
    clock.advance(1000);
    EXPECT_EQ(clock.fired(), (QStringList{"outer", "inner", "inner", "inner"}));
    // The outer advance aimed at 1000, but the nested wait has already passed that, and time must
    // not be set back.
    EXPECT_EQ(clock.elapsedMs(), 2000);
    // The fake time starts at 12:00:00, two seconds earlier.
    EXPECT_EQ(clock.now(), QDateTime(QDate(2024, 1, 1), QTime(12, 0, 2)));
}

TEST(FakeClock, ProcessesPostedEvents) {
    FakeClock clock;
    QObject owner;
    bool ran = false;
    QMetaObject::invokeMethod(
        &owner, [&ran] { ran = true; }, Qt::QueuedConnection);
    // Advancing by zero still delivers posted events, though no time passes.
    clock.advance(0);
    EXPECT_TRUE(ran);
}

TEST(FakeClock, DeletedTimersAreForgotten) {
    FakeClock clock;
    auto owner = std::make_unique<QObject>();
    clock.createTimer(owner.get(), QStringLiteral("gone"), 10)->setEnabled(true);
    // Deletes the timer as the owner's child while it is enabled and due at 10 ms; the clock must
    // not touch it afterwards.
    owner.reset();
    clock.advance(100);
    EXPECT_TRUE(clock.fired().isEmpty());
}

}  // namespace
}  // namespace vemo

// The batch latency test's thread pool: it grows while tasks wait, shrinks back to its minimum
// when idle, and the threads it keeps sleep until there is work instead of waking to check.

#include "lines/latency_pool.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QFile>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "support/echo_wait.h"

namespace vemo {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;

// Tasks that stay busy until the gate opens, each noting the thread it ran on.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    std::vector<pid_t> threads;

    std::function<void()> task() {
        return [this] {
            std::unique_lock lock(mutex);
            threads.push_back(static_cast<pid_t>(::syscall(SYS_gettid)));
            opened.wait(lock, [this] { return open; });
        };
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
};

qint64 switchesOf(pid_t thread) {
    QFile status(QStringLiteral("/proc/self/task/%1/status").arg(thread));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    qint64 total = 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("voluntary_ctxt_switches:") ||
            line.startsWith("nonvoluntary_ctxt_switches:"))
            total += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    return total;
}

TEST(LatencyPool, GrowsWhileTasksWaitAndShrinksToItsMinimumWhenIdle) {
    LatencyPool pool(2, 6, 30ms);
    Gate gate;
    for (int i = 0; i < 6; ++i) pool.queue(gate.task());
    ASSERT_TRUE(waitUntil([&] { return pool.busyCount() == 6; }))
        << pool.busyCount() << " busy of " << pool.threadCount();
    EXPECT_EQ(pool.threadCount(), 6);
    gate.release();
    EXPECT_TRUE(waitUntil([&] { return pool.threadCount() == 2; }))
        << "still " << pool.threadCount() << " threads";
    // What it kept still works.
    std::atomic<int> ran = 0;
    for (int i = 0; i < 4; ++i) pool.queue([&ran] { ++ran; });
    EXPECT_TRUE(waitUntil([&] { return ran == 4; }));
}

// An idle spell of 10 ms: threads that woke at each spell would switch about 30 times each in
// the 300 ms watched; the kept ones do not wake at all.
TEST(LatencyPool, TheThreadsItKeepsSleepUntilThereIsWork) {
    LatencyPool pool(3, 3, 10ms);
    Gate gate;
    for (int i = 0; i < 3; ++i) pool.queue(gate.task());
    ASSERT_TRUE(waitUntil([&] { return pool.busyCount() == 3; }));
    std::vector<pid_t> threads;
    {
        std::lock_guard lock(gate.mutex);
        threads = gate.threads;
    }
    gate.release();
    ASSERT_TRUE(waitUntil([&] { return pool.busyCount() == 0; }));
    std::this_thread::sleep_for(50ms);
    std::vector<qint64> before;
    for (pid_t thread : threads) before.push_back(switchesOf(thread));
    std::this_thread::sleep_for(300ms);
    for (std::size_t i = 0; i < threads.size(); ++i) {
        const qint64 after = switchesOf(threads[i]);
        ASSERT_GE(before[i], 0);
        EXPECT_LE(after - before[i], 2) << "a kept thread woke while there was nothing to do";
    }
    EXPECT_EQ(pool.threadCount(), 3);
}

}  // namespace
}  // namespace vemo

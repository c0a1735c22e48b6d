#pragma once
// The pool of ping threads of the batch latency test: at least minThreads threads, kept even
// when idle, growing to maxThreads while tasks wait; threads above the minimum leave after an
// idle spell. Tasks run in the order queued.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace vemo {

class LatencyPool {
  public:
    LatencyPool(int minThreads = 10, int maxThreads = 40,
                std::chrono::milliseconds idleSpell = std::chrono::milliseconds(2000));
    // Drops the waiting tasks and waits for the running ones.
    ~LatencyPool();
    LatencyPool(const LatencyPool&) = delete;
    LatencyPool& operator=(const LatencyPool&) = delete;

    void queue(std::function<void()> task);
    // Forgets the tasks not started yet.
    void dropPending();

    int pendingCount() const;
    int threadCount() const;
    int busyCount() const;

  private:
    struct Worker {
        std::thread thread;
        bool finished = false;
    };

    void startWorker();  // with mutex_ held
    void workerLoop(Worker* self);
    void reapFinished();  // with mutex_ held

    const int minThreads_;
    const int maxThreads_;
    const std::chrono::milliseconds idleSpell_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    std::list<Worker> workers_;
    int threads_ = 0;
    int busy_ = 0;
    bool closing_ = false;
};

}  // namespace vemo

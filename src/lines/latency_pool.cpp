/*
 * Runs queued tasks on a number of threads that grows with the backlog and shrinks again when
 * idle. One mutex guards the tasks, the workers and the counters, and is released while a task
 * runs. A worker cannot join itself, so it marks itself finished and a later queue call or the
 * destructor joins it.
 */
#include "lines/latency_pool.h"

namespace vemo {

LatencyPool::LatencyPool(int minThreads, int maxThreads, std::chrono::milliseconds idleSpell)
    : minThreads_(minThreads),
      maxThreads_(maxThreads < minThreads ? minThreads : maxThreads),
      idleSpell_(idleSpell) {
    std::lock_guard lock(mutex_);
    for (int i = 0; i < minThreads_; ++i) startWorker();
}

// Workers are joined without the mutex, which they need to leave their loop. Swapping the list
// keeps its elements in place, so their self pointers stay valid.
LatencyPool::~LatencyPool() {
    std::list<Worker> workers;
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        tasks_.clear();
        workers.swap(workers_);
    }
    wake_.notify_all();
    for (Worker& worker : workers) worker.thread.join();
}

// The caller holds mutex_.
void LatencyPool::startWorker() {
    Worker& worker = workers_.emplace_back();
    ++threads_;
    worker.thread = std::thread([this, self = &worker] { workerLoop(self); });
}

void LatencyPool::reapFinished() {
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (it->finished) {
            // finished is set under the mutex, so this thread needs the lock no more and the join
            // is short.
            it->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

void LatencyPool::queue(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        if (closing_) return;
        reapFinished();
        tasks_.push_back(std::move(task));
        const int idle = threads_ - busy_;
        // With 10 threads, 9 busy and 2 tasks waiting, one idle thread is too few and an eleventh
        // starts.
        if (static_cast<int>(tasks_.size()) > idle && threads_ < maxThreads_) startWorker();
    }
    wake_.notify_one();
}

void LatencyPool::dropPending() {
    std::lock_guard lock(mutex_);
    tasks_.clear();
}

int LatencyPool::pendingCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(tasks_.size());
}

int LatencyPool::threadCount() const {
    std::lock_guard lock(mutex_);
    return threads_;
}

int LatencyPool::busyCount() const {
    std::lock_guard lock(mutex_);
    return busy_;
}

void LatencyPool::workerLoop(Worker* self) {
    std::unique_lock lock(mutex_);
    for (;;) {
        const auto ready = [this] { return closing_ || !tasks_.empty(); };
        // A thread within the minimum is kept anyway: it sleeps until there is work.
        bool woken = true;
        if (threads_ > minThreads_)
            woken = wake_.wait_for(lock, idleSpell_, ready);
        else
            wake_.wait(lock, ready);
        // Comes before front(), since closing wakes workers with an empty queue.
        if (closing_) break;
        if (!woken) {
            if (threads_ > minThreads_) break;  // idle for a whole spell and not needed
            continue;
        }
        std::function<void()> task = std::move(tasks_.front());
        tasks_.pop_front();
        ++busy_;
        lock.unlock();
        try {
            task();
        } catch (...) {
            // A failing task writes nothing; the thread goes on with the next one.
        }
        lock.lock();
        --busy_;
    }
    --threads_;
    self->finished = true;
}

}  // namespace vemo

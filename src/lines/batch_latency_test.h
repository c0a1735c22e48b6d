#pragma once
// The batch latency test: a background thread walks the line tree pass after pass and hands one
// ping task per line to a pool of ping threads; each result is written to its line on the UI
// thread, and the tree is re-sorted by latency while the test runs.

#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/shared_flag.h"
#include "lines/batch_latency_view.h"
#include "lines/latency_pool.h"
#include "platform/icmp/icmp.h"

namespace vemo {

struct ClientContext;

// The latency text of a round-trip time: 90 % of it, truncated (100 ms shows 90).
QString batchDelayText(std::int64_t roundTripMs);

class BatchLatencyTest : public QObject {
    Q_OBJECT
  public:
    struct Settings {
        int minThreads = 10;
        int maxThreads = 40;
        std::chrono::milliseconds pacing{50};  // between two queued tasks
        int timeoutMs = 4000;
        int payloadSize = 56;
        int ttl = 64;
    };

    // running says whether the test runs; the catalogue reads it, the exit path clears it.
    BatchLatencyTest(const ClientContext& context, BatchLatencyView& view, platform::Icmp& icmp,
                     SharedFlag& running, QObject* parent = nullptr);
    BatchLatencyTest(const ClientContext& context, BatchLatencyView& view, platform::Icmp& icmp,
                     SharedFlag& running, Settings settings, QObject* parent = nullptr);
    // Ends the batch thread and waits for the pings in flight.
    ~BatchLatencyTest() override;

    // Button `batchTestButton`: starts the test, or stops it when the caption says it runs.
    void toggleBatchTest();
    // Ends a running test: flag, caption, batch thread, resortTimer. No sort.
    void stopBatchTest();
    // resortTimer (2000 ms during a test): re-sort, pool status.
    void resortDuringTest();
    // poolStatusLabel := waiting tasks "/" pool threads.
    void showPoolStatus();

    // Batch threads alive right now (0 or 1).
    int batchThreadCount() const { return liveThreads_.load(); }
    int pendingTasks() const { return pool_->pendingCount(); }
    int runningTasks() const { return pool_->busyCount(); }

  private:
    struct Target {
        std::weak_ptr<LineRecord> record;
        QString ip;
    };

    void startBatchThread();
    void runBatchThread();
    bool shouldEnd();
    void pace();
    std::optional<std::vector<Target>> askForPass(bool sortFirst);
    std::vector<Target> passTargets() const;
    void pingLine(const Target& target);
    void writeResult(const std::weak_ptr<LineRecord>& line, const platform::EchoResult& result);
    void tellNoSocketOnce();

    const ClientContext& context_;
    BatchLatencyView& view_;
    platform::Icmp& icmp_;
    SharedFlag& running_;
    const Settings settings_;
    std::unique_ptr<LatencyPool> pool_;

    std::mutex threadMutex_;
    std::condition_variable wake_;
    std::thread thread_;
    bool threadAlive_ = false;  // the batch thread has not decided to end
    bool closing_ = false;
    std::atomic<int> liveThreads_{0};
    bool noSocketTold_ = false;  // UI thread only
};

}  // namespace vemo

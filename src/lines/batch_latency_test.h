#pragma once
// The batch latency test: a background thread walks the line tree pass after pass and hands one
// ping task per line to a pool of ping threads; each result is written to its line on the UI
// thread, and the tree is re-sorted by latency while the test runs. Once every line of a pass
// has its result, passComplete hands the pass's results on.

#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/shared_flag.h"
#include "lines/batch_latency_view.h"
#include "lines/latency_pass.h"
#include "lines/latency_pool.h"
#include "platform/icmp/icmp.h"

namespace vemo {

struct ClientContext;

// The latency of a round-trip time: 90 % of it, truncated (100 ms shows 90).
int batchDelayMs(std::int64_t roundTripMs);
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

    // Button `batchTestButton`: starts the test, or stops it when it runs.
    void toggleBatchTest();
    // Whether the test runs: from its start until it is stopped or the flag it was given is
    // cleared.
    bool running() const { return running_; }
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

  signals:
    // Every line of one pass has its result; pass lists them in the tree's order when the pass
    // began (empty for an empty tree). Emitted on the UI thread; a pass cut short by a stop never
    // completes.
    void passComplete(const vemo::LatencyPass& pass);

  private:
    struct Target {
        std::weak_ptr<LineRecord> record;
        QString ip;
        int pass = 0;           // the pass it was listed for
        std::size_t place = 0;  // its place in that pass
    };
    // A pass whose results are still coming in.
    struct OpenPass {
        LatencyPass lines;
        std::size_t waiting = 0;
    };

    void startBatchThread();
    void runBatchThread();
    bool shouldEnd();
    void pace();
    std::optional<std::vector<Target>> askForPass(bool sortFirst);
    std::vector<Target> beginPass();
    void pingLine(const Target& target);
    void takeResult(const Target& target, const platform::EchoResult& result);
    void writeToLine(const std::weak_ptr<LineRecord>& line, const LineLatency& result);
    void countInPass(const Target& target, const LineLatency& result);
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
    // UI thread only: the passes listed since the start that wait for results, by number.
    std::map<int, OpenPass> openPasses_;
    int lastPass_ = 0;
};

}  // namespace vemo

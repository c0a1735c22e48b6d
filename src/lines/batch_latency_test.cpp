/*
 * Pings the lines of the tree in repeated passes until the test is stopped. The batch thread asks
 * the UI thread for a list of targets, then queues them one at a time to the pool; a pool thread
 * sends the echo and posts its result back to the UI thread, which updates the line and the pass
 * it belongs to. The view, the records and openPasses_ are touched on the UI thread only and need
 * no lock. running_ is the stop signal for all threads, while threadMutex_ guards threadAlive_ and
 * closing_.
 */
#include "lines/batch_latency_test.h"

#include <QMetaObject>
#include <future>
#include <utility>

#include "core/client_context.h"
#include "core/localization.h"
#include "lines/line_record.h"
#include "platform/prompts/prompts.h"

namespace vemo {

namespace {

QString runningCaption(Language language) {
    return localized(language, QStringLiteral("Pause Speed"), QStringLiteral("暂停测速"));
}
QString idleCaption(Language language) {
    return localized(language, QStringLiteral("Bat Speed"), QStringLiteral("批量测速"));
}

// The value of one request's result; nothing measured when no request could be made.
LineLatency latencyOfEcho(const platform::EchoResult& result) {
    LineLatency latency;
    switch (result.status) {
        // Returns before sent is set, so this result adds nothing to either count.
        case platform::EchoStatus::NoSocket:
            return latency;
        case platform::EchoStatus::Reply:
            latency.state = LineLatency::State::Measured;
            latency.delayMs = batchDelayMs(result.elapsedMs());
            break;
        default:
            latency.state = LineLatency::State::NoAnswer;
            latency.lost = 1;
            break;
    }
    latency.sent = 1;
    return latency;
}

// A line's value after one more result: what that result found, the counts added up.
LineLatency withResult(const LineLatency& before, const LineLatency& result) {
    // State and delay come from the newest result; only the counts carry over. A line at 1 lost of
    // 3 sent that now gets no answer becomes NoAnswer with 2 lost of 4.
    LineLatency after = result;
    after.lost = before.lost + result.lost;
    after.sent = before.sent + result.sent;
    return after;
}

}  // namespace

int batchDelayMs(std::int64_t roundTripMs) {
    // Multiplying first keeps the last digit: 15 ms gives 135 / 10 = 13, where dividing first
    // would give 9. A round trip of 1 ms gives 0.
    return static_cast<int>(roundTripMs * 9 / 10);
}

QString batchDelayText(std::int64_t roundTripMs) {
    return QString::number(batchDelayMs(roundTripMs));
}

BatchLatencyTest::BatchLatencyTest(const ClientContext& context, BatchLatencyView& view,
                                   platform::Icmp& icmp, SharedFlag& running, QObject* parent)
    : BatchLatencyTest(context, view, icmp, running, Settings{}, parent) {}

BatchLatencyTest::BatchLatencyTest(const ClientContext& context, BatchLatencyView& view,
                                   platform::Icmp& icmp, SharedFlag& running, Settings settings,
                                   QObject* parent)
    : QObject(parent),
      context_(context),
      view_(view),
      icmp_(icmp),
      running_(running),
      settings_(settings),
      pool_(std::make_unique<LatencyPool>(settings.minThreads, settings.maxThreads)) {}

// The batch thread is joined before the pool goes, because it queues into the pool. closing_ is
// set under the mutex so that a thread about to wait cannot miss it.
BatchLatencyTest::~BatchLatencyTest() {
    {
        std::lock_guard lock(threadMutex_);
        closing_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    // Tasks post their results to this object; none may run once it is gone.
    pool_.reset();
}

void BatchLatencyTest::toggleBatchTest() {
    if (view_.lineText().trimmed().isEmpty()) {
        view_.focusLineCombo();
        return;
    }
    if (!running()) {
        view_.sortByLatency();
        openPasses_.clear();
        // Set before the thread starts, or its first shouldEnd could find the flag cleared and end
        // at once.
        running_ = true;
        startBatchThread();
        view_.setSpeedCaption(runningCaption(context_.ui.language));
        view_.setSortTimerEnabled(true);
        return;
    }
    stopBatchTest();
    view_.sortTree();
}

// Does not wait for the batch thread, which ends by itself at its next check. A wake-up it misses
// costs at most one pacing interval, since its waits are timed.
void BatchLatencyTest::stopBatchTest() {
    running_ = false;
    view_.setSpeedCaption(idleCaption(context_.ui.language));
    // Their tasks are dropped below or write nothing: none of them can complete.
    openPasses_.clear();
    wake_.notify_all();
    // Tasks not started yet would only ping to write nothing.
    pool_->dropPending();
    view_.setSortTimerEnabled(false);
}

void BatchLatencyTest::resortDuringTest() {
    view_.sortTree();
    showPoolStatus();
}

void BatchLatencyTest::showPoolStatus() {
    // Only ever called on the UI thread, so the calls are serialized already.
    view_.setPoolStatus(
        QStringLiteral("%1/%2").arg(pool_->pendingCount()).arg(pool_->threadCount()));
}

void BatchLatencyTest::startBatchThread() {
    std::lock_guard lock(threadMutex_);
    // A thread that has not yet seen the flag cleared sees it set again and carries on.
    if (threadAlive_) return;
    // One that decided to end is finishing without waiting for anything.
    if (thread_.joinable()) thread_.join();
    threadAlive_ = true;
    ++liveThreads_;
    thread_ = std::thread([this] {
        runBatchThread();
        --liveThreads_;
    });
}

// Records the decision to end under the same mutex startBatchThread uses to look at threadAlive_,
// so a restart sees either a thread that carries on or one that has given up.
bool BatchLatencyTest::shouldEnd() {
    std::lock_guard lock(threadMutex_);
    if (closing_ || !running_) threadAlive_ = false;
    return !threadAlive_;
}

// Spaces out the pings, returning early on a stop. At the default 50 ms, queueing a tree of 100
// lines takes about 5 seconds.
void BatchLatencyTest::pace() {
    std::unique_lock lock(threadMutex_);
    wake_.wait_for(lock, settings_.pacing, [this] { return closing_ || !running_; });
}

void BatchLatencyTest::runBatchThread() {
    bool sortFirst = false;
    while (!shouldEnd()) {
        const auto targets = askForPass(sortFirst);
        if (!targets) continue;
        // An empty tree has no per-line pauses, so without this one the loop would flood the UI
        // thread with requests.
        if (targets->empty()) pace();
        for (const Target& target : *targets) {
            if (shouldEnd()) break;
            pace();
            if (!running_) break;
            pool_->queue([this, target] { pingLine(target); });
        }
        sortFirst = true;
    }
    QMetaObject::invokeMethod(
        this, [this] { view_.setPoolStatus(QStringLiteral("PNA/PNA")); }, Qt::QueuedConnection);
}

std::optional<std::vector<BatchLatencyTest::Target>> BatchLatencyTest::askForPass(bool sortFirst) {
    // The tree and its records belong to the UI thread: it sorts and lists the lines there.
    auto promise = std::make_shared<std::promise<std::vector<Target>>>();
    // The queued call shares ownership of the promise, because this method may return before the
    // call has run.
    std::future<std::vector<Target>> answer = promise->get_future();
    QMetaObject::invokeMethod(
        this,
        [this, promise, sortFirst] {
            // An empty answer releases the waiting thread, which then notices the stop in
            // shouldEnd.
            if (!running_) {
                promise->set_value({});
                return;
            }
            if (sortFirst) {
                view_.sortTree();
                showPoolStatus();
            }
            promise->set_value(beginPass());
        },
        Qt::QueuedConnection);
    // Polls instead of blocking in get(): the destructor holds the UI thread in join, so the
    // queued call could not run and both would wait forever.
    while (answer.wait_for(settings_.pacing) != std::future_status::ready) {
        std::lock_guard lock(threadMutex_);
        if (closing_ || !running_) return std::nullopt;
    }
    try {
        return answer.get();
    } catch (const std::future_error&) {
        return std::nullopt;  // the request was dropped with this object's events
    }
}

// Pass numbers keep rising across restarts, so a late result of an earlier run cannot be counted
// in a new pass. A target's place is its index in open.lines; null records are skipped and take no
// place.
std::vector<BatchLatencyTest::Target> BatchLatencyTest::beginPass() {
    const int pass = ++lastPass_;
    std::vector<Target> targets;
    OpenPass open;
    for (const std::shared_ptr<LineRecord>& record : view_.lines()) {
        if (!record) continue;
        targets.push_back({record, record->ip, pass, open.lines.size()});
        open.lines.push_back({record->name, record->ip, record, {}});
    }
    // With no target there is no result that could complete the pass, so it is reported here and
    // never opened.
    if (targets.empty()) {
        emit passComplete(open.lines);
        return targets;
    }
    open.waiting = targets.size();
    openPasses_.emplace(pass, std::move(open));
    return targets;
}

// Runs on a pool thread, so it touches neither the view nor the record and only posts what it
// found.
void BatchLatencyTest::pingLine(const Target& target) {
    const platform::EchoResult result =
        icmp_.echo({target.ip, settings_.payloadSize, settings_.timeoutMs, settings_.ttl});
    QMetaObject::invokeMethod(
        this, [this, target, result] { takeResult(target, result); }, Qt::QueuedConnection);
}

void BatchLatencyTest::takeResult(const Target& target, const platform::EchoResult& result) {
    if (!running_) return;
    const LineLatency found = latencyOfEcho(result);
    // Without a socket nothing was measured at all: the line keeps what it shows, and the user
    // learns why once instead of watching every line stay unmeasured.
    if (result.status == platform::EchoStatus::NoSocket) {
        if (!target.record.expired()) tellNoSocketOnce();
    } else {
        writeToLine(target.record, found);
    }
    // Counted even without a socket or with the record gone; otherwise the pass would never reach
    // zero waiting results.
    countInPass(target, found);
}

void BatchLatencyTest::writeToLine(const std::weak_ptr<LineRecord>& line,
                                   const LineLatency& result) {
    const std::shared_ptr<LineRecord> record = line.lock();
    if (!record) return;
    // The record accumulates its counts over the passes, while countInPass stores the single
    // result.
    const LineLatency latency = withResult(record->latency, result);
    view_.writeLatency(record, latency, latencyText(latency, context_.ui.language));
}

void BatchLatencyTest::countInPass(const Target& target, const LineLatency& result) {
    const auto open = openPasses_.find(target.pass);
    if (open == openPasses_.end()) return;
    open->second.lines[target.place].latency = result;
    if (--open->second.waiting > 0) return;
    // The results are moved out and the entry erased before the signal, so a slot that stops or
    // restarts the test can clear openPasses_ without harming them.
    const LatencyPass pass = std::move(open->second.lines);
    openPasses_.erase(open);
    emit passComplete(pass);
}

void BatchLatencyTest::tellNoSocketOnce() {
    // exchange returns the old value, so only the first call gets past this line: 200 failed lines
    // give one message.
    if (std::exchange(noSocketTold_, true)) return;
    platform::Prompts* prompts = context_.env.prompts;
    if (!prompts) return;
    prompts->message(
        nullptr, platform::PromptIcon::Warning, context_.ui.title,
        context_.ui.text(
            QStringLiteral("Latency cannot be tested: this computer does not let the client send "
                           "ICMP echo requests. Run it as root, or allow ping sockets for your "
                           "group (sysctl net.ipv4.ping_group_range)."),
            QStringLiteral(
                "无法测速：本机不允许程序发送ICMP回显请求。请以root身份运行，"
                "或允许您的用户组使用ping套接字（sysctl net.ipv4.ping_group_range）。")));
}

}  // namespace vemo

/*
 * Drives BatchLatencyTest through the calls a window makes (toggle, stop, timer resort) and checks
 * what comes back: captions, sorts, thread and task counts, written delays and completed passes.
 * TestBatchView stands in for the window and logs each write, so a case can compare the log with
 * the state of the records. Most cases answer pings from a scripted ICMP that can be held, which
 * keeps a task in flight while the batch is stopped or the tree emptied. The last fixture sends
 * real pings to a responder in a network namespace and sorts a real tree model. Cases that check
 * for missing writes first wait until no task runs and then serve the event loop, because a result
 * may still be queued there.
 */
#include "lines/batch_latency_test.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <algorithm>
#include <memory>
#include <vector>

#include "core/client_context.h"
#include "lines/latency_pass.h"
#include "lines/line_record.h"
#include "lines/line_tree_model.h"
#include "platform/chinese/chinese.h"
#include "platform/icmp/linux_icmp.h"
#include "support/echo_fixture.h"
#include "support/echo_scripted_icmp.h"
#include "support/echo_wait.h"
#include "support/line_records.h"
#include "support/qt_print.h"
#include "support/scripted_prompts.h"

namespace vemo {
namespace {

using namespace std::chrono_literals;
using platform::EchoStatus;
using test::echoResult;
using test::ScriptedIcmp;
using test::waitUntil;

using test::makeLine;

// The window and tree as the batch test sees them; with a model, the tree is the real one.
class TestBatchView : public BatchLatencyView {
  public:
    // Without a model the view works on its own records and its sorts are only counted. The model
    // is held as a bare pointer and must outlive the view.
    explicit TestBatchView(LineTreeModel* model = nullptr) : model_(model) {}

    // One writeLatency() call, copied when it was made, so later passes that change the record
    // leave the logged values alone.
    struct Write {
        QString name;
        QString delay;
        // The record's running total of lost pings after this write, not the loss of this one
        // ping.
        int lostTimes;
        LineLatency latency;
    };

    // Must not be blank for a test to start; the case without a chosen line overwrites it.
    QString line = QStringLiteral("line-a");
    QString caption = QStringLiteral("Bat Speed");
    // The text expected once a batch has ended is also the start value. Waiting for it shows a
    // reset only when the status changed in between, which the start case checks first.
    QString poolStatus = QStringLiteral("PNA/PNA");
    bool timerOn = false;
    int focusCalls = 0;
    // Counted apart from sorts, so a case can tell the sort by delay at the start from the sorts
    // during and after a batch.
    int latencySorts = 0;
    int sorts = 0;
    // Together with makeLine() these are the owners of the records, so clearing the vector frees
    // them unless something else holds on.
    std::vector<std::shared_ptr<LineRecord>> records;
    std::vector<Write> writes;

    // Returns copies in the order they were written; they stay valid when further passes append to
    // the log.
    std::vector<Write> writesOf(const QString& name) const {
        std::vector<Write> found;
        std::copy_if(writes.begin(), writes.end(), std::back_inserter(found),
                     [&](const Write& write) { return write.name == name; });
        return found;
    }

    QString lineText() const override { return line; }
    void focusLineCombo() override { ++focusCalls; }
    void setSpeedCaption(const QString& text) override { caption = text; }
    void setPoolStatus(const QString& text) override { poolStatus = text; }
    void setSortTimerEnabled(bool on) override { timerOn = on; }
    void sortByLatency() override {
        ++latencySorts;
        if (model_) model_->sort(LineTreeModel::DelayColumn, Qt::AscendingOrder);
    }
    void sortTree() override {
        ++sorts;
        if (model_) model_->resort();
    }
    // With a model the lines come in its current sorted order, which then becomes the order of the
    // next pass.
    std::vector<std::shared_ptr<LineRecord>> lines() const override {
        return model_ ? model_->records() : records;
    }
    // Logs the write and then changes the record, as the window would, so a case can read the new
    // delay from the log or from the record.
    void writeLatency(const std::shared_ptr<LineRecord>& record, const LineLatency& latency,
                      const QString& text) override {
        writes.push_back({record->name, text, latency.lost, latency});
        if (model_) {
            model_->updateLatency(record, latency, text);
        } else {
            setLatency(*record, latency, text);
        }
    }

  private:
    LineTreeModel* model_;
};

// A pool of one thread: while it is held, the other tasks of a pass wait in the queue.
BatchLatencyTest::Settings oneThread() {
    // With two lines in the tree and the ICMP held, one ping runs and the other stays queued, so
    // running and pending tasks can be told apart.
    BatchLatencyTest::Settings settings;
    settings.minThreads = 1;
    settings.maxThreads = 1;
    return settings;
}

// Handles what is queued now and returns without waiting for more. Call it after the tasks have
// ended, otherwise a late result could still arrive after the check.
void serveEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// The cases sit where truncating and rounding differ: 99 ms gives 89.1 and shows 89, 111 ms gives
// 99.9 and shows 99, and 1 ms gives 0.9 and shows 0.
TEST(BatchDelayText, NinetyPercentOfTheRoundTripTruncated) {
    const std::vector<std::pair<int, QString>> cases{{0, "0"},      {1, "0"},      {10, "9"},
                                                     {99, "89"},    {100, "90"},   {111, "99"},
                                                     {1000, "900"}, {3999, "3599"}};
    for (const auto& [ms, text] : cases) EXPECT_EQ(batchDelayText(ms), text) << ms << " ms";
}

// Each case creates its BatchLatencyTest as a local, so it is destroyed before the context, view,
// ICMP and flag it was given.
class BatchLatency : public ::testing::Test {
  protected:
    void SetUp() override {
        context.ui.language = Language::English;
        view_.records = {makeLine("a", "10.0.0.1"), makeLine("b", "10.0.0.2")};
    }
    ClientContext context;
    TestBatchView view_;
    ScriptedIcmp icmp_;
    SharedFlag batchTesting;
};

TEST_F(BatchLatency, WithoutAChosenLineOnlyFocusesTheLineCombo) {
    // Text of blanks alone must count as no line, just like empty text.
    for (const char* text : {"", "   "}) {
        view_.line = text;
        BatchLatencyTest test(context, view_, icmp_, batchTesting);
        test.toggleBatchTest();
        EXPECT_EQ(view_.focusCalls, 1);
        // The view is shared by both rounds, so the count is reset for the next one to expect
        // exactly 1 again.
        view_.focusCalls = 0;
        EXPECT_FALSE(batchTesting);
        EXPECT_EQ(test.batchThreadCount(), 0);
        EXPECT_EQ(view_.caption, "Bat Speed");
        EXPECT_FALSE(view_.timerOn);
        EXPECT_EQ(view_.latencySorts, 0);
    }
}

TEST_F(BatchLatency, StartRunsUntilTheButtonStopsIt) {
    BatchLatencyTest test(context, view_, icmp_, batchTesting);
    test.toggleBatchTest();
    EXPECT_TRUE(batchTesting);
    EXPECT_EQ(view_.caption, "Pause Speed");
    EXPECT_TRUE(view_.timerOn);
    EXPECT_EQ(view_.latencySorts, 1);
    // Checked without waiting: the batch thread counts from the moment the toggle returns.
    EXPECT_EQ(test.batchThreadCount(), 1);
    // Passes go on: both lines measured twice means a second pass ran.
    ASSERT_TRUE(waitUntil([&] { return view_.writes.size() >= 4; }));
    // The scripted ICMP answers an address without a script too; its reply time scales down to the
    // text 9.
    EXPECT_EQ(view_.records[0]->delay, "9");
    EXPECT_GE(view_.sorts, 1) << "each pass ends with a sort";
    // While a batch runs the status holds two numbers, in place of the PNA/PNA it shows at rest.
    EXPECT_TRUE(QRegularExpression("^\\d+/\\d+$").match(view_.poolStatus).hasMatch())
        << view_.poolStatus.toStdString();

    // No events are served between this line and the toggle, so no pass can slip its own sort in
    // and the count must rise by exactly one.
    const int sortsBefore = view_.sorts;
    test.toggleBatchTest();
    EXPECT_FALSE(batchTesting);
    EXPECT_EQ(view_.caption, "Bat Speed");
    EXPECT_FALSE(view_.timerOn);
    EXPECT_EQ(view_.sorts, sortsBefore + 1) << "a stop by the button sorts once more";
    // The toggle does not wait for the thread to finish, so its end has to be awaited; the pool
    // status is reset after that.
    ASSERT_TRUE(waitUntil([&] { return test.batchThreadCount() == 0; }));
    ASSERT_TRUE(waitUntil([&] { return view_.poolStatus == "PNA/PNA"; }));
}

TEST_F(BatchLatency, CaptionsFollowTheLanguage) {
    context.ui.language = Language::Simplified;
    view_.caption = QStringLiteral("批量测速");
    BatchLatencyTest test(context, view_, icmp_, batchTesting);
    test.toggleBatchTest();
    EXPECT_EQ(view_.caption, QStringLiteral("暂停测速"));
    test.toggleBatchTest();
    EXPECT_EQ(view_.caption, QStringLiteral("批量测速"));
    EXPECT_FALSE(batchTesting);
}

TEST_F(BatchLatency, StopbatchtestEndsTheTestWithoutAFinalSort) {
    BatchLatencyTest test(context, view_, icmp_, batchTesting);
    test.toggleBatchTest();
    // Stops only after a result has arrived, so the case covers a batch that is really measuring.
    ASSERT_TRUE(waitUntil([&] { return !view_.writes.empty(); }));
    const int sortsBefore = view_.sorts;
    test.stopBatchTest();
    EXPECT_FALSE(batchTesting);
    EXPECT_EQ(view_.caption, "Bat Speed");
    EXPECT_FALSE(view_.timerOn);
    ASSERT_TRUE(waitUntil([&] { return test.batchThreadCount() == 0; }));
    // Gives a sort still queued by the ending batch the chance to run; without this the comparison
    // below could pass too early.
    serveEvents();
    EXPECT_EQ(view_.sorts, sortsBefore);
    EXPECT_EQ(view_.poolStatus, "PNA/PNA");
}

TEST_F(BatchLatency, ClearedFlagAloneEndsTheBatchThread) {
    // The main window's close clears only the flag.
    BatchLatencyTest test(context, view_, icmp_, batchTesting);
    test.toggleBatchTest();
    // Neither toggle nor stop is called here, so the thread has to notice the flag by itself.
    batchTesting = false;
    ASSERT_TRUE(waitUntil([&] { return test.batchThreadCount() == 0; }));
}

// Starts again while the thread of the previous start may still be winding down, and keeps the
// highest thread count seen after each step.
TEST_F(BatchLatency, QuickStopAndStartNeverMakesASecondBatchThread) {
    BatchLatencyTest test(context, view_, icmp_, batchTesting);
    int most = 0;
    for (int i = 0; i < 40; ++i) {
        test.toggleBatchTest();  // start
        most = std::max(most, test.batchThreadCount());
        test.toggleBatchTest();  // stop
        most = std::max(most, test.batchThreadCount());
        // Serving events in only one round of four mixes restarts where the old thread's end was
        // delivered with restarts where it was not.
        if (i % 4 == 0) serveEvents();
    }
    // The loop made 80 toggles and left the test stopped; this one starts it for good.
    test.toggleBatchTest();
    for (int i = 0; i < 50; ++i) {
        most = std::max(most, test.batchThreadCount());
        serveEvents();
    }
    EXPECT_LE(most, 1);
    EXPECT_EQ(test.batchThreadCount(), 1);
    EXPECT_TRUE(batchTesting);
    // The one thread that runs still measures.
    const std::size_t before = view_.writes.size();
    // Two more writes are one result for each of the two lines.
    ASSERT_TRUE(waitUntil([&] { return view_.writes.size() >= before + 2; }));
}

TEST_F(BatchLatency, TimerResortsAndShowsPoolStatus) {
    BatchLatencyTest test(context, view_, icmp_, batchTesting);
    // The batch was never started: the timer's handler sorts and shows the status whether or not a
    // test runs.
    test.resortDuringTest();
    EXPECT_EQ(view_.sorts, 1);
    EXPECT_EQ(view_.poolStatus, "0/10") << "nothing waiting, the ten threads kept when idle";
}

struct ResultCase {
    const char* what;
    platform::EchoResult result;
    // Cast to Language; 0 stands for no choice made yet and is expected to give the same text as
    // 1.
    int languageId;
    QString delay;  // "" when nothing may be written
    // How much each write adds to the record's lost count: 1 for a ping without an answer, 0 for a
    // reply.
    int lost;
};

TEST_F(BatchLatency, EachKindOfResultWritesItsText) {
    const QString unknownTraditional = platform::simpToTrad(QStringLiteral("禁ping"));
    const std::vector<ResultCase> cases{
        {"reply", echoResult(EchoStatus::Reply, 100), 2, "90", 0},
        {"reply under a millisecond", echoResult(EchoStatus::Reply, 0), 2, "0", 0},
        {"timeout, English", echoResult(EchoStatus::Timeout, 4000), 2, "Unknown", 1},
        {"timeout, Simplified", echoResult(EchoStatus::Timeout, 4000), 1, "禁ping", 1},
        {"timeout, before any choice", echoResult(EchoStatus::Timeout, 4000), 0, "禁ping", 1},
        {"timeout, Traditional", echoResult(EchoStatus::Timeout, 4000), 3, unknownTraditional, 1},
        {"unreachable", echoResult(EchoStatus::ErrorReply, 3), 2, "Unknown", 1},
        {"name not resolved", echoResult(EchoStatus::Unresolved, 0), 2, "Unknown", 1},
        {"not sent", echoResult(EchoStatus::SendFailed, 0), 2, "Unknown", 1},
        {"no socket at all", echoResult(EchoStatus::NoSocket, 0), 2, "", 0},
    };
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(c.what);
        context.ui.language = static_cast<Language>(c.languageId);
        // View, line and ICMP are new for each case, so the writes and requests counted belong to
        // that case alone.
        TestBatchView view;
        auto line = makeLine("x", "10.0.0.9");
        // A start value other than 0 shows that losses are added to the count, and that a reply
        // does not reset it.
        line->latency.lost = 3;
        view.records = {line};
        ScriptedIcmp icmp;
        icmp.script("10.0.0.9", c.result);
        BatchLatencyTest test(context, view, icmp, batchTesting);
        test.toggleBatchTest();
        // With a single line, a second request means that a second pass has begun.
        ASSERT_TRUE(waitUntil([&] { return icmp.requests() >= 2; }));
        test.stopBatchTest();
        // After this wait and the events below, the number of writes no longer changes, which the
        // lost count is computed from.
        ASSERT_TRUE(waitUntil([&] { return test.runningTasks() == 0; }));
        serveEvents();
        if (c.delay.isEmpty()) {
            EXPECT_TRUE(view.writes.empty());
            // Without a socket nothing was measured, so the line keeps its initial text and is not
            // charged with a loss.
            EXPECT_EQ(line->delay, "NA");
            EXPECT_EQ(line->latency.lost, 3);
            continue;
        }
        ASSERT_FALSE(view.writes.empty());
        EXPECT_EQ(line->delay, c.delay);
        // Two timeouts written give 3 + 1 * 2 = 5; two replies give 3 + 0 * 2 = 3.
        EXPECT_EQ(line->latency.lost, 3 + c.lost * static_cast<int>(view.writes.size()));
        // The values a request carries when the test is created without settings of its own.
        EXPECT_EQ(icmp.lastRequest().payloadSize, 56);
        EXPECT_EQ(icmp.lastRequest().timeoutMs, 4000);
        EXPECT_EQ(icmp.lastRequest().ttl, 64);
    }
}

// Without any ICMP socket nothing can be measured: the user learns why once, however many lines
// and passes come back empty.
TEST_F(BatchLatency, WithoutAnIcmpSocketTheUserIsToldOnce) {
    // Declared before the test object, so it is still there when that object is destroyed.
    test::ScriptedPrompts prompts;
    context.env.prompts = &prompts;
    for (const auto& record : view_.records)
        icmp_.script(record->ip, echoResult(EchoStatus::NoSocket, 0));
    BatchLatencyTest test(context, view_, icmp_, batchTesting);
    test.toggleBatchTest();
    // Six requests over two lines are three passes, enough for a message per line or per pass to
    // show up more than once.
    ASSERT_TRUE(waitUntil([&] { return icmp_.requests() >= 6 && !prompts.shown().isEmpty(); }));
    test.stopBatchTest();
    ASSERT_TRUE(waitUntil([&] { return test.runningTasks() == 0; }));
    serveEvents();
    ASSERT_EQ(prompts.shown().size(), 1);
    EXPECT_TRUE(prompts.shown()[0].text.contains("net.ipv4.ping_group_range"));
    EXPECT_TRUE(view_.writes.empty());
    EXPECT_EQ(view_.records[0]->delay, "NA");
}

TEST_F(BatchLatency, TasksOfAStoppedBatchAreDroppedAndWriteNothing) {
    // Held before the start, so that the first ping cannot finish before the stop.
    icmp_.hold();
    BatchLatencyTest test(context, view_, icmp_, batchTesting, oneThread());
    test.toggleBatchTest();
    ASSERT_TRUE(waitUntil([&] { return test.runningTasks() == 1 && test.pendingTasks() >= 1; }));
    test.stopBatchTest();
    // Checked without waiting: the stop itself empties the queue.
    EXPECT_EQ(test.pendingTasks(), 0);
    // Released only after the stop, so the answer comes back to a batch that has ended and must be
    // dropped.
    icmp_.release();
    ASSERT_TRUE(waitUntil([&] { return test.runningTasks() == 0; }));
    serveEvents();
    EXPECT_TRUE(view_.writes.empty());
    // Only the ping already under way was sent; the queued one for the second line never reached
    // the ICMP.
    EXPECT_EQ(icmp_.requests(), 1);
    EXPECT_EQ(view_.records[0]->delay, "NA");
}

TEST_F(BatchLatency, RecordFreedWhileItsPingRunsIsNeverTouched) {
    icmp_.hold();
    BatchLatencyTest test(context, view_, icmp_, batchTesting);
    test.toggleBatchTest();
    // The ping has to be in flight before the records go, or the task would not be caught in the
    // middle.
    ASSERT_TRUE(waitUntil([&] { return test.runningTasks() >= 1; }));
    // The tree lets go of its nodes; nothing else holds them.
    std::weak_ptr<LineRecord> first = view_.records[0];
    view_.records.clear();
    // Expired while the ping still runs: neither the task nor the pass keeps the record alive, so
    // a late result must look for it and find it gone.
    EXPECT_TRUE(first.expired());
    icmp_.release();
    ASSERT_TRUE(waitUntil([&] { return test.runningTasks() == 0; }));
    serveEvents();
    // The batch is still running here, so it is the missing record, not a stop, that prevents the
    // write.
    EXPECT_TRUE(view_.writes.empty());
    test.stopBatchTest();
}

TEST_F(BatchLatency, EmptyTreeStillEndsWhenStopped) {
    view_.records.clear();
    BatchLatencyTest test(context, view_, icmp_, batchTesting);
    test.toggleBatchTest();
    // Only the sort at the end of a pass counts here, since the sort at the start goes to
    // latencySorts. Two of them mean two passes without a line.
    ASSERT_TRUE(waitUntil([&] { return view_.sorts >= 2; })) << "empty passes go on";
    test.toggleBatchTest();
    ASSERT_TRUE(waitUntil([&] { return test.batchThreadCount() == 0; }));
    EXPECT_EQ(icmp_.requests(), 0);
}

// The passes a test completed, as handed on.
struct CompletedPasses {
    explicit CompletedPasses(BatchLatencyTest& test) {
        // Connected without a receiver object, so Qt runs the lambda in the thread that emits the
        // signal. It keeps a copy of each pass.
        QObject::connect(&test, &BatchLatencyTest::passComplete,
                         [this](const LatencyPass& pass) { passes.push_back(pass); });
    }
    std::vector<LatencyPass> passes;
};

QStringList namesOf(const LatencyPass& pass) {
    QStringList names;
    for (const MeasuredLine& line : pass) names.push_back(line.name);
    return names;
}

TEST_F(BatchLatency, APassCompletesOnceEveryLineHasItsResult) {
    using State = LineLatency::State;
    // Slow and silent lines stand before the fast ones, so the order of the pass can be told from
    // the order of speed.
    view_.records = {makeLine("slow", "10.0.0.1"), makeLine("silent", "10.0.0.2"),
                     makeLine("fast", "10.0.0.3"), makeLine("socketless", "10.0.0.4"),
                     makeLine("also-fast", "10.0.0.5")};
    icmp_.script("10.0.0.1", echoResult(EchoStatus::Reply, 300));
    icmp_.script("10.0.0.2", echoResult(EchoStatus::Timeout, 4000));
    icmp_.script("10.0.0.3", echoResult(EchoStatus::Reply, 50));
    icmp_.script("10.0.0.4", echoResult(EchoStatus::NoSocket, 0));
    icmp_.script("10.0.0.5", echoResult(EchoStatus::Reply, 50));
    BatchLatencyTest test(context, view_, icmp_, batchTesting);
    // Whether every line but the socketless one had a result written when a pass was handed on.
    std::vector<bool> writtenAtCompletion;
    // Connected before CompletedPasses, and Qt calls slots in the order of connection, so this
    // entry exists by the time the pass is stored.
    QObject::connect(&test, &BatchLatencyTest::passComplete, [&] {
        writtenAtCompletion.push_back(
            std::all_of(view_.records.begin(), view_.records.end(), [](const auto& record) {
                // The socketless line is left out because it is never written; waiting for its
                // sent count would fail even for a correct pass.
                return record->name == "socketless" || record->latency.sent >= 1;
            }));
    });
    CompletedPasses completed(test);
    test.toggleBatchTest();
    // Passes go on after the first completes, each handed on by itself.
    ASSERT_TRUE(waitUntil([&] { return completed.passes.size() >= 2; }))
        << "no two passes completed; writes: " << view_.writes.size();
    test.stopBatchTest();

    const LatencyPass& first = completed.passes[0];
    ASSERT_EQ(namesOf(first), (QStringList{"slow", "silent", "fast", "socketless", "also-fast"}));
    // The fields are state, scaled delay, lost and sent: a reply after 300 ms gives 270, none lost
    // of one sent.
    EXPECT_EQ(first[0].latency, (LineLatency{State::Measured, 270, 0, 1}));
    EXPECT_EQ(first[1].latency, (LineLatency{State::NoAnswer, 0, 1, 1}));
    EXPECT_EQ(first[2].latency, (LineLatency{State::Measured, 45, 0, 1}));
    EXPECT_EQ(first[3].latency, LineLatency{}) << "no request could be made";
    EXPECT_EQ(first[4].latency, (LineLatency{State::Measured, 45, 0, 1}));
    EXPECT_EQ(first[2].ip, "10.0.0.3");
    // The pass refers to the record weakly, so keeping a pass does not keep a removed line alive.
    EXPECT_EQ(first[2].record.lock(), view_.records[2]);
    EXPECT_TRUE(writtenAtCompletion[0]) << "a result of the first pass came after it completed";
    EXPECT_EQ(completed.passes[1].size(), 5u);

    const std::optional<MeasuredLine> fastest = fastestLine(first);
    ASSERT_TRUE(fastest.has_value());
    EXPECT_EQ(fastest->name, "fast") << "of two equal delays the first in the tree's order";

    // The records add up the passes; a pass's own results stay one request each.
    ASSERT_TRUE(waitUntil([&] { return test.runningTasks() == 0; }));
    serveEvents();
    EXPECT_GE(view_.records[1]->latency.lost, 2);
    // This line never answers, so each request sent is also one lost.
    EXPECT_EQ(view_.records[1]->latency.lost, view_.records[1]->latency.sent);
    EXPECT_EQ(completed.passes[1][1].latency.lost, 1);
    EXPECT_EQ(view_.records[3]->delay, "NA");
}

TEST_F(BatchLatency, AStoppedPassNeverCompletes) {
    icmp_.hold();
    BatchLatencyTest test(context, view_, icmp_, batchTesting, oneThread());
    CompletedPasses completed(test);
    test.toggleBatchTest();
    ASSERT_TRUE(waitUntil([&] { return test.runningTasks() == 1 && test.pendingTasks() >= 1; }));
    test.stopBatchTest();
    icmp_.release();
    ASSERT_TRUE(waitUntil([&] { return test.runningTasks() == 0; }));
    // Both the tasks and the batch thread must have ended, otherwise a completion could still come
    // after the check below.
    ASSERT_TRUE(waitUntil([&] { return test.batchThreadCount() == 0; }));
    serveEvents();
    EXPECT_TRUE(completed.passes.empty());

    // Started again, the results of the stopped pass count for none of the new ones.
    test.toggleBatchTest();
    ASSERT_TRUE(waitUntil([&] { return !completed.passes.empty(); }));
    test.stopBatchTest();
    EXPECT_EQ(namesOf(completed.passes[0]), (QStringList{"a", "b"}));
    // A result carried over from the stopped pass would show here as a second request.
    for (const MeasuredLine& line : completed.passes[0]) EXPECT_EQ(line.latency.sent, 1);
}

TEST_F(BatchLatency, AnEmptyTreeCompletesEmptyPasses) {
    view_.records.clear();
    BatchLatencyTest test(context, view_, icmp_, batchTesting);
    CompletedPasses completed(test);
    test.toggleBatchTest();
    ASSERT_TRUE(waitUntil([&] { return !completed.passes.empty(); }));
    test.stopBatchTest();
    EXPECT_TRUE(completed.passes[0].empty());
    // An empty pass has no fastest line, so callers must check the result before using it.
    EXPECT_FALSE(fastestLine(completed.passes[0]).has_value());
}

// Whether the test runs is its own state: the caption is only ever written.
TEST_F(BatchLatency, RunningIsAFlagNotTheCaption) {
    BatchLatencyTest test(context, view_, icmp_, batchTesting);
    EXPECT_FALSE(test.running());
    // The caption already says running before the start; a toggle that went by the text would stop
    // instead.
    view_.caption = QStringLiteral("Pause Speed");
    test.toggleBatchTest();
    EXPECT_TRUE(test.running()) << "a caption that says it runs does not stop a test not running";
    EXPECT_TRUE(batchTesting);
    // The language changes while it runs; the caption set before no longer matches a running
    // caption, and the button still stops it.
    context.ui.language = Language::Simplified;
    test.toggleBatchTest();
    EXPECT_FALSE(test.running());
    EXPECT_FALSE(batchTesting);
    // The stopped caption is chosen in the language at the time of the stop, not the one the test
    // was started in.
    EXPECT_EQ(view_.caption, QStringLiteral("批量测速"));
    ASSERT_TRUE(waitUntil([&] { return test.batchThreadCount() == 0; }));

    test.toggleBatchTest();
    EXPECT_TRUE(test.running());
    // The exit path clears the flag alone.
    batchTesting = false;
    EXPECT_FALSE(test.running());
    ASSERT_TRUE(waitUntil([&] { return test.batchThreadCount() == 0; }));
}

// Against real ICMP: lines answered by the echo responder in a namespace of the test's own,
// shown by the real line tree model.
class BatchLatencyOverIcmp : public test::WithEchoNamespace<> {
  protected:
    void prepare() override {
        context.ui.language = Language::English;
        // Each entry is an address and its reply delay in milliseconds; never leaves the ping
        // unanswered until it times out.
        startResponder({"127.0.0.2=100", "127.0.0.3=250", "127.0.0.4=never"});
        model_.setRecords({makeLine("silent", "127.0.0.4"), makeLine("slow", "127.0.0.3"),
                           makeLine("nowhere", "no-such-line.invalid"),
                           makeLine("fast", "127.0.0.2")});
        // Descending names give slow, silent, nowhere, fast, which puts the fastest line last, so
        // naming the first line of the pass would be wrong.
        model_.sort(LineTreeModel::NameColumn, Qt::DescendingOrder);
    }
    QString delayOf(const QString& name) const {
        for (const auto& record : model_.records()) {
            if (record->name == name) return record->delay;
        }
        // Empty text for an unknown name differs from the NA of a line not yet measured.
        return {};
    }
    QStringList namesInOrder() const {
        QStringList names;
        for (const auto& record : model_.records()) names << record->name;
        return names;
    }

    ClientContext context;
    SharedFlag batchTesting;
    LineTreeModel model_;
    // Declared after model_, so the view is destroyed before the model it points to.
    TestBatchView view_{&model_};
};

TEST_F(BatchLatencyOverIcmp, TheFirstPassNamesTheFastestLine) {
    using State = LineLatency::State;
    // Pings are sent inside the namespace by its name, because the responder answers there.
    platform::LinuxIcmp icmp({platform::IcmpSocketKind::Automatic, ns_->name()});
    BatchLatencyTest::Settings settings;
    settings.timeoutMs = 1000;  // the silent line's wait; no delay here comes near it
    BatchLatencyTest test(context, view_, icmp, batchTesting, settings);
    CompletedPasses completed(test);
    test.toggleBatchTest();
    ASSERT_TRUE(waitUntil([&] { return !completed.passes.empty(); }))
        << "no pass completed; writes: " << view_.writes.size();
    test.stopBatchTest();
    const LatencyPass& pass = completed.passes[0];
    // All unmeasured when it began: the latency sort kept the names' descending order.
    ASSERT_EQ(namesOf(pass), (QStringList{"slow", "silent", "nowhere", "fast"}));
    EXPECT_EQ(pass[0].latency.state, State::Measured);
    // 250 ms * 0.9 = 225. Only a lower bound is checked, since a busy machine can make a reply
    // later but not earlier.
    EXPECT_GE(pass[0].latency.delayMs, 225);
    EXPECT_EQ(pass[1].latency.state, State::NoAnswer);
    // A name that does not resolve counts as no answer, unlike a missing socket, which leaves the
    // line unmeasured.
    EXPECT_EQ(pass[2].latency.state, State::NoAnswer);
    EXPECT_EQ(pass[3].latency.state, State::Measured);
    EXPECT_GE(pass[3].latency.delayMs, 90);
    const std::optional<MeasuredLine> fastest = fastestLine(pass);
    ASSERT_TRUE(fastest.has_value());
    EXPECT_EQ(fastest->name, "fast");
}

TEST_F(BatchLatencyOverIcmp, LatenciesFillInScaledAndUnmeasuredLinesSortLast) {
    platform::LinuxIcmp icmp({platform::IcmpSocketKind::Automatic, ns_->name()});
    BatchLatencyTest test(context, view_, icmp, batchTesting);
    test.toggleBatchTest();
    // The start itself switched the tree from sorting by name to sorting by delay.
    EXPECT_EQ(model_.sortColumn(), LineTreeModel::DelayColumn);
    EXPECT_EQ(model_.sortOrder(), Qt::AscendingOrder);

    ASSERT_TRUE(waitUntil(
        [&] { return !view_.writesOf("fast").empty() && !view_.writesOf("slow").empty(); }));
    // Sorts by hand instead of waiting for the pass to end, which the silent line holds up until
    // its timeout.
    test.resortDuringTest();
    const QStringList order = namesInOrder();
    // Only the first two places are fixed; the order of the two lines without a delay is left
    // open.
    EXPECT_EQ(order.mid(0, 2), (QStringList{"fast", "slow"})) << order.join(",").toStdString();

    // A path delays at least its 100 ms (250 ms), shown scaled by 0.9; how a reply's time
    // becomes the text is proven above with scripted replies, free of the machine's load.
    for (const auto& write : view_.writesOf("fast")) EXPECT_GE(write.delay.toInt(), 90);
    for (const auto& write : view_.writesOf("slow")) EXPECT_GE(write.delay.toInt(), 225);

    ASSERT_TRUE(waitUntil([&] { return !view_.writesOf("silent").empty(); }));
    EXPECT_EQ(delayOf("silent"), "Unknown");
    EXPECT_EQ(delayOf("nowhere"), "Unknown");
    const auto lostWrites = view_.writesOf("silent");
    // No ping to this line is answered, so the last running total equals the number of writes.
    EXPECT_EQ(lostWrites.back().lostTimes, static_cast<int>(lostWrites.size()));

    context.ui.language = Language::Simplified;
    const std::size_t before = view_.writesOf("silent").size();
    // The count was taken after the language changed, so the next write must already carry the new
    // text while the same batch runs on.
    ASSERT_TRUE(waitUntil([&] { return view_.writesOf("silent").size() > before; }));
    EXPECT_EQ(delayOf("silent"), QStringLiteral("禁ping"));
    test.resortDuringTest();
    EXPECT_EQ(namesInOrder().mid(0, 2), (QStringList{"fast", "slow"}));

    view_.caption = QStringLiteral("暂停测速");
    test.toggleBatchTest();
    EXPECT_FALSE(batchTesting);
    EXPECT_EQ(view_.caption, QStringLiteral("批量测速"));
    ASSERT_TRUE(waitUntil([&] { return view_.poolStatus == "PNA/PNA"; }));
}

}  // namespace
}  // namespace vemo

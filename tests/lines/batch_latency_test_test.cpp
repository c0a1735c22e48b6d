#include "lines/batch_latency_test.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <algorithm>
#include <memory>
#include <vector>

#include "core/client_context.h"
#include "lines/line_record.h"
#include "lines/line_tree_model.h"
#include "platform/chinese/chinese.h"
#include "platform/icmp/linux_icmp.h"
#include "support/echo_fixture.h"
#include "support/echo_scripted_icmp.h"
#include "support/echo_wait.h"
#include "support/line_records.h"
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
    explicit TestBatchView(LineTreeModel* model = nullptr) : model_(model) {}

    struct Write {
        QString name;
        QString delay;
        int lostTimes;
    };

    QString line = QStringLiteral("line-a");
    QString caption = QStringLiteral("Bat Speed");
    QString poolStatus = QStringLiteral("PNA/PNA");
    bool timerOn = false;
    int focusCalls = 0;
    int latencySorts = 0;
    int sorts = 0;
    std::vector<std::shared_ptr<LineRecord>> records;
    std::vector<Write> writes;

    std::vector<Write> writesOf(const QString& name) const {
        std::vector<Write> found;
        std::copy_if(writes.begin(), writes.end(), std::back_inserter(found),
                     [&](const Write& write) { return write.name == name; });
        return found;
    }

    QString lineText() const override { return line; }
    void focusLineCombo() override { ++focusCalls; }
    QString speedCaption() const override { return caption; }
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
    std::vector<std::shared_ptr<LineRecord>> lines() const override {
        return model_ ? model_->records() : records;
    }
    void writeLatency(const std::shared_ptr<LineRecord>& record, const QString& delay,
                      int lostTimes) override {
        writes.push_back({record->name, delay, lostTimes});
        if (model_) {
            model_->updateLatency(record, delay, lostTimes);
        } else {
            record->delay = delay;
            record->lostTimes = lostTimes;
        }
    }

  private:
    LineTreeModel* model_;
};

void serveEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

TEST(BatchDelayText, NinetyPercentOfTheRoundTripTruncated) {
    const std::vector<std::pair<int, QString>> cases{{0, "0"},      {1, "0"},      {10, "9"},
                                                     {99, "89"},    {100, "90"},   {111, "99"},
                                                     {1000, "900"}, {3999, "3599"}};
    for (const auto& [ms, text] : cases) EXPECT_EQ(batchDelayText(ms), text) << ms << " ms";
}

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
    for (const char* text : {"", "   "}) {
        view_.line = text;
        BatchLatencyTest test(context, view_, icmp_, batchTesting);
        test.toggleBatchTest();
        EXPECT_EQ(view_.focusCalls, 1);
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
    EXPECT_EQ(test.batchThreadCount(), 1);
    // Passes go on: both lines measured twice means a second pass ran.
    ASSERT_TRUE(waitUntil([&] { return view_.writes.size() >= 4; }));
    EXPECT_EQ(view_.records[0]->delay, "9");
    EXPECT_GE(view_.sorts, 1) << "each pass ends with a sort";
    EXPECT_TRUE(QRegularExpression("^\\d+/\\d+$").match(view_.poolStatus).hasMatch())
        << view_.poolStatus.toStdString();

    const int sortsBefore = view_.sorts;
    test.toggleBatchTest();
    EXPECT_FALSE(batchTesting);
    EXPECT_EQ(view_.caption, "Bat Speed");
    EXPECT_FALSE(view_.timerOn);
    EXPECT_EQ(view_.sorts, sortsBefore + 1) << "a stop by the button sorts once more";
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
    ASSERT_TRUE(waitUntil([&] { return !view_.writes.empty(); }));
    const int sortsBefore = view_.sorts;
    test.stopBatchTest();
    EXPECT_FALSE(batchTesting);
    EXPECT_EQ(view_.caption, "Bat Speed");
    EXPECT_FALSE(view_.timerOn);
    ASSERT_TRUE(waitUntil([&] { return test.batchThreadCount() == 0; }));
    serveEvents();
    EXPECT_EQ(view_.sorts, sortsBefore);
    EXPECT_EQ(view_.poolStatus, "PNA/PNA");
}

TEST_F(BatchLatency, ClearedFlagAloneEndsTheBatchThread) {
    // The main window's close clears only the flag.
    BatchLatencyTest test(context, view_, icmp_, batchTesting);
    test.toggleBatchTest();
    batchTesting = false;
    ASSERT_TRUE(waitUntil([&] { return test.batchThreadCount() == 0; }));
}

TEST_F(BatchLatency, QuickStopAndStartNeverMakesASecondBatchThread) {
    BatchLatencyTest test(context, view_, icmp_, batchTesting);
    int most = 0;
    for (int i = 0; i < 40; ++i) {
        test.toggleBatchTest();  // start
        most = std::max(most, test.batchThreadCount());
        test.toggleBatchTest();  // stop
        most = std::max(most, test.batchThreadCount());
        if (i % 4 == 0) serveEvents();
    }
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
    ASSERT_TRUE(waitUntil([&] { return view_.writes.size() >= before + 2; }));
}

TEST_F(BatchLatency, TimerResortsAndShowsPoolStatus) {
    BatchLatencyTest test(context, view_, icmp_, batchTesting);
    test.resortDuringTest();
    EXPECT_EQ(view_.sorts, 1);
    EXPECT_EQ(view_.poolStatus, "0/10") << "nothing waiting, the ten threads kept when idle";
}

struct ResultCase {
    const char* what;
    platform::EchoResult result;
    int languageId;
    QString delay;  // "" when nothing may be written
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
        TestBatchView view;
        auto line = makeLine("x", "10.0.0.9");
        line->lostTimes = 3;
        view.records = {line};
        ScriptedIcmp icmp;
        icmp.script("10.0.0.9", c.result);
        BatchLatencyTest test(context, view, icmp, batchTesting);
        test.toggleBatchTest();
        ASSERT_TRUE(waitUntil([&] { return icmp.requests() >= 2; }));
        test.stopBatchTest();
        ASSERT_TRUE(waitUntil([&] { return test.runningTasks() == 0; }));
        serveEvents();
        if (c.delay.isEmpty()) {
            EXPECT_TRUE(view.writes.empty());
            EXPECT_EQ(line->delay, "NA");
            EXPECT_EQ(line->lostTimes, 3);
            continue;
        }
        ASSERT_FALSE(view.writes.empty());
        EXPECT_EQ(line->delay, c.delay);
        EXPECT_EQ(line->lostTimes, 3 + c.lost * static_cast<int>(view.writes.size()));
        EXPECT_EQ(icmp.lastRequest().payloadSize, 56);
        EXPECT_EQ(icmp.lastRequest().timeoutMs, 4000);
        EXPECT_EQ(icmp.lastRequest().ttl, 64);
    }
}

// Without any ICMP socket nothing can be measured: the user learns why once, however many lines
// and passes come back empty.
TEST_F(BatchLatency, WithoutAnIcmpSocketTheUserIsToldOnce) {
    test::ScriptedPrompts prompts;
    context.env.prompts = &prompts;
    for (const auto& record : view_.records)
        icmp_.script(record->ip, echoResult(EchoStatus::NoSocket, 0));
    BatchLatencyTest test(context, view_, icmp_, batchTesting);
    test.toggleBatchTest();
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
    BatchLatencyTest::Settings oneThread;
    oneThread.minThreads = 1;
    oneThread.maxThreads = 1;
    icmp_.hold();
    BatchLatencyTest test(context, view_, icmp_, batchTesting, oneThread);
    test.toggleBatchTest();
    ASSERT_TRUE(waitUntil([&] { return test.runningTasks() == 1 && test.pendingTasks() >= 1; }));
    test.stopBatchTest();
    EXPECT_EQ(test.pendingTasks(), 0);
    icmp_.release();
    ASSERT_TRUE(waitUntil([&] { return test.runningTasks() == 0; }));
    serveEvents();
    EXPECT_TRUE(view_.writes.empty());
    EXPECT_EQ(icmp_.requests(), 1);
    EXPECT_EQ(view_.records[0]->delay, "NA");
}

TEST_F(BatchLatency, RecordFreedWhileItsPingRunsIsNeverTouched) {
    icmp_.hold();
    BatchLatencyTest test(context, view_, icmp_, batchTesting);
    test.toggleBatchTest();
    ASSERT_TRUE(waitUntil([&] { return test.runningTasks() >= 1; }));
    // The tree lets go of its nodes; nothing else holds them.
    std::weak_ptr<LineRecord> first = view_.records[0];
    view_.records.clear();
    EXPECT_TRUE(first.expired());
    icmp_.release();
    ASSERT_TRUE(waitUntil([&] { return test.runningTasks() == 0; }));
    serveEvents();
    EXPECT_TRUE(view_.writes.empty());
    test.stopBatchTest();
}

TEST_F(BatchLatency, EmptyTreeStillEndsWhenStopped) {
    view_.records.clear();
    BatchLatencyTest test(context, view_, icmp_, batchTesting);
    test.toggleBatchTest();
    ASSERT_TRUE(waitUntil([&] { return view_.sorts >= 2; })) << "empty passes go on";
    test.toggleBatchTest();
    ASSERT_TRUE(waitUntil([&] { return test.batchThreadCount() == 0; }));
    EXPECT_EQ(icmp_.requests(), 0);
}

// Against real ICMP: lines answered by the echo responder in a namespace of the test's own,
// shown by the real line tree model.
class BatchLatencyOverIcmp : public test::WithEchoNamespace<> {
  protected:
    void prepare() override {
        context.ui.language = Language::English;
        startResponder({"127.0.0.2=100", "127.0.0.3=250", "127.0.0.4=never"});
        model_.setRecords({makeLine("silent", "127.0.0.4"), makeLine("slow", "127.0.0.3"),
                           makeLine("nowhere", "no-such-line.invalid"),
                           makeLine("fast", "127.0.0.2")});
        model_.sort(LineTreeModel::NameColumn, Qt::DescendingOrder);
    }
    QString delayOf(const QString& name) const {
        for (const auto& record : model_.records()) {
            if (record->name == name) return record->delay;
        }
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
    TestBatchView view_{&model_};
};

TEST_F(BatchLatencyOverIcmp, LatenciesFillInScaledAndUnmeasuredLinesSortLast) {
    platform::LinuxIcmp icmp({platform::IcmpSocketKind::Automatic, ns_->name()});
    BatchLatencyTest test(context, view_, icmp, batchTesting);
    test.toggleBatchTest();
    EXPECT_EQ(model_.sortColumn(), LineTreeModel::DelayColumn);
    EXPECT_EQ(model_.sortOrder(), Qt::AscendingOrder);

    ASSERT_TRUE(waitUntil(
        [&] { return !view_.writesOf("fast").empty() && !view_.writesOf("slow").empty(); }));
    test.resortDuringTest();
    const QStringList order = namesInOrder();
    EXPECT_EQ(order.mid(0, 2), (QStringList{"fast", "slow"})) << order.join(",").toStdString();

    // A path delays at least its 100 ms (250 ms), shown scaled by 0.9; how a reply's time
    // becomes the text is proven above with scripted replies, free of the machine's load.
    for (const auto& write : view_.writesOf("fast")) EXPECT_GE(write.delay.toInt(), 90);
    for (const auto& write : view_.writesOf("slow")) EXPECT_GE(write.delay.toInt(), 225);

    ASSERT_TRUE(waitUntil([&] { return !view_.writesOf("silent").empty(); }));
    EXPECT_EQ(delayOf("silent"), "Unknown");
    EXPECT_EQ(delayOf("nowhere"), "Unknown");
    const auto lostWrites = view_.writesOf("silent");
    EXPECT_EQ(lostWrites.back().lostTimes, static_cast<int>(lostWrites.size()));

    context.ui.language = Language::Simplified;
    const std::size_t before = view_.writesOf("silent").size();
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

#include "lines/single_latency_test.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>

#include "core/client_context.h"
#include "core/service_settings.h"
#include "demo_encoders.h"
#include "platform/chinese/chinese.h"
#include "platform/icmp/linux_icmp.h"
#include "support/echo_fixture.h"
#include "support/echo_scripted_icmp.h"
#include "support/scripted_prompts.h"

namespace vemo {
namespace {

using platform::EchoStatus;
using test::echoResult;
using test::ScriptedIcmp;

class TestSingleView : public SingleLatencyView {
  public:
    // Moved off the origin so that the dialog's place, window position plus (300, 20), comes out
    // as (400, 70) and cannot be confused with the bare offset.
    TestSingleView() { window.move(100, 50); }

    QString line = QStringLiteral("line-a");
    std::map<QString, QString> values;
    int focusCalls = 0;
    QList<bool> cesuStates;
    QWidget window;

    QString lineText() const override { return line; }
    void focusLineCombo() override { ++focusCalls; }
    // A name without a value gives an empty string, which is how a line missing from the store is
    // played.
    QString lineValue(const QString& name) const override {
        const auto found = values.find(name);
        return found == values.end() ? QString() : found->second;
    }
    // Keeps every change in order, so a test can tell "off, then on" from a button that was never
    // touched.
    void setCesuEnabled(bool on) override { cesuStates << on; }
    // The getter is const but has to hand out a changeable widget, hence the cast.
    QWidget* mainWindow() const override { return const_cast<QWidget*>(&window); }
};

// The rows listed so far, or none while the dialog has not been created.
QStringList listed(const SingleLatencyTest& test) {
    QStringList lines;
    if (!test.dialog()) return lines;
    for (int i = 0; i < test.dialog()->replyList->count(); ++i) {
        lines << test.dialog()->replyList->item(i)->text();
    }
    return lines;
}

TEST(IcmpReplyLine, FormatsByRoundTripTime) {
    // The cases sit on the edges: only 0 gives the "<10" form, 1 already shows its number, 999 is
    // the last time listed and 1000 the first that counts as timed out.
    const std::vector<std::pair<int, QString>> cases{
        {0, "line-a:  time<10 ms"},    {1, "line-a:  time=1 ms"},    {23, "line-a:  time=23 ms"},
        {999, "line-a:  time=999 ms"}, {1000, "Request timed out."}, {4000, "Request timed out."},
    };
    for (const auto& [ms, text] : cases) EXPECT_EQ(icmpReplyLine("line-a", ms), text) << ms;
}

class SingleLatency : public ::testing::Test {
  protected:
    void SetUp() override {
        context.ui.language = Language::English;
        QString error;
        settings_ =
            loadServiceSettings(QStringLiteral(VEMO_SOURCE_DIR "/config/service.ini"), &error);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // settings.
        ASSERT_TRUE(settings_) << error.toStdString();
        // The context holds plain pointers to the settings and the prompts. Both are declared
        // ahead of it in the fixture and so outlive it.
        context.env.service = &*settings_;
        context.env.prompts = &prompts_;
    }

    // A line list value whose first field is address, encoded as the service does.
    QString valueFor(const QString& address) const {
        // Encoded with the schedule from the same settings the test reads, so that decoding gives
        // the address back. The remaining fields are fixed filler.
        return demo::encodeAddress(demo::bytesAsText(address), settings_->addressSchedule) +
               QStringLiteral(",98%,1,0");
    }
    void chooseLine(const QString& line, const QString& address) {
        view_.line = line;
        view_.values[line] = valueFor(address);
    }

    std::optional<ServiceSettings> settings_;
    test::ScriptedPrompts prompts_;
    ClientContext context;
    TestSingleView view_;
};

TEST_F(SingleLatency, NoChosenLineOnlyFocusesTheLineCombo) {
    ScriptedIcmp icmp;
    SingleLatencyTest test(context, view_, icmp);
    // Empty text, blanks and the two placeholder entries all count as no choice.
    for (const QString& line : {QString(""), QString("  "), QStringLiteral("请选择服务器"),
                                QStringLiteral("--选择服务器--")}) {
        view_.line = line;
        view_.focusCalls = 0;
        test.startSingleTest();
        EXPECT_EQ(view_.focusCalls, 1) << line.toStdString();
    }
    // The way out comes before any work: nothing is sent, the button is not switched and no dialog
    // is shown.
    EXPECT_EQ(icmp.requests(), 0);
    EXPECT_TRUE(view_.cesuStates.isEmpty());
    EXPECT_TRUE(!test.dialog() || !test.dialog()->isVisible());
}

TEST_F(SingleLatency, SevenEchoesListedInThePlacedDialog) {
    ScriptedIcmp icmp;
    icmp.script("10.1.2.3", echoResult(EchoStatus::Reply, 23));
    // The value is stored under the full text "line-a,backup", while the rows show only the part
    // before the comma.
    chooseLine("line-a,backup", "10.1.2.3");
    SingleLatencyTest test(context, view_, icmp);
    test.createDialog();
    test.startSingleTest();
    EXPECT_EQ(listed(test), QStringList(7, "line-a:  time=23 ms"));
    EXPECT_EQ(icmp.requests(), 7);
    EXPECT_EQ(icmp.lastRequest().host, "10.1.2.3");
    // The payload is 24 bytes; with the 8 bytes of the ICMP header the message comes to 32.
    EXPECT_EQ(icmp.lastRequest().payloadSize + 8, 32);
    EXPECT_EQ(icmp.lastRequest().timeoutMs, 1000);
    // The button is off for the whole series and on again once, not switched for each request.
    EXPECT_EQ(view_.cesuStates, (QList<bool>{false, true}));
    ASSERT_TRUE(test.dialog()->isVisible());
    EXPECT_FALSE(test.dialog()->isModal());
    EXPECT_EQ(test.dialog()->pos(), view_.window.pos() + QPoint(300, 20));
    EXPECT_FALSE(test.seriesRunning());
    EXPECT_TRUE(prompts_.shown().isEmpty());
}

TEST_F(SingleLatency, ResultsAreListedByTheirTime) {
    const std::vector<std::pair<platform::EchoResult, QString>> cases{
        {echoResult(EchoStatus::Reply, 0), "line-a:  time<10 ms"},
        {echoResult(EchoStatus::ErrorReply, 3), "line-a:  time=3 ms"},
        {echoResult(EchoStatus::Timeout, 1000), "Request timed out."},
    };
    for (const auto& [result, text] : cases) {
        ScriptedIcmp icmp;
        icmp.script("10.1.2.3", result);
        chooseLine("line-a", "10.1.2.3");
        // Declared after the ICMP layer it refers to, and therefore destroyed before it in each
        // round. No dialog is created here, as starting the series does so when there is none.
        SingleLatencyTest test(context, view_, icmp);
        test.startSingleTest();
        EXPECT_EQ(listed(test), QStringList(7, text));
    }
}

TEST_F(SingleLatency, RequestThatCannotBeMadeEndsTheSeries) {
    // These outcomes mean no echo was sent at all, so unlike a timeout they add no row and stop
    // the series after the first request.
    for (EchoStatus status :
         {EchoStatus::Unresolved, EchoStatus::SendFailed, EchoStatus::NoSocket}) {
        ScriptedIcmp icmp;
        icmp.script("10.1.2.3", echoResult(status, 0));
        chooseLine("line-a", "10.1.2.3");
        // The view is shared by all rounds, so the states of the round before have to go.
        view_.cesuStates.clear();
        SingleLatencyTest test(context, view_, icmp);
        test.startSingleTest();
        EXPECT_EQ(icmp.requests(), 1);
        EXPECT_TRUE(listed(test).isEmpty());
        EXPECT_EQ(view_.cesuStates, (QList<bool>{false, true})) << "cesu enabled again";
    }
}

TEST_F(SingleLatency, LineMissingFromTheStoreWarnsAndEndsAtTheFirstRequest) {
    platform::LinuxIcmp icmp;  // an empty address never leaves the host
    view_.line = QStringLiteral("gone");
    SingleLatencyTest test(context, view_, icmp);
    test.startSingleTest();
    // One warning for the whole series, in English because the fixture sets that language.
    ASSERT_EQ(prompts_.shown().size(), 1);
    EXPECT_EQ(prompts_.shown()[0].text, "Error occurred, please close the program to run");
    EXPECT_EQ(prompts_.shown()[0].icon, platform::PromptIcon::Warning);
    EXPECT_TRUE(listed(test).isEmpty());
    EXPECT_EQ(view_.cesuStates, (QList<bool>{false, true}));
}

TEST_F(SingleLatency, RetryClearsTheListAndRunsAFreshSeries) {
    ScriptedIcmp icmp;
    chooseLine("line-a", "10.1.2.3");
    SingleLatencyTest test(context, view_, icmp);
    test.startSingleTest();
    ASSERT_EQ(listed(test).size(), 7);
    test.dialog()->retryButton->click();
    // Seven rows, not fourteen, show that the list was cleared. The address has no script, so the
    // 10 ms is the scripted layer's default reply.
    EXPECT_EQ(listed(test), QStringList(7, "line-a:  time=10 ms"));
    EXPECT_EQ(icmp.requests(), 14);
}

TEST_F(SingleLatency, RetryDuringASeriesStartsItAfresh) {
    ScriptedIcmp icmp;
    chooseLine("line-a", "10.1.2.3");
    SingleLatencyTest test(context, view_, icmp);
    // Created ahead of the start so that there is a list model to connect to before the first row
    // arrives.
    test.createDialog();
    bool clicked = false;
    QObject::connect(test.dialog()->replyList->model(), &QAbstractItemModel::rowsInserted,
                     test.dialog(), [&] {
                         // Retries from inside the series, as the third row appears. The flag is
                         // needed because the fresh series reaches three rows too and would
                         // otherwise restart without end.
                         if (!clicked && test.dialog()->replyList->count() == 3) {
                             clicked = true;
                             test.dialog()->retryButton->click();
                         }
                     });
    test.startSingleTest();
    EXPECT_TRUE(clicked);
    EXPECT_EQ(listed(test).size(), 7);
    // Three listed, the fourth under way when the retry came, then seven afresh.
    EXPECT_EQ(icmp.requests(), 4 + 7);
    // Only the final state is checked: whatever the restart does in between, the button must end
    // enabled.
    EXPECT_EQ(view_.cesuStates.last(), true);
}

// A request that waits out its timeout, and notes whether the layer was destroyed meanwhile.
class TimingOutIcmp : public platform::Icmp {
  public:
    // Shared between the layer, a running request and the test, so that it can still be read after
    // the layer is destroyed. The mutex guards the fields below it.
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        int inside = 0;
        bool gone = false;
        bool destroyedInUse = false;
    };
    explicit TimingOutIcmp(std::shared_ptr<State> state) : state_(std::move(state)) {}
    ~TimingOutIcmp() override {
        std::lock_guard lock(state_->mutex);
        // A request still inside at this point means the layer went away under it, which is what
        // the test looks for.
        state_->destroyedInUse = state_->inside > 0;
        state_->gone = true;
        // Wakes a waiting request at once, so that a failing run does not sit out the timeout.
        state_->changed.notify_all();
    }
    platform::EchoResult echo(const platform::EchoRequest& request) override {
        // A reference of its own: should the layer be destroyed during the wait, state_ goes with
        // it, and the mutex and counter must stay valid.
        const std::shared_ptr<State> state = state_;
        std::unique_lock lock(state->mutex);
        ++state->inside;
        state->changed.notify_all();
        const auto timeout = std::chrono::milliseconds(request.timeoutMs);
        // The wait gives up the mutex, which lets the test see the counter and the destructor set
        // its flag. It ends at the timeout or when the layer is gone.
        state->changed.wait_for(lock, timeout, [&] { return state->gone; });
        --state->inside;
        return echoResult(EchoStatus::Timeout, request.timeoutMs);
    }

  private:
    std::shared_ptr<State> state_;
};

TEST_F(SingleLatency, DeletedDuringASeriesWaitsForTheRequestInFlight) {
    auto state = std::make_shared<TimingOutIcmp::State>();
    auto icmp = std::make_unique<TimingOutIcmp>(state);
    chooseLine("line-a", "10.1.2.3");
    // A raw pointer, because the object is deleted in the middle of its own startSingleTest(),
    // which must not touch its members once the wait returns.
    auto* test = new SingleLatencyTest(context, view_, *icmp);
    // The window goes while the first request waits; the ICMP layer goes right after it.
    QTimer::singleShot(0, test, [&] {
        {
            std::unique_lock lock(state->mutex);
            // Blocks this thread until the request has begun, which works only because the request
            // runs on another thread. The inner scope then frees the mutex, which the request
            // needs to finish its wait.
            state->changed.wait(lock, [&] { return state->inside == 1; });
        }
        // The deletion has to wait for the request; the layer it uses is destroyed on the very
        // next line.
        delete test;
        icmp.reset();
    });
    test->startSingleTest();
    // Shows that the deletion really ran during the series; without it the check below would prove
    // nothing.
    EXPECT_EQ(icmp, nullptr);
    EXPECT_FALSE(state->destroyedInUse);
}

TEST_F(SingleLatency, DialogCaptionsFollowTheLanguage) {
    ScriptedIcmp icmp;
    SingleLatencyTest test(context, view_, icmp);
    test.createDialog();
    EXPECT_EQ(test.dialog()->objectName(), "TForm1");
    EXPECT_EQ(test.dialog()->size(), QSize(254, 205));
    EXPECT_EQ(test.dialog()->replyList->size(), QSize(245, 161));
    const std::vector<std::tuple<int, QString, QString>> cases{
        {2, "Test Speed", "Retry Test"},
        {1, QStringLiteral("速度测试"), QStringLiteral("重新测试")},
        {3, platform::simpToTrad(QStringLiteral("速度测试")),
         platform::simpToTrad(QStringLiteral("重新测试"))},
    };
    for (const auto& [languageId, caption, button] : cases) {
        context.ui.language = static_cast<Language>(languageId);
        // The captions are set when the dialog is shown, so a new language appears only after
        // hiding and showing it again.
        test.dialog()->hide();
        test.dialog()->show();
        EXPECT_EQ(test.dialog()->windowTitle(), caption);
        EXPECT_EQ(test.dialog()->retryButton->text(), button);
    }
}

// Against real ICMP in a namespace of the test's own.
class SingleLatencyOverIcmp : public test::WithEchoNamespace<SingleLatency> {
  protected:
    // The qualified call runs exactly the base fixture's setup: settings, prompts and language.
    void prepare() override { SingleLatency::SetUp(); }

    QStringList runFor(const QString& address) {
        chooseLine("line-a", address);
        // The socket is opened in the test's own namespace, where the responder answers, so the
        // addresses used never reach the machine's network.
        platform::LinuxIcmp icmp({platform::IcmpSocketKind::Automatic, ns_->name()});
        SingleLatencyTest test(context, view_, icmp);
        test.startSingleTest();
        // The rows are copied out as text before the test object, and its dialog with it, is
        // destroyed.
        return listed(test);
    }
};

TEST_F(SingleLatencyOverIcmp, NormalTimeIsListedWithItsMilliseconds) {
    startResponder({"127.0.0.3=250"});
    const QStringList lines = runFor("127.0.0.3");
    ASSERT_EQ(lines.size(), 7);
    const QRegularExpression form("^line-a:  time=(\\d+) ms$");
    for (const QString& line : lines) {
        const auto match = form.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        // Only a lower bound, since the machine adds time of its own. The upper one is implied:
        // from 1000 ms on the row would read as timed out and not match.
        EXPECT_GE(match.captured(1).toInt(), 250);
    }
}

TEST_F(SingleLatencyOverIcmp, SilentServerTimesOutSevenTimes) {
    startResponder({"127.0.0.4=never"});
    // Each request waits out its full second, so this test takes about seven seconds.
    EXPECT_EQ(runFor("127.0.0.4"), QStringList(7, "Request timed out."));
}

TEST_F(SingleLatencyOverIcmp, UnreachableAnswerIsListedWithItsTime) {
    startResponder({"127.0.0.5=unreach"});
    const QStringList lines = runFor("127.0.0.5");
    ASSERT_EQ(lines.size(), 7);
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith("line-a:  time")) << line.toStdString();
}

// Which text a reply time gives is proven with scripted replies above; here the kernel's own
// echo answers, at whatever speed the machine allows.
TEST_F(SingleLatencyOverIcmp, KernelAnswersAreListedInTheTimeForm) {
    ASSERT_TRUE(ns_->setKernelEcho(true));
    const QStringList lines = runFor("127.0.0.6");
    ASSERT_EQ(lines.size(), 7);
    // Both forms are allowed, as the kernel may answer in under a millisecond. \z matches only at
    // the very end, whereas $ would also accept a trailing line break.
    const QRegularExpression form("\\Aline-a:  time(<10|=\\d+) ms\\z");
    for (const QString& line : lines)
        EXPECT_TRUE(form.match(line).hasMatch()) << line.toStdString();
}

TEST_F(SingleLatencyOverIcmp, UnresolvableServerEndsTheSeriesEmpty) {
    // The .invalid domain is reserved and never resolves, so this is the real counterpart of the
    // scripted Unresolved case: no rows, and the button enabled again.
    EXPECT_TRUE(runFor("no-such-line.invalid").isEmpty());
    EXPECT_EQ(view_.cesuStates, (QList<bool>{false, true}));
}

}  // namespace
}  // namespace vemo

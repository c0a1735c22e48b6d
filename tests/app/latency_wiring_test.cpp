/*
 * Runs the batch and single latency tests through the buttons of a real main window, with echo
 * replies scripted per host. The fixture puts two lines in a tree model, then hands the window,
 * the tree view and the scripted ICMP to the wiring, whose returned object lets the tests see
 * whether a test is running. Batch results come from another thread, so the tests poll with
 * waitUntil before they read a delay or expect the thread's end. What a click did is read from the
 * session flag, the button caption, the resort timer and the model.
 */
#include "app/latency_wiring.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeView>
#include <optional>

#include "app/client_session.h"
#include "app/main_window.h"
#include "core/client_context.h"
#include "core/service_settings.h"
#include "demo_encoders.h"
#include "lines/batch_latency_test.h"
#include "lines/line_record.h"
#include "lines/line_store.h"
#include "lines/line_tree_model.h"
#include "lines/line_tree_view.h"
#include "lines/single_latency_test.h"
#include "platform/clock/clock.h"
#include "support/echo_scripted_icmp.h"
#include "support/echo_wait.h"
#include "support/fake_clock.h"
#include "support/line_records.h"
#include "support/scripted_prompts.h"

namespace vemo {
namespace {

using test::waitUntil;

using test::makeLine;

// The latency tests on the real main window, with the ICMP seam scripted.
class LatencyWiringTest : public ::testing::Test {
  protected:
    LatencyWiringTest() {
        QString error;
        settings_ =
            loadServiceSettings(QStringLiteral(VEMO_SOURCE_DIR "/config/service.ini"), &error);
        session.context.env.clock = &clock_;
        session.context.env.prompts = &prompts_;
        // A constructor cannot use ASSERT macros, so a settings file that failed to load leaves a
        // null service here, and the test that needs the settings asserts them itself.
        session.context.env.service = settings_ ? &*settings_ : nullptr;
        session.context.ui.language = Language::English;
        frm_ = std::make_unique<MainWindow>(session);
        model_ = new LineTreeModel;
        lineTree_ = new LineTreeView(
            session.context.ui,
            {frm_->lineTree, frm_->lineCombo, frm_->lineLabel, frm_->lineSpeedTestAction,
             frm_->lineConnectAction, frm_->copyLineNameAction},
            model_);
        model_->setRecords({makeLine("b-slow", "10.0.0.2"), makeLine("a-fast", "10.0.0.1")});
        // The records go in with the slow line first; sorting by name puts a-fast in row 0 before
        // any delay is known.
        model_->sort(LineTreeModel::NameColumn, Qt::AscendingOrder);
        icmp_.script("10.0.0.1", test::echoResult(platform::EchoStatus::Reply, 20));
        icmp_.script("10.0.0.2", test::echoResult(platform::EchoStatus::Reply, 200));
        frm_->lineCombo->addItem(QStringLiteral("a-fast"));
        wiring_ = wireLatencyTests(*frm_, *lineTree_, icmp_);
    }
    // The window goes first, while the session, scripted ICMP, prompts and clock it works with are
    // still alive.
    ~LatencyWiringTest() override { frm_.reset(); }

    // The row counts in the model's present order, so the same number can mean another line after
    // a resort.
    QString delayOf(int row) const { return model_->record(row)->delay; }

    test::FakeClock clock_;
    test::ScriptedPrompts prompts_;
    test::ScriptedIcmp icmp_;
    std::optional<ServiceSettings> settings_;
    ClientSession session;
    std::unique_ptr<MainWindow> frm_;
    LineTreeModel* model_ = nullptr;
    LineTreeView* lineTree_ = nullptr;
    LatencyWiring* wiring_ = nullptr;
};

TEST_F(LatencyWiringTest, SpeedButtonRunsTheBatchOnTheTreeAndStopsIt) {
    frm_->batchTestButton->click();
    EXPECT_TRUE(session.lines.batchTesting);
    EXPECT_TRUE(wiring_->batch().running());
    EXPECT_EQ(frm_->batchTestButton->text(), "Pause Speed");
    EXPECT_TRUE(frm_->resortTimer->enabled());
    EXPECT_EQ(model_->sortColumn(), LineTreeModel::DelayColumn);
    EXPECT_EQ(model_->sortOrder(), Qt::AscendingOrder);

    // NA marks a line without a result yet; both must have one before the order and values are
    // checked.
    ASSERT_TRUE(waitUntil([&] { return delayOf(0) != "NA" && delayOf(1) != "NA"; }));
    // The signal is emitted by hand, so the resort does not depend on the timer's own pace.
    emit frm_->resortTimer->timeout();
    EXPECT_EQ(model_->record(0)->name, "a-fast");
    // The batch shows nine tenths of the echo time: 20 becomes 18 and 200 becomes 180. The single
    // test further down shows the full 20.
    EXPECT_EQ(delayOf(0), "18");
    EXPECT_EQ(delayOf(1), "180");
    // The two numbers depend on how far the thread has come, so only their form is checked.
    EXPECT_TRUE(QRegularExpression("^\\d+/\\d+$").match(frm_->poolStatusLabel->text()).hasMatch())
        << frm_->poolStatusLabel->text().toStdString();

    frm_->batchTestButton->click();
    EXPECT_FALSE(session.lines.batchTesting);
    EXPECT_EQ(frm_->batchTestButton->text(), "Bat Speed");
    EXPECT_FALSE(frm_->resortTimer->enabled());
    ASSERT_TRUE(waitUntil([&] { return frm_->poolStatusLabel->text() == "PNA/PNA"; }));
}

TEST_F(LatencyWiringTest, ConnectionMonitorStopsTheBatch) {
    frm_->batchTestButton->click();
    ASSERT_TRUE(session.lines.batchTesting);
    // Stopped through the batch object instead of the button, the test must still reset the flag,
    // the caption and the timer.
    wiring_->batch().stopBatchTest();
    EXPECT_FALSE(session.lines.batchTesting);
    EXPECT_EQ(frm_->batchTestButton->text(), "Bat Speed");
    EXPECT_FALSE(frm_->resortTimer->enabled());
}

// A language chosen during a test relabels the button with the idle caption of that language;
// the button still stops the test it runs, and the captions follow as before.
TEST_F(LatencyWiringTest, SpeedButtonStopsARunningTestAfterTheLanguageChanged) {
    frm_->batchTestButton->click();
    ASSERT_TRUE(wiring_->batch().running());
    session.context.ui.language = Language::Simplified;
    frm_->applyLanguage();
    // The caption now reads idle while the batch runs, so a click has to be judged by the running
    // state and not by the button's text.
    EXPECT_EQ(frm_->batchTestButton->text(), QStringLiteral("批量测速"));
    EXPECT_TRUE(wiring_->batch().running());

    frm_->batchTestButton->click();
    EXPECT_FALSE(wiring_->batch().running());
    EXPECT_FALSE(session.lines.batchTesting);
    EXPECT_EQ(frm_->batchTestButton->text(), QStringLiteral("批量测速"));
    EXPECT_FALSE(frm_->resortTimer->enabled());
    // The first batch must have ended before the next click starts another one.
    ASSERT_TRUE(waitUntil([&] { return frm_->poolStatusLabel->text() == "PNA/PNA"; }))
        << "the batch thread did not end";

    frm_->batchTestButton->click();
    EXPECT_TRUE(wiring_->batch().running());
    EXPECT_EQ(frm_->batchTestButton->text(), QStringLiteral("暂停测速"));
    wiring_->batch().stopBatchTest();
}

TEST_F(LatencyWiringTest, SpeedTestButtonListsSevenEchoesOfTheChosenLine) {
    ASSERT_TRUE(settings_);
    const QString value =
        demo::encodeAddress(demo::bytesAsText("10.0.0.1"), settings_->addressSchedule) + ",98%,1,0";
    // The section is the area and the key is the line name, matching the entries put in the two
    // combos.
    session.lines.store = std::make_shared<LineStore>("[Area1]\na-fast=" + value + "\n");
    frm_->areaCombo->addItem(QStringLiteral("Area1"));
    frm_->hooks.createSpeedTestDialog();
    LatencyWiring* wiring = wiring_;
    ASSERT_NE(wiring->single().dialog(), nullptr);

    frm_->singleTestButton->click();
    ASSERT_TRUE(waitUntil([&] { return !wiring->single().seriesRunning(); }));
    QListWidget* list = wiring->single().dialog()->replyList;
    // Fatal, since item(6) is null when fewer than seven replies were listed.
    ASSERT_EQ(list->count(), 7);
    EXPECT_EQ(list->item(6)->text(), "a-fast:  time=20 ms");
    EXPECT_EQ(icmp_.lastRequest().host, "10.0.0.1");
    EXPECT_TRUE(frm_->singleTestButton->isEnabled());
    EXPECT_TRUE(prompts_.shown().isEmpty());
}

}  // namespace
}  // namespace vemo

// "Connect the fastest line" on the window as the demo run builds it: the batch test measures
// the current area's lines through scripted echo answers, and the line dialed through the
// simulated dialer is the one with the lowest delay that lost nothing.
#include "app/fastest_line.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>

#include "app/latency_wiring.h"
#include "app/window_commands.h"
#include "lines/batch_latency_test.h"
#include "support/demo_dial_fixture.h"
#include "support/echo_wait.h"

namespace vemo::test {
namespace {

constexpr CommandId kCommands[] = {CommandId::ConnectFastestLine, CommandId::LineConnectFastest};

// Every line of the demo service's areas, so that no line answers unscripted.
QStringList demoLineAddresses() {
    QStringList addresses;
    for (int last = 2; last <= 12; ++last) addresses << QStringLiteral("127.0.0.%1").arg(last);
    return addresses;
}

class FastestLineTest : public DemoDial {
  protected:
    BatchLatencyTest& batch() { return built.latency->batch(); }
    QAction* command(CommandId id) { return frm->action(id); }

    void scriptEveryLine(platform::EchoStatus status, int elapsedMs) {
        for (const QString& address : demoLineAddresses())
            icmp.script(address, echoResult(status, elapsedMs));
    }
    // The pass the command asked for is in once the batch test it started has ended.
    bool passServed() {
        return waitUntil([this] { return !batch().running(); });
    }
    QString lineChosenInTree() const { return frm->lineTree->currentIndex().data().toString(); }

    // Signed in on 上海电信1 with 杭州电信 the one line that answers, and the command's pass
    // running; passes counts the passes that complete from now on.
    void startFastestLinePass(int& passes) {
        icmp.script(QStringLiteral("127.0.0.4"), echoResult(platform::EchoStatus::Reply, 5));
        signIn();
        chooseLine(QStringLiteral("上海电信1"));
        QObject::connect(&batch(), &BatchLatencyTest::passComplete, frm.get(),
                         [&passes] { ++passes; });
        command(CommandId::ConnectFastestLine)->trigger();
        ASSERT_TRUE(batch().running());
    }
};

TEST_F(FastestLineTest, DialsTheLineWithTheLowestDelayThatLostNothing) {
    scriptEveryLine(platform::EchoStatus::Timeout, 1);
    icmp.script(QStringLiteral("127.0.0.2"), echoResult(platform::EchoStatus::Reply, 200));
    // The quickest answer of all, but the request was lost.
    icmp.script(QStringLiteral("127.0.0.3"), echoResult(platform::EchoStatus::Timeout, 5));
    icmp.script(QStringLiteral("127.0.0.4"), echoResult(platform::EchoStatus::Reply, 50));
    signIn();
    chooseLine(QStringLiteral("上海电信1"));

    command(CommandId::ConnectFastestLine)->trigger();
    ASSERT_TRUE(batch().running());
    // A second click during the pass neither stops the test nor asks again.
    command(CommandId::LineConnectFastest)->trigger();
    EXPECT_TRUE(batch().running());
    ASSERT_TRUE(passServed()) << "the pass never completed";

    EXPECT_EQ(connection.line, QStringLiteral("杭州电信"));
    EXPECT_EQ(connection.server, QStringLiteral("127.0.0.4"));
    EXPECT_EQ(frm->lineCombo->currentText(), QStringLiteral("杭州电信"));
    EXPECT_EQ(lineChosenInTree(), QStringLiteral("杭州电信"));
    EXPECT_EQ(frm->statusLabel->text(), QStringLiteral("正在建立连接（模拟拨号）"));
    for (CommandId id : kCommands)
        EXPECT_FALSE(command(id)->isEnabled()) << windowCommand(id).objectName << " while dialing";

    clock.advance(2000);
    ASSERT_TRUE(connection.connected);
    for (CommandId id : kCommands) {
        EXPECT_FALSE(command(id)->isEnabled()) << windowCommand(id).objectName;
        command(id)->trigger();
        EXPECT_FALSE(batch().running()) << windowCommand(id).objectName << " ran while connected";
    }

    frm->disconnectButton->click();
    for (CommandId id : kCommands)
        EXPECT_TRUE(command(id)->isEnabled())
            << windowCommand(id).objectName << " after disconnect";
    frm->hooks.exitRoutes();
}

class NoLineWithoutLoss : public FastestLineTest, public ::testing::WithParamInterface<Language> {};

TEST_P(NoLineWithoutLoss, NothingIsDialedAndTheStatusSaysSo) {
    context.ui.language = GetParam();
    frm->applyLanguage();
    scriptEveryLine(platform::EchoStatus::Timeout, 1);
    signIn();  // the first line of the first area is chosen
    const QString chosen = frm->lineCombo->currentText();

    command(CommandId::LineConnectFastest)->trigger();
    ASSERT_TRUE(batch().running());
    ASSERT_TRUE(passServed()) << "the pass never completed";

    EXPECT_EQ(frm->statusLabel->text(), noFastestLineText(GetParam()));
    EXPECT_TRUE(connection.line.isEmpty()) << "dialed " << connection.line.toStdString();
    EXPECT_EQ(frm->lineCombo->currentText(), chosen);
    clock.advance(2000);
    EXPECT_FALSE(connection.connected);
    EXPECT_TRUE(frm->connectButton->isEnabled());
    EXPECT_TRUE(command(CommandId::ConnectFastestLine)->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Languages, NoLineWithoutLoss,
                         ::testing::Values(Language::Simplified, Language::English,
                                           Language::Traditional),
                         [](const ::testing::TestParamInfo<Language>& info) {
                             switch (info.param) {
                                 case Language::English:
                                     return "English";
                                 case Language::Traditional:
                                     return "Traditional";
                                 default:
                                     return "Simplified";
                             }
                         });

TEST(NoFastestLineText, ReadsInEachLanguage) {
    EXPECT_EQ(noFastestLineText(Language::English),
              QStringLiteral("No line answered the speed test without loss"));
    EXPECT_EQ(noFastestLineText(Language::Simplified), QStringLiteral("测速没有找到无丢包的线路"));
    EXPECT_EQ(noFastestLineText(Language::Traditional), QStringLiteral("測速沒有找到無丟包的線路"));
}

// The user's stop of the batch test drops the connect it was running for: a test started again
// later measures without dialing anything.
TEST_F(FastestLineTest, StoppingTheBatchTestCancelsTheConnect) {
    int passes = 0;
    ASSERT_NO_FATAL_FAILURE(startFastestLinePass(passes));
    // No event was served since: no result of the pass can have come in.
    frm->batchTestButton->click();
    EXPECT_FALSE(batch().running());

    frm->batchTestButton->click();
    ASSERT_TRUE(batch().running());
    ASSERT_TRUE(waitUntil([&passes] { return passes > 0; })) << "no pass completed";
    EXPECT_TRUE(batch().running()) << "the user's own test runs on";
    EXPECT_TRUE(connection.line.isEmpty()) << "dialed " << connection.line.toStdString();
    EXPECT_EQ(frm->lineCombo->currentText(), QStringLiteral("上海电信1"));
    frm->batchTestButton->click();
}

// A dial of the user's own during the pass takes the command's place, even once it has ended:
// the pass that completes after it dials nothing.
TEST_F(FastestLineTest, TheUsersOwnDialDuringThePassCancelsTheConnect) {
    int passes = 0;
    ASSERT_NO_FATAL_FAILURE(startFastestLinePass(passes));
    frm->connectButton->click();
    const std::uint64_t usersDial = connection.handle;
    ASSERT_NE(usersDial, 0u);
    frm->disconnectButton->click();
    ASSERT_TRUE(waitUntil([&passes] { return passes > 0; })) << "no pass completed";
    EXPECT_EQ(connection.handle, 0u) << "a dial followed the pass";
    EXPECT_EQ(connection.line, QStringLiteral("上海电信1"));
    if (batch().running()) frm->batchTestButton->click();
    frm->hooks.exitRoutes();
}

}  // namespace
}  // namespace vemo::test

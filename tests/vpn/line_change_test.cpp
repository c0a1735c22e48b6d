// The next-line choice, the automatic and the one-key line change with its throttle, the user's
// "next line" from outside the view, on the view's shown lines and the stand-in pppd.
#include "vpn/line_change.h"

#include <QRegularExpression>

#include "support/engine_fixture.h"

namespace vemo::test {
namespace {

class LineChangeTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        useScenario({"outcome=wait"});
    }
    QString shown(int row) { return view().shownLines().value(row); }
    // The user picks the line and selects its row, as a click on the line list does.
    void pickLine(const QString& name) {
        chooseLine(name);
        view().select(name);
    }
    int hostRoutesTo(const QString& address) const {
        return static_cast<int>(
            net->routes()
                .filter(QRegularExpression("^" + QRegularExpression::escape(address) + " "))
                .size());
    }
};

TEST_F(LineChangeTest, TheLastLineIsFollowedByTheFirst) {
    signIn(linesAt({"192.0.2.1", "192.0.2.2", "192.0.2.3"}));
    ASSERT_EQ(view().shownLines().size(), 3);
    const int last = view().shownLines().size() - 1;
    pickLine(shown(last));
    connectChosen();
    ASSERT_EQ(connection.line, shown(last));
    engine->lineChange().chooseNextLine();
    EXPECT_EQ(connection.line, shown(0));
    EXPECT_EQ(view().selectedLine(), shown(0));
    EXPECT_EQ(view().chosenLine().line, shown(0));
    EXPECT_EQ(connection.server, QStringLiteral("192.0.2.1")) << "the first line was dialed";
    EXPECT_NE(connection.handle, 0u);
}

TEST_F(LineChangeTest, AListOfOneLineRedialsThatLineAfterTwoSeconds) {
    signIn(linesAt({"192.0.2.7"}));
    pickLine(QStringLiteral("192.0.2.7"));
    const qint64 before = clock.elapsedMs();
    engine->lineChange().chooseNextLine();
    EXPECT_EQ(clock.elapsedMs() - before, 2000);
    EXPECT_EQ(connection.server, QStringLiteral("192.0.2.7"));
    EXPECT_NE(connection.handle, 0u);
}

// A refilled list (a search, a sort, a refresh) holds other rows: the next line is the one after
// the current line's name in the list as it is shown now, and a listed line the area does not
// hold gives way to the first one.
struct RefillCase {
    const char* name;
    QStringList shown;  // the list after the refill
    const char* next;   // the line dialed next
};

class NextLineAfterARefill : public LineChangeTest,
                             public ::testing::WithParamInterface<RefillCase> {};

TEST_P(NextLineAfterARefill, IsFoundByNameInTheShownList) {
    signIn(linesAt({"192.0.2.1", "192.0.2.2", "192.0.2.3"}));
    pickLine(QStringLiteral("192.0.2.2"));
    connectChosen();
    ASSERT_EQ(connection.line, QStringLiteral("192.0.2.2"));
    view().showLines(GetParam().shown);
    engine->lineChange().chooseNextLine();
    const QString next = QString::fromUtf8(GetParam().next);
    EXPECT_EQ(connection.line, next);
    EXPECT_EQ(view().chosenLine().line, next);
    EXPECT_EQ(connection.server, next) << "the line dialed";
    EXPECT_NE(connection.handle, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Refills, NextLineAfterARefill,
    ::testing::Values(
        RefillCase{"Reordered", {"192.0.2.3", "192.0.2.2", "192.0.2.1"}, "192.0.2.1"},
        RefillCase{"CurrentLast", {"192.0.2.1", "192.0.2.3", "192.0.2.2"}, "192.0.2.1"},
        RefillCase{"CurrentGone", {"192.0.2.3", "192.0.2.1"}, "192.0.2.3"},
        RefillCase{"NextOutsideTheArea", {"192.0.2.2", "198.51.100.9", "192.0.2.1"}, "192.0.2.2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LineChangeTest, TheAutomaticChangeDialsTheNextLineAndKeepsItsTimer) {
    signIn(linesAt({"192.0.2.1", "192.0.2.2"}));
    preferences.lineChangeOn = true;
    preferences.lineChangeInterval = std::chrono::seconds(30);
    pickLine(QStringLiteral("192.0.2.1"));
    connectChosen();
    ASSERT_TRUE(engine->timers().lineChange->enabled());
    clock.advance(40000);
    EXPECT_EQ(view().chosenLine().line, QStringLiteral("192.0.2.2"));
    EXPECT_EQ(connection.server, QStringLiteral("192.0.2.2"));
    EXPECT_TRUE(engine->timers().lineChange->enabled());
}

// The user's "next line" from outside the view runs the automatic change's steps with the
// change turned off: the old link is hung up and its host route taken back, the next line is
// dialed over a route of its own.
TEST_F(LineChangeTest, NextLineHangsUpAndDialsTheNextLineWhateverThePreferences) {
    useScenario({"outcome=up", "interface=tunl0"});
    signIn(linesAt({"192.0.2.1", "192.0.2.2"}));
    preferences.cutOffLocalNetwork = true;
    ASSERT_FALSE(preferences.lineChangeOn);
    ASSERT_NO_FATAL_FAILURE(connectUp(QStringLiteral("192.0.2.1")));
    const quint32 first = handle();
    ASSERT_EQ(hostRoutesTo(QStringLiteral("192.0.2.1")), 1)
        << net->routes().join(" | ").toStdString();
    useScenario({"outcome=up", "interface=tunl1"});
    engine->nextLine();
    EXPECT_FALSE(dialer->currentStatus(first).state == platform::RasCode::kConnected)
        << "the old link is still up";
    EXPECT_NE(handle(), 0u);
    EXPECT_NE(handle(), first);
    EXPECT_EQ(connection.server, QStringLiteral("192.0.2.2"));
    EXPECT_EQ(view().chosenLine().line, QStringLiteral("192.0.2.2"));
    EXPECT_EQ(hostRoutesTo(QStringLiteral("192.0.2.1")), 0)
        << "the old line's host route stays: " << net->routes().join(" | ").toStdString();
    EXPECT_EQ(hostRoutesTo(QStringLiteral("192.0.2.2")), 1)
        << net->routes().join(" | ").toStdString();
    EXPECT_FALSE(engine->timers().lineChange->enabled()) << "nothing armed the timed change";
    ASSERT_TRUE(serveUntil([this] { return connection.connected; })) << status().toStdString();
}

// Requests that come while a line change waits with the event loop running (a script's burst of
// next, a disconnect from the bus or the button) neither nest nor get undone: the change in
// progress is the only one, and the disconnect asked meanwhile comes once it has dialed.
TEST_F(LineChangeTest, RequestsDuringALineChangeNeitherNestNorGetUndone) {
    useScenario({"outcome=up", "interface=tunl2"});
    signIn(linesAt({"192.0.2.1", "192.0.2.2", "192.0.2.3"}));
    ASSERT_NO_FATAL_FAILURE(connectUp(QStringLiteral("192.0.2.1")));
    QObject owner;
    platform::Timer* request = clock.createTimer(&owner, QStringLiteral("request"), 500);
    int requests = 0;
    QObject::connect(request, &platform::Timer::timeout, &owner, [&] {
        request->setEnabled(false);
        ++requests;
        engine->nextLine();
        engine->nextLine();
        engine->disconnectByUser();
        EXPECT_TRUE(engine->changingLine());
    });
    request->setEnabled(true);
    engine->nextLine();
    EXPECT_EQ(requests, 1) << "the requests never came during the change";
    EXPECT_FALSE(engine->changingLine());
    EXPECT_EQ(connection.server, QStringLiteral("192.0.2.2")) << "the changes nested";
    EXPECT_FALSE(connection.connected);
    EXPECT_EQ(handle(), 0u) << "the change's dial outlived the disconnect";
    EXPECT_EQ(view().look(), ConnectionLook::Idle);
    clock.advance(3000);
    EXPECT_EQ(handle(), 0u) << "something dialed after the disconnect";
}

TEST_F(LineChangeTest, ASecondOneKeyChangeWithinTheThrottleOnlyWarns) {
    signIn(linesAt({"192.0.2.1", "192.0.2.2", "192.0.2.3"}));
    preferences.hotkeyOn = true;
    pickLine(QStringLiteral("192.0.2.1"));
    engine->lineChange().oneChangeLine();
    EXPECT_EQ(connection.server, QStringLiteral("192.0.2.2"));
    EXPECT_EQ(view().lineListFocused(), 1) << "the change starts from the line list";
    EXPECT_TRUE(engine->timers().lineChangeThrottle->enabled());
    engine->lineChange().oneChangeLine();
    EXPECT_EQ(prompts.texts().value(0),
              QStringLiteral("你更换IP太频繁了，别累坏了，请稍等一下即可"));
    EXPECT_EQ(connection.server, QStringLiteral("192.0.2.2")) << "nothing changed";
    clock.advance(15000 - 1);
    EXPECT_TRUE(engine->timers().lineChangeThrottle->enabled());
    const qint64 before = clock.elapsedMs();
    clock.advance(1);
    EXPECT_FALSE(engine->timers().lineChangeThrottle->enabled());
    EXPECT_EQ(clock.elapsedMs() - before, 1 + 12000) << "the throttle ends after its own wait";
    prompts.clear();
    view().select(shown(2));
    engine->lineChange().oneChangeLine();
    EXPECT_TRUE(prompts.texts().isEmpty());
    EXPECT_EQ(connection.server, QStringLiteral("192.0.2.1")) << "from the line the user selected";
}

}  // namespace
}  // namespace vemo::test

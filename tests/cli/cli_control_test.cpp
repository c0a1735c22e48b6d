// next, disconnect and status through the real program, asking the owner of the connection on a
// private session bus: none at all, or one served by this test's event loop.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli_other_user.h"
#include "cli_process.h"
#include "platform/control/control_service.h"
#include "support/echo_wait.h"
#include "support/private_bus.h"
#include "support/served_process.h"

namespace vemo {
namespace {

using test::CliRun;

class CliControlTest : public test::CliTest {
  protected:
    void SetUp() override {
        CliTest::SetUp();
        ASSERT_TRUE(bus.ok()) << bus.error().toStdString();
        // No helper: the system bus named does not exist.
        env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
        useServiceAt(closedPort());
    }

    // The program runs while this thread serves the owner's calls.
    CliRun runServed(const QStringList& args) { return runServed(test::cliBinary(), args); }
    CliRun runServed(const QString& program, const QStringList& args) {
        return test::runServed(program, args, env);
    }

    test::PrivateBus bus;
};

TEST_F(CliControlTest, NextAndDisconnectWithNothingRunningExitSeven) {
    struct Case {
        const char* language;
        const char* says;
    };
    for (const char* command : {"next", "disconnect"})
        for (const Case& c : {Case{"en", "No window and no connect is running"},
                              Case{"zh-CN", "没有正在运行的窗口或连接"}}) {
            SCOPED_TRACE(std::string(command) + " " + c.language);
            const CliRun result = run({"--language", c.language, command});
            EXPECT_EQ(result.exitCode, 7) << result.err.toStdString();
            EXPECT_TRUE(result.err.contains(QString::fromUtf8(c.says))) << result.err.toStdString();
            EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
        }
}

// The owner tells its own tunnel: the helper (none here) is not asked, the shape is the one
// the helper's state has; next and disconnect reach the owner's commands.
TEST_F(CliControlTest, TheRunningOwnerAnswers) {
    const qint64 upSince =
        QDateTime(QDate(2026, 12, 20), QTime(1, 2, 3), Qt::UTC).toSecsSinceEpoch();
    int next = 0;
    int disconnect = 0;
    platform::ControlService owner({[upSince] {
                                        return platform::ControlStatus{
                                            true, QStringLiteral("Tokyo 3"), QStringLiteral("ppp7"),
                                            upSince};
                                    },
                                    [&next] { ++next; },
                                    [&disconnect] { ++disconnect; },
                                    {}},
                                   bus.address());
    ASSERT_EQ(owner.publish(), platform::ControlService::Publication::Published)
        << owner.error().toStdString();

    const CliRun text = runServed({"--language", "en", "status"});
    EXPECT_EQ(text.exitCode, 0) << text.err.toStdString();
    EXPECT_EQ(text.out, "Connected: line Tokyo 3, interface ppp7, up since 2026-12-20T01:02:03Z\n");
    const CliRun json = runServed({"status", "--json"});
    EXPECT_EQ(json.exitCode, 0) << json.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(json.out.toUtf8()).object(),
              (QJsonObject{{"connected", true},
                           {"line", "Tokyo 3"},
                           {"interface", "ppp7"},
                           {"upSince", "2026-12-20T01:02:03Z"}}))
        << json.out.toStdString();

    const CliRun changed = runServed({"--language", "en", "next"});
    EXPECT_EQ(changed.exitCode, 0) << changed.err.toStdString();
    ASSERT_TRUE(test::waitUntil([&next] { return next > 0; })) << "next never reached the owner";
    const CliRun ended = runServed({"--language", "en", "disconnect"});
    EXPECT_EQ(ended.exitCode, 0) << ended.err.toStdString();
    ASSERT_TRUE(test::waitUntil([&disconnect] { return disconnect > 0; }))
        << "disconnect never reached the owner";
    EXPECT_EQ(next, 1);
    EXPECT_EQ(disconnect, 1);
}

// The session bus reaches further than its user (a shell of another user with this bus's
// address): the owner refuses such a caller, and each command says so and exits 8.
TEST_F(CliControlTest, AnOwnerOfAnotherUserRefusesAndTheCommandExitsEight) {
    const QString skip = test::otherUserSkipReason();
    if (!skip.isEmpty()) GTEST_SKIP() << skip.toStdString();
    int commands = 0;
    platform::ControlService owner({[] {
                                        return platform::ControlStatus{true, "Tokyo 3", "ppp7", 1};
                                    },
                                    [&commands] { ++commands; },
                                    [&commands] { ++commands; },
                                    {}},
                                   bus.address());
    ASSERT_EQ(owner.publish(), platform::ControlService::Publication::Published)
        << owner.error().toStdString();
    test::SharedCopies copies;
    const QString program = copies.add(test::cliBinary());
    ASSERT_FALSE(program.isEmpty()) << copies.error().toStdString();
    ASSERT_TRUE(test::handToUser(dir.path(), test::kNobody));
    for (const char* command : {"next", "disconnect", "status"}) {
        SCOPED_TRACE(command);
        const CliRun refused = runServed(QStringLiteral("setpriv"),
                                         test::asNobody(program, {"--language", "en", command}));
        EXPECT_EQ(refused.exitCode, 8) << refused.err.toStdString();
        EXPECT_TRUE(refused.err.contains("The running window or connect refused the command"))
            << refused.err.toStdString();
        EXPECT_TRUE(refused.out.isEmpty()) << "told as if answered: " << refused.out.toStdString();
    }
    EXPECT_EQ(commands, 0);
}

}  // namespace
}  // namespace vemo

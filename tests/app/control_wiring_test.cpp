// The window on a session bus of the test's own, driven by the real vemoipclient-cli: next dials
// the next line of the area, status tells the window's tunnel, disconnect ends it. A window
// that finds the name taken goes on without it.
#include "app/control_wiring.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <mutex>

#include "platform/control/control_service.h"
#include "support/demo_dial_fixture.h"
#include "support/echo_wait.h"
#include "support/private_bus.h"
#include "support/served_process.h"
#include "vpn/connection_view.h"
#include "vpn/vpn_engine.h"

namespace vemo::test {
namespace {

using CliRun = ServedRun;

// The window's connection is claimed on the session bus of the environment: the fixture points
// it at a bus of its own before the window is built, and gives the old one back afterwards.
class ControlledWindow : public DemoDial {
  protected:
    void SetUp() override {
        ASSERT_TRUE(bus.ok()) << bus.error().toStdString();
        hadAddress = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
        savedAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
        beforeWindow();
        DemoDial::SetUp();
    }
    void TearDown() override {
        DemoDial::TearDown();
        if (hadAddress)
            qputenv("DBUS_SESSION_BUS_ADDRESS", savedAddress);
        else
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    virtual void beforeWindow() {}

    // Connected on the first line of an area with more than one line.
    void connectFirstLineOfALongArea() {
        signIn();
        for (int area = 0; area < frm->areaCombo->count(); ++area) {
            frm->areaCombo->setCurrentIndex(area);
            emit frm->areaCombo->activated(area);
            if (frm->lineCombo->count() > 1) break;
        }
        ASSERT_GT(frm->lineCombo->count(), 1) << "no area with two lines";
        frm->lineCombo->setCurrentIndex(0);
        frm->connectButton->click();
        clock.advance(2000);
        ASSERT_TRUE(connection.connected) << frm->statusLabel->text().toStdString();
    }

    QStringList shownLines() const { return built.connection->context().view->shownLines(); }

    // vemoipclient-cli with an argument vector, no display and no system bus, on the test's
    // session bus; the window's event loop is served until it ends.
    CliRun runCli(const QStringList& args) {
        const QString program = qEnvironmentVariable("VEMO_BINARY_DIR", VEMO_BINARY_DIR) +
                                QStringLiteral("/src/vemoipclient-cli");
        CliRun result;
        if (!QFileInfo(program).isExecutable()) {
            ADD_FAILURE() << "no " << program.toStdString() << ": build vemoipclient-cli";
            return result;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name :
             {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "VEMO_HELPER_BUS"})
            env.remove(QString::fromLatin1(name));
        env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
        env.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + dir.filePath("no-system-bus"));
        env.insert("XDG_CONFIG_HOME", dir.filePath("cli-config"));
        env.insert("VEMO_USER_HIVE", dir.filePath("cli-user.reg"));
        env.insert("VEMO_MACHINE_HIVE", dir.filePath("cli-machine.reg"));
        env.insert("VEMO_SERVICE_CONFIG", DemoService::serviceConfigPath());
        // Never blocked here: the window answers the child from this thread's event loop.
        return runServed(program, QStringList{"--language", "en"} + args, env);
    }

    QJsonObject statusJson() {
        const CliRun status = runCli({"status", "--json"});
        EXPECT_EQ(status.exitCode, 0) << status.err.toStdString();
        return QJsonDocument::fromJson(status.out.toUtf8()).object();
    }

    PrivateBus bus;
    bool hadAddress = false;
    QByteArray savedAddress;
};

TEST_F(ControlledWindow, NextStatusAndDisconnectDriveTheWindow) {
    ASSERT_NO_FATAL_FAILURE(connectFirstLineOfALongArea());
    const QStringList lines = shownLines();
    const QString first = connection.line;
    ASSERT_EQ(lines.value(0), first);
    const QString second = lines.value(1);
    const std::uint64_t firstDial = connection.handle;

    const QJsonObject up = statusJson();
    EXPECT_EQ(up.value("connected"), true) << QJsonDocument(up).toJson().toStdString();
    EXPECT_EQ(up.value("line"), first);
    EXPECT_EQ(up.value("interface"),
              dialer->currentStatus(static_cast<quint32>(firstDial)).interfaceName);
    // The moment the link came up, not the dial's start the online time counts from.
    ASSERT_TRUE(connection.upSince.isValid());
    EXPECT_EQ(up.value("upSince").toString(), connection.upSince.toUTC().toString(Qt::ISODate));

    const CliRun next = runCli({"next"});
    ASSERT_EQ(next.exitCode, 0) << next.err.toStdString();
    ASSERT_TRUE(waitUntil([&] { return connection.line == second; }))
        << "the window stays on " << connection.line.toStdString();
    EXPECT_EQ(frm->lineCombo->currentText(), second);
    clock.advance(2000);
    ASSERT_TRUE(connection.connected) << frm->statusLabel->text().toStdString();
    EXPECT_NE(connection.handle, firstDial) << "no new dial";
    EXPECT_NE(dialer->currentStatus(static_cast<quint32>(firstDial)).state,
              platform::RasCode::kConnected)
        << "the first line's link is still up";
    EXPECT_EQ(statusJson().value("line"), second);

    const CliRun disconnect = runCli({"disconnect"});
    ASSERT_EQ(disconnect.exitCode, 0) << disconnect.err.toStdString();
    ASSERT_TRUE(waitUntil([&] { return !connection.connected; })) << "the window stays connected";
    EXPECT_EQ(frm->statusLabel->text(), QStringLiteral("连接已经断开"));
    const QJsonObject down = statusJson();
    EXPECT_EQ(down.value("connected"), false);
    EXPECT_EQ(down.value("line"), QString()) << "a line while not connected";
}

// A window that is neither connected nor dialing is not connected from the command line: next
// says there is no line to change and the window stays idle.
TEST_F(ControlledWindow, NextLeavesAnIdleWindowIdle) {
    ASSERT_NO_FATAL_FAILURE(connectFirstLineOfALongArea());
    const CliRun disconnect = runCli({"disconnect"});
    ASSERT_EQ(disconnect.exitCode, 0) << disconnect.err.toStdString();
    ASSERT_TRUE(waitUntil([&] { return !connection.connected && connection.handle == 0; }))
        << "the window stays connected";
    const QString line = connection.line;
    const CliRun next = runCli({"--language", "en", "next"});
    EXPECT_EQ(next.exitCode, 7) << next.err.toStdString();
    EXPECT_TRUE(next.err.contains("The running client has no line up to change"))
        << next.err.toStdString();
    clock.advance(3000);
    EXPECT_EQ(connection.handle, 0u) << "a dial was started";
    EXPECT_EQ(connection.line, line);
}

// What the window logs, while it is built.
class WindowLog {
  public:
    WindowLog() {
        std::lock_guard lock(mutex);
        current = this;
        previous = qInstallMessageHandler(&WindowLog::record);
    }
    ~WindowLog() {
        qInstallMessageHandler(previous);
        std::lock_guard lock(mutex);
        current = nullptr;
    }
    QStringList warnings() const {
        std::lock_guard lock(mutex);
        return warnings_;
    }

  private:
    static void record(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        std::lock_guard lock(mutex);
        if (current && type == QtWarningMsg && context.category &&
            QLatin1String(context.category) == QLatin1String("vemoipclient.window"))
            current->warnings_ << text;
    }

    static inline std::mutex mutex;
    static inline WindowLog* current = nullptr;
    QtMessageHandler previous = nullptr;
    QStringList warnings_;
};

// Another client of the session (a window or a connect) owns the connection: the window comes
// up without the name, says so, and the command line's next reaches the owner, not the window.
class SecondWindow : public ControlledWindow {
  protected:
    void beforeWindow() override {
        owner = std::make_unique<platform::ControlService>(
            platform::ControlService::Callbacks{
                [] { return platform::ControlStatus{}; }, [this] { ++ownersNext; }, [] {}, {}},
            bus.address());
        ASSERT_EQ(owner->publish(), platform::ControlService::Publication::Published)
            << owner->error().toStdString();
        log = std::make_unique<WindowLog>();
    }

    std::unique_ptr<platform::ControlService> owner;
    std::unique_ptr<WindowLog> log;
    int ownersNext = 0;
};

TEST_F(SecondWindow, GoesOnWithoutTheNameAndSaysSo) {
    const QStringList warnings = log->warnings();
    log.reset();
    EXPECT_FALSE(warnings.filter(QStringLiteral("another window or connect")).isEmpty())
        << warnings.join('\n').toStdString();
    ASSERT_NO_FATAL_FAILURE(connectFirstLineOfALongArea());
    const QString line = connection.line;
    const CliRun next = runCli({"next"});
    ASSERT_EQ(next.exitCode, 0) << next.err.toStdString();
    ASSERT_TRUE(waitUntil([this] { return ownersNext > 0; })) << "next never reached the owner";
    EXPECT_EQ(connection.line, line);
    EXPECT_TRUE(connection.connected);
}

}  // namespace
}  // namespace vemo::test

// The window as an unprivileged user (uid 65534) with the privileged helper making the host
// changes: the helper runs as root in a client network namespace on a private bus, the window
// runs in a child process started as nobody on a private Xvfb display (offscreen when Xvfb is
// missing), logs in to the demo service, connects a line with the stand-in pppd, sees it up and
// disconnects. The routes of the client namespace are read before, during and after. A window
// killed outright, or whose display goes away, leaves the host as it found it.

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <unistd.h>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <iostream>
#include <string>

#include "account/tokens.h"
#include "app/client_session.h"
#include "app/main_window.h"
#include "app/wiring.h"
#include "core/service_settings.h"
#include "platform/clock/real_clock.h"
#include "platform/helperbus/helper_client.h"
#include "platform/helperbus/helper_dialer.h"
#include "platform/netlink/net_tables.h"
#include "platform/registry/hive_registry.h"
#include "platform/resolver/resolver.h"
#include "support/demo_service.h"
#include "support/echo_scripted_icmp.h"
#include "support/helper_fixture.h"
#include "support/recording_desktop.h"
#include "support/scripted_prompts.h"
#include "support/shared_copies.h"
#include "support/x_session.h"

namespace vemo::test {
namespace {

constexpr char kChildBus[] = "VEMO_CHILD_HELPER_BUS";
constexpr char kChildDemo[] = "VEMO_CHILD_DEMO";
constexpr char kChildFolder[] = "VEMO_CHILD_FOLDER";
constexpr char kChildServiceConfig[] = "VEMO_CHILD_SERVICE_CONFIG";
constexpr char kLine[] = "上海电信1";

void say(const char* word) {
    std::fputs(word, stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

// Serves the window's events until the parent writes a line: a display that goes away meanwhile
// is noticed as it would be by a window left open on a desktop.
void waitForParent() {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    while (poll(&input, 1, 25) == 0) QCoreApplication::processEvents();
    std::string line;
    std::getline(std::cin, line);
}

// On an X display, what the display shows of the window (its frame included); else the
// window's own rendering.
void screenshot(QWidget& window, const QString& path) {
    for (int i = 0; i < 20; ++i) {  // the texts and the X server settle
        QCoreApplication::processEvents();
        QThread::msleep(25);
    }
    if (!onX()) {
        window.grab().save(path);
        return;
    }
    const QRect frame = window.frameGeometry();
    QGuiApplication::primaryScreen()
        ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
        .save(path);
}

// The window's side, started by the parent below as nobody.
TEST(HelperWindowChild, DISABLED_ConnectsAndDisconnectsAsTheUser) {
    const QString busAddress = qEnvironmentVariable(kChildBus);
    const QString demoHost = qEnvironmentVariable(kChildDemo);
    const QString folder = qEnvironmentVariable(kChildFolder);
    const QString serviceConfig = qEnvironmentVariable(kChildServiceConfig);
    if (busAddress.isEmpty() || demoHost.isEmpty() || folder.isEmpty() || serviceConfig.isEmpty())
        GTEST_SKIP() << "started by HelperWindow only";
    ASSERT_NE(geteuid(), 0u) << "the window runs as a user";
    QString error;
    auto service = loadServiceSettings(serviceConfig, &error);
    ASSERT_TRUE(service) << error.toStdString();
    service->discovery = service->fallback = service->banner = demoHost;
    platform::HiveRegistry registry(folder + "/user.reg", folder + "/machine.reg");
    auto tables = platform::makeRtNetlinkTables();
    auto resolver = platform::makeResolverBackend("resolvconf:" + folder + "/resolv.conf", &error);
    ASSERT_TRUE(resolver) << error.toStdString();
    platform::RealClock clock;
    ScriptedPrompts prompts;
    RecordingDesktop desktop;
    ScriptedIcmp icmp;
    platform::HelperClient helper(busAddress);
    ASSERT_TRUE(helper.reachable());
    platform::HelperDialer dialer(helper);

    ClientSession session;
    Env& env = session.context.env;
    env.registry = &registry;
    env.clock = &clock;
    env.prompts = &prompts;
    env.desktop = &desktop;
    env.service = &*service;
    env.netTables = tables.get();
    env.resolver = resolver.get();
    env.programDir = folder;
    env.webDataDir = folder + "/web";
    MainWindow frm(session);
    wireSubsystems(frm, {icmp, &dialer, nullptr, &helper});
    frm.hooks.createRasComponents();
    frm.pptpRadio->setChecked(true);

    AccountSession& account = session.account;
    account.loginOk = true;
    account.hosts.main = account.hosts.backup = account.addressQueryHost = demoHost;
    account.userName = QStringLiteral("demo");
    account.password = QStringLiteral("demo123");
    account.accountInfo = QStringLiteral("包月用户");
    makeTokens(account.tokens, account.userName, account.password, *service);
    makeSessionTokens(account.tokens, *service);
    frm.loadLineList(account.userName);
    frm.firstShowWork();
    frm.resize(700, 520);
    frm.show();

    bool chosen = false;
    for (int area = 0; area < frm.areaCombo->count() && !chosen; ++area) {
        frm.areaCombo->setCurrentIndex(area);
        emit frm.areaCombo->activated(area);
        const int line = frm.lineCombo->findText(QString::fromUtf8(kLine));
        if (line >= 0) {
            frm.lineCombo->setCurrentIndex(line);
            chosen = true;
        }
    }
    ASSERT_TRUE(chosen) << "no line " << kLine;
    frm.connectButton->click();
    ASSERT_TRUE(waitServing([&session] { return session.connection.connected; }))
        << frm.statusLabel->text().toStdString();
    screenshot(frm, folder + "/connected.png");
    say(onX() ? "UP on X" : "UP");
    waitForParent();  // the parent has read the routes

    frm.disconnectButton->click();
    ASSERT_TRUE(waitServing([&session] { return !session.connection.connected; }));
    screenshot(frm, folder + "/disconnected.png");
    say("DOWN");
}

class HelperWindow : public HelperNamespaceTest {
  protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root to start the window as another user";
        HelperNamespaceTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        QString error;
        ASSERT_TRUE(demo.start({}, &error)) << error.toStdString();
        scenario.emplace(dir.path(), QStringList{"outcome=up", "interface=tunw0",
                                                 "address=10.64.0.2", "peer=10.64.0.1"});
        ASSERT_TRUE(home.isValid());
        openToEveryone(home.path());
        // The checkout may be out of nobody's reach: the window runs from copies.
        windowProgram = copies.add(QCoreApplication::applicationFilePath());
        serviceConfig = copies.add(DemoService::serviceConfigPath());
        ASSERT_FALSE(windowProgram.isEmpty() || serviceConfig.isEmpty())
            << copies.error().toStdString();
        ASSERT_TRUE(writeResolvConf(home.path(), "10.53.0.1"));
        openToEveryone(home.filePath("resolv.conf"));
        if (XvfbServer::installed()) {
            QString problem;
            ASSERT_TRUE(display.start(&problem, true)) << problem.toStdString();
        }
        before = net->routes();
        resolverBefore = helperResolver();
    }

    // Starts the window as nobody; it connects and says "UP".
    void startWindow() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildBus, bus.address());
        env.insert(kChildDemo, demo.hostPort());
        env.insert(kChildFolder, home.path());
        env.insert(kChildServiceConfig, serviceConfig);
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.insert("XDG_RUNTIME_DIR", home.path());
        if (display.display().isEmpty()) {
            env.insert("QT_QPA_PLATFORM", "offscreen");
        } else {
            env.insert("QT_QPA_PLATFORM", "xcb");
            env.insert("DISPLAY", display.display());
        }
        window.setProcessEnvironment(env);
        window.setProcessChannelMode(QProcess::MergedChannels);
        window.start(QStringLiteral("setpriv"),
                     {"--reuid=65534", "--regid=65534", "--clear-groups", windowProgram,
                      "--gtest_also_run_disabled_tests",
                      "--gtest_filter=HelperWindowChild.DISABLED_ConnectsAndDisconnectsAsTheUser"});
        ASSERT_TRUE(window.waitForStarted(kHelperWaitMs));
    }

    void TearDown() override {
        if (window.state() != QProcess::NotRunning) {
            window.kill();
            window.waitForFinished(kHelperWaitMs);
        }
        HelperNamespaceTest::TearDown();
    }

    bool tunnelUp() const { return net->routes().join('\n').contains("tunw0"); }

    QByteArray helperResolver() const {
        QFile file(dir.filePath("resolv.conf"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The pids of the stand-in pppd links that are up.
    QList<pid_t> standInPids() const {
        QList<pid_t> pids;
        const QDir folder(dir.filePath("pid"));
        for (const QString& name : folder.entryList({"ppp-*.pid"}, QDir::Files)) {
            QFile file(folder.filePath(name));
            if (file.open(QIODevice::ReadOnly)) pids << file.readLine().trimmed().toInt();
        }
        return pids;
    }

    static bool ended(pid_t pid) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) return true;
        const QByteArray fields = stat.readAll();
        return fields.mid(fields.lastIndexOf(')') + 2, 1) == "Z";
    }

    // The links hung up, their stand-ins gone, routes and resolver as they were.
    bool hostAsFound(const QList<pid_t>& links) const {
        for (pid_t pid : links)
            if (!ended(pid)) return false;
        return !tunnelUp() && net->routes() == before && helperResolver() == resolverBefore;
    }

    // Reads the window's output until it holds word (or the window ended).
    bool saw(const char* word) {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!output.contains(QLatin1String(word)) && window.state() != QProcess::NotRunning &&
               elapsed.elapsed() < 3 * kHelperWaitMs) {
            window.waitForReadyRead(50);
            output += QString::fromUtf8(window.readAll());
        }
        return output.contains(QLatin1String(word));
    }

    DemoService demo;
    SharedCopies copies;
    QString windowProgram;
    QString serviceConfig;
    QTemporaryDir home;
    XvfbServer display;
    QStringList before;
    QByteArray resolverBefore;
    QProcess window;
    QString output;
};

TEST_F(HelperWindow, AWindowRunAsAUserConnectsAndDisconnectsThroughTheHelper) {
    startWindow();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(saw("UP")) << output.toStdString()
                           << "\nhelper: " << helper->output().toStdString();
    EXPECT_EQ(output.contains("UP on X"), !display.display().isEmpty()) << output.toStdString();
    const QStringList during = net->routes();
    const QList<pid_t> links = standInPids();
    EXPECT_EQ(links.size(), 1);
    window.write("go\n");
    ASSERT_TRUE(saw("DOWN")) << output.toStdString();
    ASSERT_TRUE(window.waitForFinished(kHelperWaitMs));
    output += QString::fromUtf8(window.readAll());
    EXPECT_EQ(window.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    const QStringList after = net->routes();
    std::cout << "routes before:\n"
              << before.join('\n').toStdString() << "\nduring:\n"
              << during.join('\n').toStdString() << "\nafter:\n"
              << after.join('\n').toStdString() << "\n";
    EXPECT_TRUE(during.join('\n').contains("tunw0")) << "the tunnel is up in the namespace";
    EXPECT_FALSE(tunnelUp());
    EXPECT_EQ(after, before) << "the routes are back as they were";
    EXPECT_TRUE(waitServing([&] { return hostAsFound(links); }));
    EXPECT_TRUE(QFile::exists(home.filePath("connected.png")));
    const QString shots = qEnvironmentVariable("VEMO_SCREENSHOTS");
    if (!shots.isEmpty())
        for (const char* name : {"connected.png", "disconnected.png"})
            QFile::copy(home.filePath(name), shots + "/helper-window-" + name);
}

// A window killed outright while connected runs none of its exit path: the helper sees its
// client leave the bus, hangs up and puts the routes back.
TEST_F(HelperWindow, AWindowKilledWhileConnectedLeavesNothingBehind) {
    startWindow();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(saw("UP")) << output.toStdString();
    ASSERT_TRUE(tunnelUp());
    const QList<pid_t> links = standInPids();
    ASSERT_FALSE(links.isEmpty());
    window.kill();  // SIGKILL
    ASSERT_TRUE(window.waitForFinished(kHelperWaitMs));
    EXPECT_TRUE(waitServing([&] { return hostAsFound(links); }))
        << net->routes().join('\n').toStdString();
}

// The display going away (a desktop logout, Xvfb killed here) ends the window through Qt's X11
// connection error, which runs none of the window's exit path; the helper sees its client leave.
TEST_F(HelperWindow, AWindowWhoseDisplayGoesAwayWhileConnectedLeavesNothingBehind) {
    if (display.display().isEmpty()) GTEST_SKIP() << "needs Xvfb (package xvfb)";
    startWindow();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(saw("UP on X")) << output.toStdString();
    ASSERT_TRUE(tunnelUp());
    const QList<pid_t> links = standInPids();
    ASSERT_FALSE(links.isEmpty());
    display.kill();
    ASSERT_TRUE(window.waitForFinished(kHelperWaitMs)) << "the window outlived its display";
    output += QString::fromUtf8(window.readAll());
    EXPECT_NE(window.exitCode(), 0);
    EXPECT_TRUE(output.contains("X11 connection broke")) << output.toStdString();
    EXPECT_TRUE(waitServing([&] { return hostAsFound(links); }))
        << net->routes().join('\n').toStdString();
}

}  // namespace
}  // namespace vemo::test

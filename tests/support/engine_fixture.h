#pragma once
// The connection engine wired into a real main window, dialing through the pppd dialer with the
// stand-in pppd in a client namespace of the test's own (routes, neighbours and a resolv.conf of
// that namespace are real), the demo service as the account server, and the test clock.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <memory>
#include <optional>

#include "account/tokens.h"
#include "app/client_session.h"
#include "app/hostnet_wiring.h"
#include "app/main_window.h"
#include "app/wiring.h"
#include "core/service_settings.h"
#include "demo_encoders.h"
#include "lines/line_store.h"
#include "platform/dialer/dialer.h"
#include "support/demo_service.h"
#include "support/echo_scripted_icmp.h"
#include "support/fake_clock.h"
#include "support/hostnet_netns.h"
#include "support/recording_desktop.h"
#include "support/scripted_prompts.h"
#include "support/stand_in_pppd.h"
#include "vpn/vpn_engine.h"

namespace vemo::test {

class EngineTest : public HostNetTest {
  protected:
    void SetUp() override {
        HostNetTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        QString error;
        auto loaded = loadServiceSettings(DemoService::serviceConfigPath(), &error);
        ASSERT_TRUE(loaded) << error.toStdString();
        service = *loaded;
        ASSERT_TRUE(demo.start({"--record-requests"}, &error)) << error.toStdString();
        service.discovery = service.fallback = service.banner = demo.hostPort();
        context.env = env;
        context.env.service = &service;
        context.env.clock = &clock;
        context.env.prompts = &prompts;
        context.env.desktop = &desktop;
        context.env.programDir = dir.path();
        context.env.webDataDir = dir.filePath("webdata");
        writeResolvConf("nameserver " + net->gatewayAddress.toUtf8() + "\n");
        sysfs = std::make_unique<NamespaceSysfs>(dir.path());
        ASSERT_TRUE(sysfs->ok());
        dialerSettings = standInDialerSettings(dir.path());
        rebuildWindow();
    }

    void TearDown() override {
        frm.reset();
        dialer.reset();
        scenario.reset();
        sysfs.reset();
        HostNetTest::TearDown();
    }

    // A fresh window and dialer on dialerSettings (after a change of the settings), or on
    // replacement when one is given (a dialer of another kind).
    void rebuildWindow(std::unique_ptr<platform::Dialer> replacement = nullptr) {
        frm.reset();
        dialer =
            replacement ? std::move(replacement) : platform::makeDialer(dialerSettings, &clock);
        frm = std::make_unique<MainWindow>(session);
        built = wireSubsystems(*frm, {icmp, dialer.get(), nullptr});
        frm->hooks.terminate = [this](int) { terminated = true; };
        engine = built.connection;
        frm->hooks.createRasComponents();
        // L2TP (the window's default) has its own preparation; the dials here are PPTP.
        frm->pptpRadio->setChecked(true);
    }

    // Signed in as demo with the demo service's line list (or lines, an INI text) in the window.
    void signIn(const QString& lines = {}) {
        account.loginOk = true;
        account.hosts.main = account.addressQueryHost = demo.hostPort();
        account.userName = QStringLiteral("demo");
        account.password = QStringLiteral("demo123");
        account.accountInfo = QStringLiteral("包月用户");
        makeTokens(account.tokens, account.userName, account.password, service);
        makeSessionTokens(account.tokens, service);
        if (lines.isEmpty())
            frm->loadLineList(account.userName);
        else
            loadLineStore(session.lines, lines);
        frm->firstShowWork();
    }

    // A line list of one area "test" with kind-1 lines named by their addresses.
    QString linesAt(const QStringList& addresses) const {
        QString text = QStringLiteral("[test]\n");
        for (const QString& address : addresses)
            text += address + "=" +
                    demo::encodeAddress(demo::bytesAsText(address), service.addressSchedule) +
                    ",98%,1,1\n";
        return text;
    }

    // Chooses the line (by its shown name) in the window, as a click on the tree does.
    void chooseLine(const QString& name) {
        for (int area = 0; area < frm->areaCombo->count(); ++area) {
            frm->areaCombo->setCurrentIndex(area);
            emit frm->areaCombo->activated(area);  // as the user picks it
            const int line = frm->lineCombo->findText(name);
            if (line >= 0) {
                frm->lineCombo->setCurrentIndex(line);
                return;
            }
        }
        QStringList areas;
        for (int area = 0; area < frm->areaCombo->count(); ++area)
            areas << frm->areaCombo->itemText(area);
        ADD_FAILURE() << "no line " << name.toStdString() << " in "
                      << areas.join(',').toStdString();
    }

    void useScenario(const QStringList& lines) {
        scenario.reset();
        scenario.emplace(dir.path(), lines);
    }

    quint32 handle() const { return static_cast<quint32>(connection.handle); }
    quint32 state() const { return dialer->currentStatus(handle()).state; }

    // Serves events in real time until the current dial reaches a state done accepts.
    quint32 waitForDial(const std::function<bool(quint32)>& done) {
        return waitForDialState(*dialer, handle(), done).state;
    }
    static bool isUp(quint32 s) { return s == platform::RasCode::kConnected; }
    static bool isSettled(quint32 s) { return s >= platform::RasCode::kFirstError; }
    static bool isDialing(quint32 s) { return s < platform::RasCode::kFirstError; }

    // Serves events (the test clock stands still) until done, for at most timeoutMs.
    static bool serveUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!done()) {
            if (elapsed.elapsed() > timeoutMs) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(2);
        }
        return true;
    }

    // Connects the line; the dialer's report of the link up brings the connected step.
    void connectUp(const QString& lineName) {
        chooseLine(lineName);
        frm->connectButton->click();
        ASSERT_NE(handle(), 0u) << frm->statusLabel->text().toStdString();
        ASSERT_TRUE(serveUntil([this] { return connection.connected; }))
            << frm->statusLabel->text().toStdString();
    }

    QString entryPath() const {
        return dialerSettings.phonebookFolder + QLatin1Char('/') + connection.entryName;
    }

    ServiceSettings service;
    DemoService demo;
    FakeClock clock;
    ScriptedPrompts prompts;
    RecordingDesktop desktop;
    ScriptedIcmp icmp;
    std::unique_ptr<NamespaceSysfs> sysfs;
    std::optional<StandInScenario> scenario;
    platform::DialerSettings dialerSettings;
    std::unique_ptr<platform::Dialer> dialer;
    ClientSession session;
    ClientContext& context = session.context;
    AccountSession& account = session.account;
    ConnectionState& connection = session.connection;
    std::unique_ptr<MainWindow> frm;
    Subsystems built;
    VpnEngine* engine = nullptr;
    bool terminated = false;
};

}  // namespace vemo::test

#pragma once
// The real main window with the start-up's host layers (rtnetlink tables, a resolv.conf,
// nftables) as a root client runs it, or with the privileged helper owning the host, dialing
// through the stand-in pppd, with a sleep watch on a stand-in logind: made while the calling thread
// works in a test's network namespace, the window changes that namespace as it would change the
// host. Everything it writes is in one folder of the caller's. Header-only, like the other window
// fixtures, so that only the programs that use it link the demo service's encoders.

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <functional>
#include <memory>
#include <optional>

#include "app/client_session.h"
#include "app/main_window.h"
#include "app/wiring.h"
#include "core/host_network_layers.h"
#include "core/preferences.h"
#include "core/service_settings.h"
#include "demo_encoders.h"
#include "lines/line_store.h"
#include "platform/clock/real_clock.h"
#include "platform/dialer/dialer.h"
#include "platform/helperbus/helper_client.h"
#include "platform/helperbus/helper_dialer.h"
#include "platform/registry/hive_registry.h"
#include "platform/sleep/sleep_watch.h"
#include "support/demo_service.h"
#include "support/echo_scripted_icmp.h"
#include "support/logind_stand_in.h"
#include "support/recording_desktop.h"
#include "support/scripted_prompts.h"
#include "support/stand_in_pppd.h"
#include "vpn/vpn_engine.h"

namespace vemo::test {

// The account `name` (its password the same), signed in, and the one line the window dials,
// leading to `line` (the stand-in never reaches it). The benches' sign-in is the same.
inline void giveAccountAndLine(ClientSession& session, const ServiceSettings& service,
                               const QString& line, const QString& name) {
    session.account.userName = name;
    session.account.password = name;
    loadLineStore(session.lines,
                  QStringLiteral("[") + name + "]\n" + line + "=" +
                      demo::encodeAddress(demo::bytesAsText(line), service.addressSchedule) +
                      ",98%,1,1\n");
}

struct RoamingWindowSettings {
    QString folder;       // where the window's hives, the dialer's files and the like go
    QString line;         // the line's server address
    QString resolver;     // the resolver layer's setting ("resolvconf:PATH" and the like)
    QString logindBus;    // the bus of the stand-in logind the sleep watch follows
    bool cutOff = false;  // the local network cut-off
    bool redial = true;   // the automatic redial
    QString dnsServers;   // the user's DNS choice ("" keeps the local servers)
    QString helperBus;    // the bus of the helper that owns the host ("": the window owns it)
};

class RoamingWindow {
  public:
    explicit RoamingWindow(RoamingWindowSettings settings) : settings_(std::move(settings)) {}
    ~RoamingWindow() {
        if (!frm) return;
        frm->hooks.exitRoutes();
        frm.reset();
    }
    RoamingWindow(const RoamingWindow&) = delete;
    RoamingWindow& operator=(const RoamingWindow&) = delete;

    // Builds the layers, the window and its handlers, and shows it as the start-up does; false
    // with *error when a part did not come up.
    bool start(QString* error) {
        service_ = loadServiceSettings(DemoService::serviceConfigPath(), error);
        if (!service_) return false;
        registry_ = std::make_unique<platform::HiveRegistry>(settings_.folder + "/user.reg",
                                                             settings_.folder + "/machine.reg");
        Env& env = session.context.env;
        env.registry = registry_.get();
        env.clock = &clock_;
        env.prompts = &prompts;
        env.desktop = &desktop_;
        env.service = &*service_;
        env.programDir = settings_.folder;
        env.webDataDir = settings_.folder + "/web";
        // The start-up installs the host layers for a helper's window too: it reads the
        // network through them, while the helper makes the changes.
        if (!layers_.install(env, settings_.resolver, error)) return false;
        if (!settings_.helperBus.isEmpty()) {
            helper_ = std::make_unique<platform::HelperClient>(settings_.helperBus);
            if (!helper_->reachable()) {
                *error = QStringLiteral("the helper does not answer on its bus");
                return false;
            }
            helperDialer_ = std::make_unique<platform::HelperDialer>(*helper_);
        }
        giveAccountAndLine(session, *service_, settings_.line, QStringLiteral("roaming"));
        dialerSettings = standInDialerSettings(settings_.folder);
        if (!helper_) dialer = platform::makeDialer(dialerSettings);
        frm = std::make_unique<MainWindow>(session);
        built = wireSubsystems(
            *frm,
            {icmp_, helper_ ? static_cast<platform::Dialer*>(helperDialer_.get()) : dialer.get(),
             nullptr, helper_.get()});
        built.preferences->redialOn = settings_.redial;
        built.preferences->cutOffLocalNetwork = settings_.cutOff;
        auto* sleepWatch = new platform::SleepWatch(settings_.logindBus, built.connection);
        if (!sleepWatch->watching()) {
            *error = QStringLiteral("the sleep watch does not follow the stand-in logind: ") +
                     sleepWatch->problem();
            return false;
        }
        built.connection->watchSleep(sleepWatch);
        frm->hooks.createRasComponents();
        frm->firstShowWork();
        if (!settings_.dnsServers.isEmpty() && frm->hooks.chooseDnsServers)
            frm->hooks.chooseDnsServers(settings_.dnsServers);
        frm->pptpRadio->setChecked(true);
        return true;
    }

    ConnectionState& connection() { return session.connection; }
    // Connected as the window shows it: the engine's state and the status line both say so.
    bool showsConnected() {
        return connection().connected && connection().handle != 0 &&
               frm->statusLabel->text().startsWith(session.context.ui.text(
                   QStringLiteral("Connected"), QStringLiteral("连接成功")));
    }
    // Hung up: no handle, not connected.
    bool idle() { return !connection().connected && connection().handle == 0; }

    ClientSession session;
    std::unique_ptr<platform::Dialer> dialer;
    platform::DialerSettings dialerSettings;
    std::unique_ptr<MainWindow> frm;
    Subsystems built;
    ScriptedPrompts prompts;

  private:
    RoamingWindowSettings settings_;
    std::optional<ServiceSettings> service_;
    platform::RealClock clock_;
    RecordingDesktop desktop_;
    std::unique_ptr<platform::HiveRegistry> registry_;
    HostNetworkLayers layers_;
    std::unique_ptr<platform::HelperClient> helper_;
    std::unique_ptr<platform::HelperDialer> helperDialer_;
    ScriptedIcmp icmp_;
};

}  // namespace vemo::test

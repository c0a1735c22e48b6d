#pragma once
// What a test of the connection engine without a window holds beside its host layers and
// dialer: the demo service as the account server, the test's clock, prompts and desktop, the
// run's session, the preferences the engine reads, the composed engine with its recording view,
// and the user's steps on that view.

#include <gtest/gtest.h>

#include <memory>

#include "account/tokens.h"
#include "app/client_session.h"
#include "core/preferences.h"
#include "core/service_settings.h"
#include "lines/line_list_download.h"
#include "lines/line_store.h"
#include "support/demo_service.h"
#include "support/fake_clock.h"
#include "support/recording_connection_view.h"
#include "support/recording_desktop.h"
#include "support/scripted_prompts.h"
#include "support/window_free_engine.h"
#include "vpn/vpn_engine.h"

namespace vemo::test {

class WindowFreeSession {
  protected:
    // The demo service started with arguments, the service settings naming it.
    void startDemo(const QStringList& arguments) {
        QString error;
        auto loaded = loadServiceSettings(DemoService::serviceConfigPath(), &error);
        ASSERT_TRUE(loaded) << error.toStdString();
        service = *loaded;
        ASSERT_TRUE(demo.start(arguments, &error)) << error.toStdString();
        service.discovery = service.fallback = service.banner = demo.hostPort();
    }
    // The test's doubles and the service in the session's env; folder is the program's.
    void installDoubles(const QString& folder) {
        Env& env = session.context.env;
        env.service = &service;
        env.clock = &clock;
        env.prompts = &prompts;
        env.desktop = &desktop;
        env.programDir = folder;
        env.webDataDir = folder + QStringLiteral("/webdata");
    }

    // A fresh engine on dialer (which outlives it), the view choosing PPTP: L2TP (the window's
    // default) has its own preparation.
    void compose(platform::Dialer& dialer) {
        composed.reset();
        composed = std::make_unique<WindowFreeEngine>(session, dialer, preferences);
        engine = composed->engine.get();
        LineChoice choice = view().chosenLine();
        choice.protocol = platform::TunnelProtocol::Pptp;
        view().choose(choice);
    }

    // Signed in as user on the demo service with accountInfo.
    void signInAs(const QString& user, const QString& password, const QString& accountInfo) {
        account.loginOk = true;
        account.hosts.main = account.addressQueryHost = demo.hostPort();
        account.userName = user;
        account.password = password;
        account.accountInfo = accountInfo;
        makeTokens(account.tokens, account.userName, account.password, service);
        makeSessionTokens(account.tokens, service);
    }
    void downloadLines() {
        session.lines.store = downloadLineList(LineListRequest::Login, account, account.userName,
                                               session.context.ui.language)
                                  .store;
    }
    // What the window's first show does for the engine: the first area chosen and the local
    // DNS servers read.
    void firstShow() {
        view().chooseArea(session.lines.store ? session.lines.store->sectionNames().value(0)
                                              : QString());
        composed->readLocalDns();
    }

    RecordingConnectionView& view() { return composed->view; }
    DnsManager& dns() { return composed->dns; }
    QString status() { return view().text(ConnectionField::Status); }

    // Chooses the line (by its name) in the first area holding it, as the user picks it.
    void chooseLine(const QString& name) {
        if (view().chooseLine(name)) return;
        ADD_FAILURE() << "no line " << name.toStdString() << " in "
                      << (session.lines.store ? session.lines.store->sectionNames() : QStringList())
                             .join(',')
                             .toStdString();
    }
    // The user's connect of the chosen line, as the window's connect button makes it.
    void connectChosen() { engine->connectLine(view().chosenLine()); }

    ServiceSettings service;
    DemoService demo;
    FakeClock clock;
    ScriptedPrompts prompts;
    RecordingDesktop desktop;
    ClientSession session;
    ClientContext& context = session.context;
    AccountSession& account = session.account;
    ConnectionState& connection = session.connection;
    Preferences preferences;
    std::unique_ptr<WindowFreeEngine> composed;  // reset before the dialer goes
    VpnEngine* engine = nullptr;
};

}  // namespace vemo::test

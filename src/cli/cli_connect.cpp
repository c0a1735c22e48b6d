// connect: the connection engine without a window, in the foreground. The command line is a
// composition root of its own here: the saved login, the line list, the line picked, the dialer
// and route steps as the window picks them, the account checks and the stored preferences; the
// event loop then runs until the tunnel ends for good or a signal (or disconnect) ends it.

#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <memory>

#include "account/account_checks.h"
#include "account/account_session.h"
#include "account/current_address_query.h"
#include "account/tokens.h"
#include "cli/cli_commands.h"
#include "cli/cli_connection_host.h"
#include "cli/cli_connection_view.h"
#include "cli/cli_line_pick.h"
#include "cli/cli_saved_login.h"
#include "cli/cli_sign_in.h"
#include "cli/cli_texts.h"
#include "core/client_context.h"
#include "core/connection_state.h"
#include "core/dns_choice.h"
#include "core/host_owner.h"
#include "core/preferences.h"
#include "core/service_settings.h"
#include "lines/line_catalogue.h"
#include "lines/line_list_download.h"
#include "lines/line_store.h"
#include "net/route_steps.h"
#include "platform/clock/real_clock.h"
#include "platform/control/control_service.h"
#include "platform/dialer/dialer.h"
#include "platform/dialer/rasman_view.h"
#include "platform/instance/single_instance.h"
#include "platform/netlink/net_watch.h"
#include "platform/privileges/network_rights.h"
#include "platform/registry/hive_registry.h"
#include "platform/registry/system_views.h"
#include "platform/signals/termination.h"
#include "platform/sleep/sleep_watch.h"
#include "settings/preference_values.h"
#include "settings/stored_preferences.h"
#include "vpn/vpn_engine.h"

namespace vemo::cli {

namespace {

// How often an end that came while the engine was inside one of its steps is looked at again.
constexpr int kSettleRetryMs = 100;

struct SignedIn {
    AccountSession session;
    std::shared_ptr<LineStore> store;
};

// The remembered login signed in afresh, with its line list.
std::optional<SignedIn> signInWithLineList(const RunContext& run, Exit* failure) {
    const std::optional<SavedLogin> saved = readSavedLogin(run.registry, run.secrets);
    if (!saved || saved->password.isEmpty()) {
        complain(loginNeededText(run.language));
        *failure = Exit::Login;
        return std::nullopt;
    }
    SignIn result = signIn(*run.service, saved->user, saved->password, run.language);
    if (result.outcome != SignInOutcome::Accepted) {
        complain(result.message);
        *failure = result.outcome == SignInOutcome::NoAnswer ? Exit::Unreachable : Exit::Login;
        return std::nullopt;
    }
    if (!result.notice.isEmpty()) complain(result.notice);
    SignedIn signedIn{std::move(result.session), nullptr};
    AccountSession& session = signedIn.session;
    const DownloadedLineList list =
        downloadLineList(LineListRequest::Login, session, session.userName, run.language);
    if (list.store->oversized() || list.store->isEmpty()) {
        complain(list.store->oversized() ? lineListTooLargeText(run.language, LineStore::maxItems)
                                         : lineListUnavailableText(run.language));
        *failure = Exit::Unreachable;
        return std::nullopt;
    }
    // The window makes these once its line list is shown; the status reports carry them.
    makeSessionTokens(session.tokens, *run.service);
    signedIn.store = list.store;
    return signedIn;
}

// The preferences as the window's settings read them, from the user hive.
Preferences storedPreferences(platform::Registry* registry) {
    Preferences preferences;
    PreferenceValues values;
    StoredPreferences(registry, nullptr, &preferences).load(values);
    return preferences;
}

// Who makes this connect's host changes and where its machine-wide values live, decided as the
// window decides for the same options.
struct ConnectOwner : HostOwner {
    bool local = false;  // this process changes the host
};

ConnectOwner ownerFor(const CommandLine& line) {
    ConnectOwner owner;
    static_cast<HostOwner&>(owner) = hostOwnerFor(
        line.demo, {line.serviceConfig, line.userHive, line.machineHive, line.helperBus},
        platform::canChangeRoutes(), geteuid() == 0);
    owner.local = !line.demo && owner.helperBus.isEmpty();
    return owner;
}

// One connect in the foreground: everything the engine works on, owned for the run.
class ForegroundConnect {
  public:
    ForegroundConnect(const RunContext& run, const CommandLine& line, ConnectOwner owner,
                      SignedIn signedIn, PickedLine picked)
        : line_(line),
          owner_(std::move(owner)),
          session_(std::move(signedIn.session)),
          view_(picked.choice, picked.shown, titleForLanguage(run.language)),
          preferences_(storedPreferences(run.registry)) {
        catalogue_.store = std::move(signedIn.store);
        client_.env.registry = run.registry;
        client_.env.secrets = run.secrets;
        client_.env.clock = &clock_;
        client_.env.prompts = &prompts_;
        client_.env.service = run.service;
        client_.env.programDir = QCoreApplication::applicationDirPath();
        client_.ui.language = run.language;
        client_.ui.title = view_.caption();
    }

    Exit run() {
        if (const Exit published = publishControl(); published != Exit::Ok) return published;
        if (const Exit built = buildHost(); built != Exit::Ok) return built;
        buildEngine();
        watchEnds();
        host_.readLocalDns();
        host_.chooseDnsServers(dnsChoice());
        engine_->connectLine(view_.chosenLine());
        settleLater();
        const int code = loop_.exec();
        return static_cast<Exit>(code);
    }

  private:
    // A stored value of the wrong type counts as no choice, as a fresh hive does.
    QString dnsChoice() const {
        try {
            return storedDnsChoice(client_.env.registry);
        } catch (const platform::RegistryError&) {
            return QString();
        }
    }

    // next, disconnect and status of the command line reach this connect on the session bus;
    // the name is the connection's: a window or connect that holds it owns the connection.
    Exit publishControl() {
        control_ = std::make_unique<platform::ControlService>(platform::ControlService::Callbacks{
            [this] { return controlStatus(); },
            [this] {
                if (!ending_) engine_->nextLine();
            },
            [this] { endForGood(Exit::Ok); },
            // A connect whose dial failed for good ends with its code, not with a next line.
            [this] { return !ending_ && tunnelGoesOn(); }});
        switch (control_->publish()) {
            case platform::ControlService::Publication::Published:
                return Exit::Ok;
            case platform::ControlService::Publication::NameTaken:
                complain(helperBusyText(client_.ui.language, control_->error()));
                return Exit::Busy;
            case platform::ControlService::Publication::Failed:
                break;
        }
        // Without a session bus the connect still runs; only the signals end it then.
        complain(controlUnavailableText(client_.ui.language, control_->error()));
        control_.reset();
        return Exit::Ok;
    }

    platform::ControlStatus controlStatus() {
        platform::ControlStatus status;
        status.connected = connection_.connected;
        if (!connection_.connected) return status;
        status.line = connection_.line;
        status.interfaceName =
            host_.dialer().currentStatus(static_cast<quint32>(connection_.handle)).interfaceName;
        status.upSince = connection_.upSince.toSecsSinceEpoch();
        return status;
    }

    Exit buildHost() {
        QString why;
        const Exit claimed = host_.claimInstance(platform::SingleInstance::defaultRuntimeDir(),
                                                 owner_.machineHive, &why);
        if (claimed != Exit::Ok) {
            complain(claimed == Exit::Busy ? clientRunningText(client_.ui.language, why) : why);
            return claimed;
        }
        const RouteReadings readings{[this] { return session_.relayAddress; }, &preferences_,
                                     client_.ui.language, &prompts_};
        if (line_.demo || owner_.local) {
            const bool built = line_.demo ? host_.buildDemo(client_.env, readings, &why)
                                          : host_.buildLocal(client_.env, readings, &why);
            if (!built) complain(why);
            return built ? Exit::Ok : Exit::Usage;
        }
        host_.buildHelper(owner_.helperBus, readings);
        const Exit helper = host_.claim(&why);
        if (helper == Exit::Busy) complain(helperBusyText(client_.ui.language, why));
        if (helper == Exit::Helper)
            complain(why.isEmpty() ? helperUnreachableText(client_.ui.language)
                                   : helperClaimRefusedText(client_.ui.language, why));
        return helper;
    }

    void buildEngine() {
        ConnectionContext context;
        context.client = &client_;
        context.view = &view_;
        context.dialer = &host_.dialer();
        context.routes = &host_.routeSteps();
        context.account = &session_;
        context.connection = &connection_;
        context.lines = &catalogue_;
        context.preferences = &preferences_;
        context.commands.statusCheck = [this] { checks_->reportStatus(); };
        context.commands.dateCheck = [this] { checks_->checkValidity(); };
        context.commands.ipShowThread = [this] { addressQuery_->start(); };
        engine_ = std::make_unique<VpnEngine>(std::move(context), nullptr);
        // A check that finds the account ended ends the connection as the user's disconnect
        // does; for the command line that is the tunnel's end for good.
        checks_ = std::make_unique<AccountChecks>(
            client_, session_, connection_, host_.dialer(), [this] { endForGood(Exit::Dial); },
            AccountCheckControls{});
        addressQuery_ =
            std::make_unique<CurrentAddressQuery>(client_, session_, connection_, nullptr);
        sleepWatch_ = new platform::SleepWatch(QString(), engine_.get());
        engine_->watchSleep(sleepWatch_);
        if (!line_.demo) engine_->watchNetwork(std::make_unique<platform::NetWatch>());
        platform::Dialer* dialer = &host_.dialer();
        host_.setTunnelAddressSource([dialer, this] {
            return dialer->clientAddress(static_cast<quint32>(connection_.handle));
        });
        engine_->start();
    }

    void watchEnds() {
        view_.onLook([this](ConnectionLook look) {
            if (look != ConnectionLook::Connected && look != ConnectionLook::Dialing) settleLater();
        });
        // While the machine sleeps the engine has hung up on purpose; once it is back, a
        // redial is due or the tunnel is over.
        QObject::connect(sleepWatch_, &platform::SleepWatch::sleepComing, engine_.get(),
                         [this] { sleeping_ = true; });
        QObject::connect(sleepWatch_, &platform::SleepWatch::resumed, engine_.get(), [this] {
            sleeping_ = false;
            settleLater();
        });
        if (platform::TerminationWatcher* watcher = platform::watchTermination(engine_.get()))
            QObject::connect(watcher, &platform::TerminationWatcher::terminationRequested,
                             engine_.get(), [this] { endForGood(Exit::Ok); });
    }

    // Decided from the event loop itself: inside a step (a nested wait of the engine) a dial
    // that follows a hang-up has not started yet.
    void settleLater() {
        QTimer::singleShot(0, engine_.get(), [this] { settle(); });
    }

    bool insideEngineStep() const { return QThread::currentThread()->loopLevel() > 1; }

    // A dial under way or a link up, or one due: a redial after resume, or the machine asleep.
    // A failed dial leaves its handle behind, so the handle says nothing here.
    bool tunnelGoesOn() const {
        const ConnectionLook look = view_.lastLook();
        const ConnectionTimers& t = engine_->timers();
        return look == ConnectionLook::Dialing || look == ConnectionLook::Connected ||
               connection_.connected || (t.dialStatus && t.dialStatus->enabled()) ||
               engine_->sleep().redialPending() || sleeping_;
    }

    void settle() {
        if (ending_) return;
        if (insideEngineStep()) {
            QTimer::singleShot(kSettleRetryMs, engine_.get(), [this] { settle(); });
            return;
        }
        if (!tunnelGoesOn()) endForGood(Exit::Dial);
    }

    // The user's disconnect and the window's exit path for the network: the routes and DNS
    // servers given back, the dial hung up, the timers stopped; then the loop ends with code.
    void endForGood(Exit code) {
        if (ending_) return;
        if (insideEngineStep()) {
            QTimer::singleShot(kSettleRetryMs, engine_.get(), [this, code] { endForGood(code); });
            return;
        }
        ending_ = true;
        engine_->disconnectByUser();
        catalogue_.batchTesting = false;
        host_.routeSteps().exitRoutes();
        engine_->disconnecter().hangUpVpn();
        engine_->stop();
        loop_.exit(exitValue(code));
    }

    const CommandLine& line_;
    const ConnectOwner owner_;
    AccountSession session_;
    LineCatalogue catalogue_;
    ConnectionState connection_;
    CliConnectionView view_;
    CliPrompts prompts_;
    platform::RealClock clock_;
    ClientContext client_;
    Preferences preferences_;
    ConnectionHost host_;
    std::unique_ptr<VpnEngine> engine_;
    std::unique_ptr<AccountChecks> checks_;
    std::unique_ptr<CurrentAddressQuery> addressQuery_;
    std::unique_ptr<platform::ControlService> control_;  // gone first: it calls the engine
    platform::SleepWatch* sleepWatch_ = nullptr;         // the engine's child
    QEventLoop loop_;
    bool sleeping_ = false;
    bool ending_ = false;
};

// The registry views the window mounts at its start: the dial's L2TP parameters (whether L2TP
// can be dialed here) and the system's own keys.
void mountWindowViews(platform::HiveRegistry& hives, const QString& machineHive) {
    platform::installSystemViews(hives);
    platform::installRasManParametersView(hives, platform::DialerSettings().xl2tpdProgram,
                                          machineHive);
}

}  // namespace

Exit runConnect(const RunContext& opened, const CommandLine& line) {
    const ConnectOwner owner = ownerFor(line);
    // The hives of the run with the machine hive the window would use for the same owner.
    platform::HiveRegistry hives(
        line.userHive.isEmpty() ? platform::HiveRegistry::defaultUserHivePath() : line.userHive,
        owner.machineHive);
    mountWindowViews(hives, owner.machineHive);
    RunContext run = opened;
    run.registry = &hives;
    Exit failure = Exit::Ok;
    std::optional<SignedIn> signedIn = signInWithLineList(run, &failure);
    if (!signedIn) return failure;
    std::optional<PickedLine> picked = pickLine(run, line, *signedIn->store, &failure);
    if (!picked) return failure;
    ForegroundConnect connect(run, line, owner, std::move(*signedIn), std::move(*picked));
    return connect.run();
}

}  // namespace vemo::cli

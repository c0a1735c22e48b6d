/*
 * Ties the parts of one connection together around a shared context_: timer ticks, dialer events,
 * the hotkey, sleep signals and the gateway's return all end in a call on one of the procedures
 * built here. Line changes pass through changeLine(), which admits one at a time and holds a
 * user's disconnect back until the change is over. The handlers that start() and watchSleep()
 * attach are kept in two lists, so that stop() or a new watch detaches just its own. The user's
 * connect, next line and disconnect also cancel a redial still due after a sleep.
 */
#include "vpn/vpn_engine.h"

#include <QScopeGuard>

#include "core/connection_state.h"
#include "platform/clock/clock.h"
#include "platform/dialer/dialer.h"
#include "platform/netlink/net_watch.h"
#include "platform/sleep/sleep_watch.h"

namespace vemo {

namespace {

// Without a client or a clock the context's timers stay as they came, so start() must cope with
// null ones.
ConnectionContext withTimers(ConnectionContext context, QObject* owner) {
    if (context.client && context.env().clock)
        context.timers = makeConnectionTimers(*context.env().clock, owner);
    return context;
}

}  // namespace

// The procedures are handed context_, disconnect_ and connect_ while the engine is being built, so
// those must stay declared ahead of their users in the class.
VpnEngine::VpnEngine(ConnectionContext context, platform::GlobalHotkey* hotkey, QObject* parent)
    : QObject(parent),
      context_(withTimers(std::move(context), this)),
      disconnect_(context_),
      connect_(context_, disconnect_),
      lineChange_(context_, connect_, disconnect_),
      monitor_(context_, disconnect_,
               [this] { changeLine([this] { lineChange_.autoChangeLine(); }); }),
      dropDetection_(context_, connect_, disconnect_),
      hotkey_(hotkey, [this] { oneChangeLine(); }),
      sleep_(context_, connect_, disconnect_) {
    context_.commands.dialChanged = [this] { sleep_.followDial(); };
    QObject::connect(&gateway_, &GatewayWatch::mayBeBack, this,
                     [this] { sleep_.redialAfterSleep(); });
}

VpnEngine::~VpnEngine() {
    // Detached here while sleep_ still exists; the QObject base would drop the connections only
    // after the members are gone.
    watchSleep(nullptr);
}

void VpnEngine::watchSleep(platform::SleepWatch* watch) {
    // The old handlers go first, so that giving a watch twice does not run each of them twice.
    for (const QMetaObject::Connection& handler : sleepHandlers_) QObject::disconnect(handler);
    sleepHandlers_.clear();
    sleep_.useWatch(watch);
    if (!watch) return;
    // Direct: the hang-up is done before the watch lets logind go on.
    sleepHandlers_.push_back(QObject::connect(
        watch, &platform::SleepWatch::sleepComing, this, [this] { sleep_.sleepComing(); },
        Qt::DirectConnection));
    sleepHandlers_.push_back(QObject::connect(watch, &platform::SleepWatch::resumed, this,
                                              [this] { sleep_.resumed(); }));
}

void VpnEngine::watchNetwork(std::unique_ptr<platform::NetWatch> watch) {
    // The window timer is made once, with the first watch that finds a client and a clock, and
    // reused for later ones.
    if (watch && !redialWindow_ && context_.client && context_.env().clock) {
        redialWindow_ = context_.env().clock->createTimer(
            this, QStringLiteral("resumeRedialWindow"), kResumeRedialWindowMs);
        QObject::connect(redialWindow_, &platform::Timer::timeout, this,
                         [this] { sleep_.giveUp(); });
    }
    // Read before the move, which leaves watch null.
    const bool follow = watch != nullptr;
    gateway_.useWatch(std::move(watch));
    sleep_.waitForGateway(follow ? &gateway_ : nullptr, redialWindow_);
}

void VpnEngine::connectLine(const LineChoice& choice) {
    sleep_.cancelRedial();
    connect_.connect(choice);
}

void VpnEngine::nextLine() {
    changeLine([this] {
        // Cancelled inside the change, so that a request dropped by changeLine() leaves a due
        // redial alone.
        sleep_.cancelRedial();
        lineChange_.changeToNextLine();
    });
}

void VpnEngine::oneChangeLine() {
    changeLine([this] { lineChange_.oneChangeLine(); });
}

void VpnEngine::disconnectByUser() {
    if (changingLine_) {
        disconnectAfterChange_ = true;
        return;
    }
    sleep_.cancelRedial();
    disconnect_.disconnect();
}

void VpnEngine::changeLine(const std::function<void()>& change) {
    if (changingLine_) return;
    {
        changingLine_ = true;
        // The guard's block ends before the held-back disconnect runs: with changingLine_ still
        // set, disconnectByUser() would only note the request again.
        const auto changed = qScopeGuard([this] { changingLine_ = false; });
        change();
    }
    if (std::exchange(disconnectAfterChange_, false)) disconnectByUser();
}

void VpnEngine::start() {
    // Handlers already attached make a second start() do nothing.
    if (!timerHandlers_.empty()) return;
    const ConnectionTimers& t = context_.timers;
    const auto attach = [this](platform::Timer* timer, auto handler) {
        if (timer)
            timerHandlers_.push_back(
                QObject::connect(timer, &platform::Timer::timeout, this, handler));
    };
    const auto run = [this](std::function<void()> ConnectionCommands::*command) {
        return [this, command] {
            // The command is looked up at each tick, so one set after start() is used too, and an
            // empty one is skipped.
            if (context_.commands.*command) (context_.commands.*command)();
        };
    };
    attach(t.dialStatus, [this] { monitor_.pollDialStatus(); });
    attach(t.dialDeadline, [this] { monitor_.checkDeadline(); });
    attach(t.connectedNotice, [this] { monitor_.showConnectedNotice(); });
    attach(t.traffic, [this] { monitor_.showTraffic(); });
    attach(t.statusCheck, run(&ConnectionCommands::statusCheck));
    attach(t.dateCheck, run(&ConnectionCommands::dateCheck));
    attach(t.dropCheck, [this] { dropDetection_.autoDialStatus(); });
    attach(t.lineChange, [this] { changeLine([this] { lineChange_.autoChangeLine(); }); });
    attach(t.lineChangeThrottle, [this] { lineChange_.throttleElapsed(); });
    // Queued: the dialer reports from inside its own calls.
    if (context_.dialer)
        timerHandlers_.push_back(QObject::connect(
            context_.dialer, &platform::Dialer::statusChanged, this,
            [this](const platform::ConnectionStatus& status) { dialStatusChanged(status); },
            Qt::QueuedConnection));
    hotkey_.registerFromPreferences(context_.preferencesOrDefaults());
}

// The dialer's event decides at once what the status poll (while dialing) or the drop check
// (while connected) would decide at its next tick; both keep running as the fallback.
void VpnEngine::dialStatusChanged(const platform::ConnectionStatus& status) {
    const ConnectionTimers& t = context_.timers;
    // The tunnel's own default route is no way out for the next dial.
    if (status.state == platform::RasCode::kConnected && !status.interfaceName.isEmpty())
        gateway_.ignoreTunnel(status.interfaceName);
    // Events are queued, so one may tell of an earlier dial; only the current handle counts from
    // here on.
    if (status.handle == 0 || status.handle != static_cast<quint32>(context_.connection->handle))
        return;
    // The dial poll comes first if both timers are enabled.
    if (t.dialStatus && t.dialStatus->enabled())
        monitor_.pollDialStatus();
    else if (t.dropCheck && t.dropCheck->enabled() && context_.connection->connected)
        dropDetection_.autoDialStatus();
    sleep_.followLink();
}

void VpnEngine::stop() {
    for (const QMetaObject::Connection& handler : timerHandlers_) QObject::disconnect(handler);
    // The emptied list is what lets start() attach everything again.
    timerHandlers_.clear();
    hotkey_.release();
}

}  // namespace vemo

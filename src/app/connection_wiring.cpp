/*
 * Builds the connection engine and ties it to the window in both directions. wireConnection first
 * gathers a context of borrowed pointers and callbacks, then creates the engine from it, gives the
 * window hooks that call the engine, and last binds the controls. A click on connect or disconnect
 * thus goes through a window hook to the engine, which reads the chosen line through the view. The
 * session, the latency wiring and the host network are only borrowed and have to outlive the
 * engine.
 */
#include "app/connection_wiring.h"

#include <QAction>
#include <QPushButton>
#include <QRadioButton>

#include "app/client_session.h"
#include "app/fastest_line.h"
#include "app/hostnet_wiring.h"
#include "app/latency_wiring.h"
#include "app/main_window.h"
#include "app/main_window_connection_view.h"
#include "app/window_commands.h"
#include "core/client_context.h"
#include "lines/batch_latency_test.h"
#include "lines/line_tree_view.h"
#include "platform/dialer/dialer.h"
#include "platform/sleep/sleep_watch.h"
#include "vpn/vpn_engine.h"

namespace vemo {

namespace {

// The engine is the context object of each connection, so Qt drops them when it goes and no click
// reaches the captured engine or view afterwards.
void bindControls(MainWindow& frm, VpnEngine& engine, const MainWindowConnectionView& view) {
    // The hook is looked up at the click, not copied: one replaced later takes effect, and an
    // unset one makes the click do nothing.
    const auto connectLine = [&frm] {
        if (frm.hooks.connectLine) frm.hooks.connectLine();
    };
    const auto disconnectLine = [&frm] {
        if (frm.hooks.disconnectLine) frm.hooks.disconnectLine();
    };
    QObject::connect(frm.connectButton, &QPushButton::clicked, &engine, connectLine);
    QObject::connect(frm.disconnectButton, &QPushButton::clicked, &engine, disconnectLine);
    // Goes straight to the connecter as a line change, past the connectLine hook.
    QObject::connect(frm.twinConnectButton, &QPushButton::clicked, &engine, [&engine, &view] {
        engine.connecter().connectForLineChange(view.chosenLine());
    });
    QObject::connect(frm.action(CommandId::OneKeyChange), &QAction::triggered, &engine,
                     [&engine] { engine.oneChangeLine(); });
    // clicked comes from the user's action; a setChecked from code does not emit it.
    for (QRadioButton* radio : {frm.pptpRadio, frm.l2tpRadio})
        QObject::connect(radio, &QRadioButton::clicked, &engine, [&engine, &view] {
            engine.connecter().showProtocol(view.chosenLine().protocol);
        });
}

}  // namespace

VpnEngine* wireConnection(MainWindow& frm, LineTreeView& lineTree, LatencyWiring& latency,
                          HostNetHandlers& hostNetwork, const ConnectionLayers& layers) {
    // The window owns the view until the engine it is built for exists.
    auto* view = new MainWindowConnectionView(frm, *lineTree.model(), &frm);
    ConnectionContext context;
    context.view = view;
    context.commands.stopBatchTest = [&latency] { latency.batch().stopBatchTest(); };
    context.commands.ipShowThread = [&frm] {
        if (frm.hooks.ipShowThread) frm.hooks.ipShowThread();
    };
    context.commands.statusCheck = frm.guardedHook("statuscheck", &MainWindow::Hooks::statusCheck);
    context.commands.dateCheck = frm.guardedHook("datecheck", &MainWindow::Hooks::dateCheck);
    context.routes = &hostNetwork.routeSteps();
    context.preferences = layers.preferences;
    context.client = &frm.session().context;
    context.account = &frm.session().account;
    context.connection = &frm.session().connection;
    context.lines = &frm.session().lines;
    // Without a dialer of the environment's the engine dials with a simulated one of its own.
    std::unique_ptr<platform::Dialer> ownDialer;
    if (!layers.dialer) {
        platform::DialerSettings simulated;
        simulated.simulated = true;
        ownDialer = platform::makeDialer(simulated, frm.session().context.env.clock);
    }
    // A plain pointer taken while ownDialer still holds the object; it stays valid when ownership
    // passes to the engine below.
    platform::Dialer* dialer = layers.dialer ? layers.dialer : ownDialer.get();
    context.dialer = dialer;
    // context is moved from here, so the code below uses the local dialer and the session instead.
    auto* engine = new VpnEngine(std::move(context), layers.hotkey, &frm);
    // Gone with the engine, after it.
    view->setParent(engine);
    if (ownDialer) ownDialer.release()->setParent(engine);
    // logind on the system bus; without it the watch only says so in the log.
    engine->watchSleep(new platform::SleepWatch(QString(), engine));
    // The host's network as the route manager follows it (none for a demo run's tables in
    // memory): the engine's own watch, since a helper's route manager is in another process
    // and reading the network needs no rights.
    if (const auto& makeNetWatch = hostNetwork.routes.inputs().makeNetWatch)
        engine->watchNetwork(makeNetWatch());
    // connection is captured by reference, so each call asks with the handle of that moment.
    hostNetwork.setTunnelAddressSource([dialer, &connection = frm.session().connection] {
        return dialer->clientAddress(static_cast<quint32>(connection.handle));
    });

    // The line is read from the view when the hook runs, not now.
    frm.hooks.connectLine = [engine, view] { engine->connectLine(view->chosenLine()); };
    frm.hooks.disconnectLine = [engine] { engine->disconnectByUser(); };
    frm.hooks.hangUpVpn = [engine] { engine->disconnecter().hangUpVpn(); };
    frm.hooks.createRasComponents = [engine] { engine->start(); };
    frm.hooks.releaseRasComponents = [engine] { engine->stop(); };
    frm.hooks.releaseHotkey = [engine] { engine->hotkey().release(); };
    bindControls(frm, *engine, *view);
    // Owned by the engine through the last argument; the two actions start it.
    new FastestLine(
        latency.batch(), *frm.batchTestButton, *view, *engine,
        {frm.action(CommandId::ConnectFastestLine), frm.action(CommandId::LineConnectFastest)},
        engine);
    return engine;
}

}  // namespace vemo

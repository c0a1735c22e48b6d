#include "app/connection_wiring.h"

#include <QAction>
#include <QPushButton>
#include <QRadioButton>

#include "app/client_session.h"
#include "app/hostnet_wiring.h"
#include "app/latency_wiring.h"
#include "app/main_window.h"
#include "app/window_commands.h"
#include "core/client_context.h"
#include "lines/batch_latency_test.h"
#include "lines/line_tree_view.h"
#include "platform/dialer/dialer.h"
#include "platform/sleep/sleep_watch.h"
#include "vpn/vpn_engine.h"

namespace vemo {

namespace {

ConnectionControls controlsOf(MainWindow& frm, LineTreeView& lineTree) {
    ConnectionControls c;
    c.window = &frm;
    c.areaCombo = frm.areaCombo;
    c.lineCombo = frm.lineCombo;
    c.routeModeCombo = frm.routeModeCombo;
    c.gameCombo = frm.gameCombo;
    c.connectButton = frm.connectButton;
    c.disconnectButton = frm.disconnectButton;
    c.batchTestButton = frm.batchTestButton;
    c.singleTestButton = frm.singleTestButton;
    c.relayButton = frm.relayButton;
    c.pptpRadio = frm.pptpRadio;
    c.l2tpRadio = frm.l2tpRadio;
    c.encryptionCheck = frm.encryptionCheck;
    c.lineTree = frm.lineTree;
    c.lineModel = lineTree.model();
    c.lineNameEdit = frm.lineNameEdit;
    c.lineSearchButton = frm.lineSearchButton;
    c.statusLabel = frm.statusLabel;
    c.protocolLabel = frm.protocolLabel;
    c.lineLabel = frm.lineLabel;
    c.trafficLabel = frm.trafficLabel;
    c.localAddressLabel = frm.localAddressLabel;
    c.statusPanels = frm.hiddenStatusPanels;
    c.tray = frm.trayIcon;
    c.dialStatusTimer = frm.dialStatusTimer;
    c.dialDeadlineTimer = frm.dialDeadlineTimer;
    c.connectedNoticeTimer = frm.connectedNoticeTimer;
    c.trafficTimer = frm.trafficTimer;
    c.statusCheckTimer = frm.statusCheckTimer;
    c.dateCheckTimer = frm.dateCheckTimer;
    c.dropCheckTimer = frm.dropCheckTimer;
    c.lineChangeTimer = frm.lineChangeTimer;
    c.lineChangeThrottleTimer = frm.lineChangeThrottleTimer;
    return c;
}

void bindControls(MainWindow& frm, VpnEngine& engine) {
    const auto connectLine = [&frm] {
        if (frm.hooks.connectLine) frm.hooks.connectLine();
    };
    const auto disconnectLine = [&frm] {
        if (frm.hooks.disconnectLine) frm.hooks.disconnectLine();
    };
    QObject::connect(frm.connectButton, &QPushButton::clicked, &engine, connectLine);
    QObject::connect(frm.disconnectButton, &QPushButton::clicked, &engine, disconnectLine);
    QObject::connect(frm.twinConnectButton, &QPushButton::clicked, &engine,
                     [&engine] { engine.connecter().connectForLineChange(); });
    QObject::connect(frm.action(CommandId::OneKeyChange), &QAction::triggered, &engine,
                     [&engine] { engine.lineChange().oneChangeLine(); });
    for (QRadioButton* radio : {frm.pptpRadio, frm.l2tpRadio})
        QObject::connect(radio, &QRadioButton::clicked, &engine,
                         [&engine] { engine.connecter().showProtocol(); });
}

}  // namespace

VpnEngine* wireConnection(MainWindow& frm, LineTreeView& lineTree, LatencyWiring& latency,
                          HostNetHandlers& hostNetwork, const ConnectionLayers& layers) {
    ConnectionContext context;
    context.controls = controlsOf(frm, lineTree);
    context.commands.stopBatchTest = [&latency] { latency.batch().stopBatchTest(); };
    context.commands.ipShowThread = [&frm] {
        if (frm.hooks.ipShowThread) frm.hooks.ipShowThread();
    };
    context.commands.minimizeToTray = [&frm] { frm.minimizeToTray(); };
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
    platform::Dialer* dialer = layers.dialer ? layers.dialer : ownDialer.get();
    context.dialer = dialer;
    auto* engine = new VpnEngine(std::move(context), layers.hotkey, &frm);
    if (ownDialer) ownDialer.release()->setParent(engine);
    // logind on the system bus; without it the watch only says so in the log.
    engine->watchSleep(new platform::SleepWatch(QString(), engine));
    // The host's network as the route manager follows it (none for a demo run's tables in
    // memory): the engine's own watch, since a helper's route manager is in another process
    // and reading the network needs no rights.
    if (const auto& makeNetWatch = hostNetwork.routes.inputs().makeNetWatch)
        engine->watchNetwork(makeNetWatch());
    hostNetwork.setTunnelAddressSource([dialer, &connection = frm.session().connection] {
        return dialer->clientAddress(static_cast<quint32>(connection.handle));
    });

    frm.hooks.connectLine = [engine] { engine->connectByUser(); };
    frm.hooks.disconnectLine = [engine] { engine->disconnectByUser(); };
    frm.hooks.hangUpVpn = [engine] { engine->disconnecter().hangUpVpn(); };
    frm.hooks.createRasComponents = [engine] { engine->start(); };
    frm.hooks.releaseRasComponents = [engine] { engine->stop(); };
    frm.hooks.releaseHotkey = [engine] { engine->hotkey().release(); };
    bindControls(frm, *engine);
    return engine;
}

}  // namespace vemo

/*
 * Creates the batch and single latency tests on one shared view of the main window and connects
 * the buttons, the re-sort timer and two hooks to them. The LatencyWiring object is a child of the
 * window and owns all three.
 */
#include "app/latency_wiring.h"

#include <QPushButton>
#include <QTreeView>

#include "app/client_session.h"
#include "app/main_window.h"
#include "app/main_window_latency_view.h"
#include "lines/batch_latency_test.h"
#include "lines/line_tree_view.h"
#include "lines/single_latency_test.h"
#include "platform/clock/clock.h"

namespace vemo {

LatencyWiring::LatencyWiring(MainWindow& frm, LineTreeView& lineTree, platform::Icmp& icmp)
    : QObject(&frm), view_(std::make_unique<MainWindowLatencyView>(frm)) {
    setObjectName(QStringLiteral("latencyWiring"));
    const ClientContext& context = frm.session().context;
    batch_ =
        std::make_unique<BatchLatencyTest>(context, *view_, icmp, frm.session().lines.batchTesting);
    single_ = std::make_unique<SingleLatencyTest>(context, *view_, icmp);

    BatchLatencyTest* batch = batch_.get();
    SingleLatencyTest* single = single_.get();
    // The test is the context object, so its connection ends with it. The two hooks set below have
    // no such guard and hold plain pointers.
    connect(frm.batchTestButton, &QPushButton::clicked, batch,
            [batch] { batch->toggleBatchTest(); });
    connect(frm.singleTestButton, &QPushButton::clicked, single,
            [single] { single->startSingleTest(); });
    if (frm.resortTimer) {
        connect(frm.resortTimer, &platform::Timer::timeout, batch,
                [batch] { batch->resortDuringTest(); });
    }
    lineTree.commands.showPoolStatus = [batch] { batch->showPoolStatus(); };
    frm.hooks.createSpeedTestDialog = [single] { single->createDialog(); };
}

// Defined here because the header only forward-declares the classes its unique_ptr members delete.
// The tests go before the view they use.
LatencyWiring::~LatencyWiring() = default;

LatencyWiring* wireLatencyTests(MainWindow& frm, LineTreeView& lineTree, platform::Icmp& icmp) {
    return new LatencyWiring(frm, lineTree, icmp);
}

}  // namespace vemo

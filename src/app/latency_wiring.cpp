#include "app/latency_wiring.h"

#include <QPushButton>
#include <QTreeView>

#include "core/client_state.h"
#include "app/main_window.h"
#include "lines/batch_latency_test.h"
#include "lines/line_tree_view.h"
#include "app/main_window_latency_view.h"
#include "lines/single_latency_test.h"
#include "platform/clock/clock.h"
#include "platform/icmp/linux_icmp.h"

namespace vemo {

namespace {

platform::Icmp& icmpOf(std::unique_ptr<platform::Icmp>& own) {
    if (cs().env.icmp) return *cs().env.icmp;
    own = std::make_unique<platform::LinuxIcmp>();
    return *own;
}

}  // namespace

LatencyWiring::LatencyWiring(MainWindow& frm)
    : QObject(&frm), view_(std::make_unique<MainWindowLatencyView>(frm)) {
    setObjectName(QStringLiteral("latencyWiring"));
    platform::Icmp& icmp = icmpOf(ownIcmp_);
    batch_ = std::make_unique<BatchLatencyTest>(*view_, icmp);
    single_ = std::make_unique<SingleLatencyTest>(*view_, icmp);

    BatchLatencyTest* batch = batch_.get();
    SingleLatencyTest* single = single_.get();
    connect(frm.batchTestButton, &QPushButton::clicked, batch, [batch] { batch->toggleBatchTest(); });
    connect(frm.singleTestButton, &QPushButton::clicked, single, [single] { single->startSingleTest(); });
    if (frm.resortTimer) {
        connect(frm.resortTimer, &platform::Timer::timeout, batch, [batch] { batch->resortDuringTest(); });
    }
    if (auto* tree = frm.lineTree->findChild<LineTreeView*>()) {
        tree->commands.showpoolstatus = [batch] { batch->showpoolstatus(); };
    }
    frm.hooks.createSpeedTestDialog = [single] { single->createDialog(); };
}

LatencyWiring::~LatencyWiring() = default;

void wireLatencyTests(MainWindow& frm) {
    new LatencyWiring(frm);
}

void stopbatchtest(MainWindow& frm) {
    if (auto* wiring = frm.findChild<LatencyWiring*>(QString(), Qt::FindDirectChildrenOnly)) {
        wiring->batch().stopbatchtest();
    }
}

}  // namespace vemo

#pragma once
// Attaches the batch and single latency tests to the main window: the batch and single test
// buttons, the re-sort timer, the pool status label, the line tree's model and header, and the
// speed-test dialog.

#include <QObject>
#include <memory>

namespace vemo {

namespace platform {
class Icmp;
}

class BatchLatencyTest;
class LineTreeView;
class MainWindow;
class MainWindowLatencyView;
class SingleLatencyTest;

class LatencyWiring : public QObject {
    Q_OBJECT
  public:
    LatencyWiring(MainWindow& frm, LineTreeView& lineTree, platform::Icmp& icmp);
    ~LatencyWiring() override;

    BatchLatencyTest& batch() { return *batch_; }
    SingleLatencyTest& single() { return *single_; }

  private:
    std::unique_ptr<MainWindowLatencyView> view_;
    std::unique_ptr<BatchLatencyTest> batch_;
    std::unique_ptr<SingleLatencyTest> single_;
};

// Builds the wiring as a child of frm (after the catalogue: it needs the tree's model).
LatencyWiring* wireLatencyTests(MainWindow& frm, LineTreeView& lineTree, platform::Icmp& icmp);

}  // namespace vemo

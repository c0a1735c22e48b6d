#pragma once
// Attaches the batch and single latency tests to the main window: `batchTestButton`, `singleTestButton`,
// `resortTimer`, `poolStatusLabel`, the line tree's model and header, and the speed-test dialog.

#include <QObject>
#include <memory>

namespace vemo {

namespace platform {
class Icmp;
}

class BatchLatencyTest;
class SingleLatencyTest;
class MainWindow;
class MainWindowLatencyView;

class LatencyWiring : public QObject {
    Q_OBJECT
  public:
    // Uses cs().env.icmp when set, otherwise an ICMP layer of its own.
    explicit LatencyWiring(MainWindow& frm);
    ~LatencyWiring() override;

    BatchLatencyTest& batch() { return *batch_; }
    SingleLatencyTest& single() { return *single_; }

  private:
    std::unique_ptr<platform::Icmp> ownIcmp_;
    std::unique_ptr<MainWindowLatencyView> view_;
    std::unique_ptr<BatchLatencyTest> batch_;
    std::unique_ptr<SingleLatencyTest> single_;
};

// Constructs the wiring as a child of frm (after the catalogue: it needs the tree's model).
void wireLatencyTests(MainWindow& frm);
// For the connection monitor: ends a running batch test without a final sort.
void stopbatchtest(MainWindow& frm);

}  // namespace vemo

#pragma once
// Attaches the batch and single latency tests to the main window: `btn_speed`, `cesu`,
// `Timer1`, `lbl_info`, the line tree's model and header, and the speed-test dialog.

#include <QObject>
#include <memory>

namespace vemo {

namespace platform {
class Icmp;
}

class BatchLatencyTest;
class SingleLatencyTest;
class Tfrmmain;
class MainWindowLatencyView;

class LatencyWiring : public QObject {
    Q_OBJECT
  public:
    // Uses cs().env.icmp when set, otherwise an ICMP layer of its own.
    explicit LatencyWiring(Tfrmmain& frm);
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
void wireLatencyTests(Tfrmmain& frm);
// For the connection monitor: ends a running batch test without a final sort.
void stopbatchtest(Tfrmmain& frm);

}  // namespace vemo

/*
 * One object serves both the batch and the single latency test by implementing their two
 * interfaces over the same window. It holds nothing but a reference to that window, and the tree's
 * model is looked up again for each call that needs it.
 */
#pragma once
// The latency tests' view of the real main window and its line tree model.

#include "lines/batch_latency_view.h"
#include "lines/single_latency_view.h"

namespace vemo {

class LineTreeModel;
class MainWindow;

class MainWindowLatencyView : public BatchLatencyView, public SingleLatencyView {
  public:
    explicit MainWindowLatencyView(MainWindow& frm) : frm_(frm) {}

    QString lineText() const override;
    void focusLineCombo() override;
    void setSpeedCaption(const QString& caption) override;
    void setPoolStatus(const QString& text) override;
    void setSortTimerEnabled(bool on) override;
    void sortByLatency() override;
    void sortTree() override;
    std::vector<std::shared_ptr<LineRecord>> lines() const override;
    void writeLatency(const std::shared_ptr<LineRecord>& record, const LineLatency& latency,
                      const QString& text) override;

    QString lineValue(const QString& line) const override;
    void setCesuEnabled(bool on) override;
    QWidget* mainWindow() const override;

  private:
    // Const so that lines() can use it too, yet it hands out a mutable model for sorting and
    // writing.
    LineTreeModel* model() const;

    // Not owned: the window must outlive this view.
    MainWindow& frm_;
};

}  // namespace vemo

#pragma once
// "Connect the fastest line": one pass of the batch latency test over the lines the tree shows
// (the current area's), then the user's own connect of the line with the lowest delay that lost
// nothing, shown chosen in the tree and the line combo first.

#include <QList>
#include <QObject>
#include <QString>

#include "core/localization.h"
#include "lines/latency_pass.h"

class QAction;
class QAbstractButton;

namespace vemo {

class BatchLatencyTest;
class MainWindowConnectionView;
class VpnEngine;

// The status line's text when the pass found no line that answered without loss.
QString noFastestLineText(Language language);

class FastestLine : public QObject {
    Q_OBJECT
  public:
    // commands: the actions that run it; they are usable exactly when batchButton is (the
    // connection view locks the line choice and the tests while a dial or a link is up).
    // Everything given outlives this object.
    FastestLine(BatchLatencyTest& batch, QAbstractButton& batchButton,
                MainWindowConnectionView& view, VpnEngine& engine, QList<QAction*> commands,
                QObject* parent = nullptr);

    // Starts the pass; does nothing more while a pass for it runs, nor while the commands are not
    // usable.
    void connectFastest();
    // The pass's connect is not made any more (the user stopped or restarted the batch test).
    void cancel() { pending_ = false; }
    bool pending() const { return pending_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool usable() const;
    void followBatchButton();
    void takePass(const LatencyPass& pass);
    void endOwnBatchTest();
    void connectTo(const QString& line);

    BatchLatencyTest& batch_;
    QAbstractButton& batchButton_;
    MainWindowConnectionView& view_;
    VpnEngine& engine_;
    const QList<QAction*> commands_;
    bool pending_ = false;
    QString area_;  // the area whose lines the pending pass measures
};

}  // namespace vemo

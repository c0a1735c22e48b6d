#pragma once
// What the single latency test needs of the main window. All calls are made on the UI thread.

#include <QPoint>
#include <QString>

class QWidget;

namespace vemo {

class SingleLatencyView {
  public:
    virtual ~SingleLatencyView() = default;

    virtual QString lineText() const = 0;  // text of the line combo `lineCombo`
    virtual void focusLineCombo() = 0;
    // The line list value of line in the area shown by `areaCombo`; "" when it has none.
    virtual QString lineValue(const QString& line) const = 0;
    virtual void setCesuEnabled(bool on) = 0;  // button `singleTestButton`
    // The main window: parent of the dialog and of messages, and where the dialog is placed.
    virtual QWidget* mainWindow() const = 0;
};

}  // namespace vemo

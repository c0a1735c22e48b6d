#include "vpn/connection_looks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>

#include "core/client_context.h"
#include "core/readable_colour.h"
#include "platform/clock/clock.h"
#include "platform/tray/tray.h"
#include "vpn/connection_context.h"

namespace vemo {

namespace {

void setUsable(std::initializer_list<QWidget*> widgets, bool usable) {
    for (QWidget* widget : widgets)
        if (widget) widget->setEnabled(usable);
}

// The controls the dialing look locks and every idle look unlocks, the connect button aside.
void unlockLineChoice(const ConnectionControls& c) {
    setUsable({c.batchTestButton, c.lineTree}, true);
    setTimers({c.trafficTimer, c.statusCheckTimer, c.dateCheckTimer}, false);
    setUsable({c.lineCombo, c.areaCombo, c.routeModeCombo}, true);
}

// Dialing, idle or failed: whatever ended or replaces the link, the tray no longer shows it up.
void showTrayNotConnected(const ConnectionControls& c) {
    if (c.tray) c.tray->setConnected(false);
}

void unlockProtocolAndSearch(const ConnectionControls& c) {
    setUsable({c.connectButton}, true);
    setUsable({c.disconnectButton}, false);
    setUsable({c.pptpRadio, c.l2tpRadio, c.singleTestButton, c.lineNameEdit, c.lineSearchButton},
              true);
}

}  // namespace

void showDialingLook(const ConnectionControls& c) {
    showTrayNotConnected(c);
    setUsable({c.lineCombo, c.areaCombo, c.routeModeCombo, c.connectButton}, false);
    setUsable({c.disconnectButton}, true);
    setUsable({c.pptpRadio, c.l2tpRadio, c.singleTestButton, c.batchTestButton, c.lineTree,
               c.lineNameEdit, c.lineSearchButton},
              false);
}

void showIdleLook(const ConnectionControls& c) {
    showTrayNotConnected(c);
    unlockLineChoice(c);
    unlockProtocolAndSearch(c);
    setUsable({c.gameCombo, c.relayButton}, true);
}

void resetAfterFailure(const ConnectionControls& c, bool encryptionBox) {
    showTrayNotConnected(c);
    unlockLineChoice(c);
    if (encryptionBox) setUsable({c.encryptionCheck}, true);
    unlockProtocolAndSearch(c);
}

void setRed(QLabel* label, bool red) {
    if (!label) return;
    // Pure red reads on neither a light nor a dark window at 4.5:1: the label keeps red's hue in
    // the lightness that reads on the palette it has, light or dark, and follows its changes.
    if (red)
        keepTextColour(label, Qt::red);
    else
        dropTextColour(label);
}

bool isRed(const QLabel* label) {
    return keptTextColour(label) == QColor(Qt::red);
}

void showRedStatus(const ConnectionControls& c, const QString& text) {
    if (!c.statusLabel) return;
    setRed(c.statusLabel, true);
    c.statusLabel->setText(text);
}

void setStatusPanel(const ConnectionControls& c, int panel, const QString& text) {
    if (QLabel* label = c.statusPanels[static_cast<size_t>(panel)]) label->setText(text);
}

void setTimers(std::initializer_list<platform::Timer*> timers, bool enabled) {
    for (platform::Timer* timer : timers)
        if (timer) timer->setEnabled(enabled);
}

}  // namespace vemo

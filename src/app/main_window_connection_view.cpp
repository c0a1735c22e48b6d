/*
 * Translates between the connection logic and the controls of the main window. One direction
 * gathers the line, protocol and encryption the user has picked; the other enables controls, fills
 * labels and moves the selection as a connection changes. No current look is stored: the enabled
 * state of the widgets is the only record, and some looks change only part of it, so what the
 * window shows can depend on the look before. A status field is first mapped to its label, and
 * both text and highlight go through that mapping.
 */
#include "app/main_window_connection_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <initializer_list>

#include "app/client_session.h"
#include "app/main_window.h"
#include "core/readable_colour.h"
#include "lines/line_record.h"
#include "lines/line_tree_model.h"
#include "platform/tray/tray.h"

namespace vemo {

namespace {

// Null entries are skipped, since the window's control members start out null.
void setUsable(std::initializer_list<QWidget*> widgets, bool usable) {
    for (QWidget* widget : widgets)
        if (widget) widget->setEnabled(usable);
}

// The controls the dialing look locks and every idle look unlocks, the connect button aside.
void unlockLineChoice(MainWindow& frm) {
    setUsable({frm.batchTestButton, frm.lineTree}, true);
    setUsable({frm.lineCombo, frm.areaCombo, frm.routeModeCombo}, true);
}

// Connect and disconnect are switched as a pair here, so an idle window offers only connect.
void unlockProtocolAndSearch(MainWindow& frm) {
    setUsable({frm.connectButton}, true);
    setUsable({frm.disconnectButton}, false);
    setUsable({frm.pptpRadio, frm.l2tpRadio, frm.singleTestButton, frm.lineNameEdit,
               frm.lineSearchButton},
              true);
}

// Disconnect is the one control enabled here. The encryption box and gameCombo keep the state they
// had.
void showDialing(MainWindow& frm) {
    setUsable({frm.lineCombo, frm.areaCombo, frm.routeModeCombo, frm.connectButton}, false);
    setUsable({frm.disconnectButton}, true);
    setUsable({frm.pptpRadio, frm.l2tpRadio, frm.singleTestButton, frm.batchTestButton,
               frm.lineTree, frm.lineNameEdit, frm.lineSearchButton},
              false);
}

// Sets only what differs from the dialing look. The connect button, combos and protocol choice are
// not touched, so they stay locked only because showDialing locked them before.
void showConnected(MainWindow& frm) {
    setUsable({frm.gameCombo, frm.batchTestButton, frm.lineTree}, false);
    setUsable({frm.disconnectButton}, true);
}

}  // namespace

// Holds references, so the window and the model must outlive this object.
MainWindowConnectionView::MainWindowConnectionView(MainWindow& frm, LineTreeModel& model,
                                                   QObject* parent)
    : QObject(parent), frm_(frm), model_(model) {}

// Anything but a checked PPTP button counts as L2TP, even when neither button is checked.
LineChoice MainWindowConnectionView::chosenLine() const {
    LineChoice choice;
    choice.area = frm_.areaCombo->currentText();
    choice.line = frm_.lineCombo->currentText();
    choice.protocol = frm_.pptpRadio->isChecked() ? platform::TunnelProtocol::Pptp
                                                  : platform::TunnelProtocol::L2tp;
    choice.encryption = frm_.encryptionCheck->isChecked();
    return choice;
}

QStringList MainWindowConnectionView::shownLines() const {
    QStringList names;
    names.reserve(model_.size());
    for (int row = 0; row < model_.size(); ++row) names << model_.record(row)->name;
    return names;
}

// The focused record can be absent from the model's rows; rowOf is then negative and the result is
// an empty string, as with no focus at all.
QString MainWindowConnectionView::selectedLine() const {
    const LineRecord* focused = model_.focusedRecord();
    return focused && model_.rowOf(focused) >= 0 ? focused->name : QString();
}

QString MainWindowConnectionView::caption() const {
    return frm_.windowTitle();
}

void MainWindowConnectionView::showLook(ConnectionLook look) {
    // Whatever ended or replaces the link, the tray no longer shows it up.
    if (frm_.trayIcon) frm_.trayIcon->setConnected(look == ConnectionLook::Connected);
    switch (look) {
        case ConnectionLook::Dialing:
            showDialing(frm_);
            return;
        // Only this look enables gameCombo again after Connected disabled it; the failed looks
        // leave it alone.
        case ConnectionLook::Idle:
            unlockLineChoice(frm_);
            unlockProtocolAndSearch(frm_);
            setUsable({frm_.gameCombo, frm_.relayButton}, true);
            return;
        case ConnectionLook::Failed:
        case ConnectionLook::FailedWithEncryption:
            unlockLineChoice(frm_);
            // Plain Failed leaves the encryption box as it was.
            if (look == ConnectionLook::FailedWithEncryption)
                setUsable({frm_.encryptionCheck}, true);
            unlockProtocolAndSearch(frm_);
            return;
        case ConnectionLook::Connected:
            showConnected(frm_);
            return;
    }
}

// Lasts until the next idle or failed look, which enables the button again.
void MainWindowConnectionView::lockConnect() {
    setUsable({frm_.connectButton}, false);
}

QLabel* MainWindowConnectionView::labelOf(ConnectionField field) const {
    switch (field) {
        case ConnectionField::Status:
            return frm_.statusLabel;
        case ConnectionField::Protocol:
            return frm_.protocolLabel;
        case ConnectionField::Line:
            return frm_.lineLabel;
        case ConnectionField::Traffic:
            return frm_.trafficLabel;
        case ConnectionField::LocalAddress:
            return frm_.localAddressLabel;
        case ConnectionField::Panel0:
            return frm_.hiddenStatusPanels[0];
        case ConnectionField::Panel1:
            return frm_.hiddenStatusPanels[1];
        case ConnectionField::Panel2:
            return frm_.hiddenStatusPanels[2];
    }
    // Reached only by a value outside the enumerators; showText and setRed both accept the null.
    return nullptr;
}

void MainWindowConnectionView::showText(ConnectionField field, const QString& text) {
    if (QLabel* label = labelOf(field)) label->setText(text);
}

void MainWindowConnectionView::setHighlighted(ConnectionField field, bool highlighted) {
    setRed(labelOf(field), highlighted);
}

// Matches by name alone and stops at the first hit, so of two rows with the same name the upper
// one is selected. Without a match the tree and the focused record stay as they were.
void MainWindowConnectionView::showChosenLine(const LineChoice& choice) {
    for (int row = 0; row < model_.size(); ++row) {
        const std::shared_ptr<LineRecord> record = model_.record(row);
        if (record->name != choice.line) continue;
        // Set before the tree's current index, whose change signals run at once, so their handlers
        // already find the new record.
        model_.setFocusedRecord(record.get());
        frm_.lineTree->setCurrentIndex(model_.index(row, 0));
        break;
    }
    // An unknown name makes findText return -1, which clears the combo's selection; chosenLine
    // then reports an empty line.
    frm_.lineCombo->setCurrentIndex(frm_.lineCombo->findText(choice.line));
}

void MainWindowConnectionView::askForLine() {
    frm_.lineCombo->setFocus();
}

void MainWindowConnectionView::focusLineList() {
    frm_.lineTree->setFocus();
}

// Without a prompt service the message is dropped silently.
void MainWindowConnectionView::tell(platform::PromptIcon icon, const QString& text) {
    const ClientContext& context = frm_.session().context;
    if (context.env.prompts) context.env.prompts->message(&frm_, icon, context.ui.title, text);
}

void MainWindowConnectionView::showTrayHint(const QString& caption) {
    if (frm_.trayIcon) frm_.trayIcon->setHint(caption);
}

void MainWindowConnectionView::minimizeToTray() {
    frm_.minimizeToTray();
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

// Compares the colour that was asked for, not the one painted, because the painted shade is
// adapted to the palette and is rarely pure red.
bool isRed(const QLabel* label) {
    return keptTextColour(label) == QColor(Qt::red);
}

}  // namespace vemo

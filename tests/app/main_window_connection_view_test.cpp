// The main window as the connection engine's view: which controls each look of a connection
// makes usable or locks (and the tray's link state), the label of each field with its text and
// red highlight, the connect lock, and the choice it reads from its controls.
#include "app/main_window_connection_view.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <map>
#include <set>

#include "app/client_session.h"
#include "app/main_window.h"
#include "lines/line_tree_model.h"
#include "platform/tray/tray.h"
#include "support/main_window_fixture.h"

namespace vemo {
namespace {

using test::ShellSandbox;

enum class Control {
    Connect,
    Disconnect,
    Line,
    Area,
    RouteMode,
    Pptp,
    L2tp,
    Encryption,
    SingleTest,
    BatchTest,
    LineTree,
    LineName,
    LineSearch,
    Game,
    Relay,
};

const Control kControls[] = {
    Control::Connect,    Control::Disconnect, Control::Line,     Control::Area,
    Control::RouteMode,  Control::Pptp,       Control::L2tp,     Control::Encryption,
    Control::SingleTest, Control::BatchTest,  Control::LineTree, Control::LineName,
    Control::LineSearch, Control::Game,       Control::Relay,
};

QWidget* widgetOf(MainWindow& frm, Control control) {
    switch (control) {
        case Control::Connect:
            return frm.connectButton;
        case Control::Disconnect:
            return frm.disconnectButton;
        case Control::Line:
            return frm.lineCombo;
        case Control::Area:
            return frm.areaCombo;
        case Control::RouteMode:
            return frm.routeModeCombo;
        case Control::Pptp:
            return frm.pptpRadio;
        case Control::L2tp:
            return frm.l2tpRadio;
        case Control::Encryption:
            return frm.encryptionCheck;
        case Control::SingleTest:
            return frm.singleTestButton;
        case Control::BatchTest:
            return frm.batchTestButton;
        case Control::LineTree:
            return frm.lineTree;
        case Control::LineName:
            return frm.lineNameEdit;
        case Control::LineSearch:
            return frm.lineSearchButton;
        case Control::Game:
            return frm.gameCombo;
        case Control::Relay:
            return frm.relayButton;
    }
    return nullptr;
}

// A look's controls: the ones it makes usable, the ones it locks; the rest keep their state.
struct LookCase {
    const char* name;
    ConnectionLook look;
    std::set<Control> usable;
    std::set<Control> locked;
    bool trayConnected;
};

const std::set<Control> kLineChoice = {Control::Line,      Control::Area,     Control::RouteMode,
                                       Control::Pptp,      Control::L2tp,     Control::SingleTest,
                                       Control::BatchTest, Control::LineTree, Control::LineName,
                                       Control::LineSearch};

std::set<Control> with(std::set<Control> controls, std::initializer_list<Control> more) {
    controls.insert(more);
    return controls;
}

class MainWindowConnectionViewTest : public ::testing::Test {
  protected:
    void setAll(bool usable) {
        for (Control control : kControls) widgetOf(frm, control)->setEnabled(usable);
    }

    ShellSandbox sandbox;
    ClientSession& session = sandbox.session;
    MainWindow frm{session};
    LineTreeModel model;
    MainWindowConnectionView view{frm, model};
};

class LookOfTheControls : public MainWindowConnectionViewTest,
                          public ::testing::WithParamInterface<LookCase> {};

TEST_P(LookOfTheControls, MakesItsControlsUsableOrLockedAndLeavesTheOthers) {
    const LookCase& c = GetParam();
    ASSERT_NE(frm.trayIcon, nullptr);
    for (const bool before : {false, true}) {
        SCOPED_TRACE(before ? "from all usable" : "from all locked");
        setAll(before);
        frm.trayIcon->setConnected(!c.trayConnected);
        view.showLook(c.look);
        for (Control control : kControls) {
            const bool expected = c.usable.count(control)   ? true
                                  : c.locked.count(control) ? false
                                                            : before;
            EXPECT_EQ(widgetOf(frm, control)->isEnabled(), expected)
                << widgetOf(frm, control)->objectName().toStdString();
        }
        EXPECT_EQ(frm.trayIcon->showsConnected(), c.trayConnected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Looks, LookOfTheControls,
    ::testing::Values(LookCase{"Dialing",
                               ConnectionLook::Dialing,
                               {Control::Disconnect},
                               with(kLineChoice, {Control::Connect}),
                               false},
                      LookCase{"Idle",
                               ConnectionLook::Idle,
                               with(kLineChoice, {Control::Connect, Control::Game, Control::Relay}),
                               {Control::Disconnect},
                               false},
                      LookCase{"Failed",
                               ConnectionLook::Failed,
                               with(kLineChoice, {Control::Connect}),
                               {Control::Disconnect},
                               false},
                      LookCase{"FailedWithEncryption",
                               ConnectionLook::FailedWithEncryption,
                               with(kLineChoice, {Control::Connect, Control::Encryption}),
                               {Control::Disconnect},
                               false},
                      LookCase{"Connected",
                               ConnectionLook::Connected,
                               {Control::Disconnect},
                               {Control::Game, Control::BatchTest, Control::LineTree},
                               true}),
    [](const auto& info) { return std::string(info.param.name); });

// A dial and its disconnect bring the window back to the designed states of its controls.
TEST_F(MainWindowConnectionViewTest, DialingThenIdleGivesTheDesignedStatesBack) {
    ASSERT_TRUE(frm.connectButton->isEnabled());
    ASSERT_FALSE(frm.disconnectButton->isEnabled());
    view.showLook(ConnectionLook::Dialing);
    view.lockConnect();
    EXPECT_FALSE(frm.connectButton->isEnabled());
    EXPECT_TRUE(frm.disconnectButton->isEnabled());
    view.showLook(ConnectionLook::Idle);
    EXPECT_TRUE(frm.connectButton->isEnabled());
    EXPECT_FALSE(frm.disconnectButton->isEnabled());
}

TEST_F(MainWindowConnectionViewTest, LockConnectLocksOnlyTheConnectButton) {
    setAll(true);
    view.lockConnect();
    for (Control control : kControls)
        EXPECT_EQ(widgetOf(frm, control)->isEnabled(), control != Control::Connect)
            << widgetOf(frm, control)->objectName().toStdString();
}

TEST_F(MainWindowConnectionViewTest, EachFieldIsItsLabelWithItsTextAndRedHighlight) {
    const std::map<ConnectionField, QLabel*> labels = {
        {ConnectionField::Status, frm.statusLabel},
        {ConnectionField::Protocol, frm.protocolLabel},
        {ConnectionField::Line, frm.lineLabel},
        {ConnectionField::Traffic, frm.trafficLabel},
        {ConnectionField::LocalAddress, frm.localAddressLabel},
        {ConnectionField::Panel0, frm.hiddenStatusPanels[0]},
        {ConnectionField::Panel1, frm.hiddenStatusPanels[1]},
        {ConnectionField::Panel2, frm.hiddenStatusPanels[2]},
    };
    for (const auto& [field, label] : labels) {
        ASSERT_NE(label, nullptr);
        SCOPED_TRACE(label->objectName().toStdString());
        EXPECT_EQ(view.labelOf(field), label);
        view.showText(field, QStringLiteral("连接成功 <b>x</b>"));
        EXPECT_EQ(label->text(), QStringLiteral("连接成功 <b>x</b>"));
        EXPECT_FALSE(isRed(label));
        view.setHighlighted(field, true);
        EXPECT_TRUE(isRed(label));
        for (const auto& [other, otherLabel] : labels) {
            if (other != field) {
                EXPECT_FALSE(isRed(otherLabel)) << "only its own label is red";
            }
        }
        view.setHighlighted(field, false);
        EXPECT_FALSE(isRed(label));
    }
}

TEST_F(MainWindowConnectionViewTest, TheChoiceIsReadFromTheProtocolAndEncryptionControls) {
    EXPECT_EQ(view.chosenLine().protocol, platform::TunnelProtocol::L2tp) << "the designed start";
    EXPECT_FALSE(view.chosenLine().encryption);
    frm.pptpRadio->setChecked(true);
    frm.encryptionCheck->setChecked(true);
    EXPECT_EQ(view.chosenLine().protocol, platform::TunnelProtocol::Pptp);
    EXPECT_TRUE(view.chosenLine().encryption);
    frm.l2tpRadio->setChecked(true);
    EXPECT_EQ(view.chosenLine().protocol, platform::TunnelProtocol::L2tp);
}

}  // namespace
}  // namespace vemo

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
#include "lines/line_record.h"
#include "lines/line_tree_model.h"
#include "platform/tray/tray.h"
#include "support/main_window_fixture.h"

namespace vemo {
namespace {

using test::ShellSandbox;

// Plain names for the widgets, so that the expected states can be written as sets before any
// window exists.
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

// The tests loop over this array, so a new enumerator has to be added here as well as in widgetOf,
// or its widget goes unchecked.
const Control kControls[] = {
    Control::Connect,    Control::Disconnect, Control::Line,     Control::Area,
    Control::RouteMode,  Control::Pptp,       Control::L2tp,     Control::Encryption,
    Control::SingleTest, Control::BatchTest,  Control::LineTree, Control::LineName,
    Control::LineSearch, Control::Game,       Control::Relay,
};

// The switch has no default, which lets a compiler warn about an enumerator without a case.
// Callers use the result without a null check.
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
    // Reached only by a value outside the enumerators.
    return nullptr;
}

// A look's controls: the ones it makes usable, the ones it locks; the rest keep their state.
struct LookCase {
    const char* name;
    ConnectionLook look;
    // Enabled after the look, whatever the state before.
    std::set<Control> usable;
    // Disabled after the look, whatever the state before.
    std::set<Control> locked;
    bool trayConnected;
};

// The controls that pick or test a line, which several looks switch together. Encryption, Game and
// Relay are left out because the looks treat them differently.
const std::set<Control> kLineChoice = {Control::Line,      Control::Area,     Control::RouteMode,
                                       Control::Pptp,      Control::L2tp,     Control::SingleTest,
                                       Control::BatchTest, Control::LineTree, Control::LineName,
                                       Control::LineSearch};

// Takes the set by value, so the shared kLineChoice is copied and stays unchanged.
std::set<Control> with(std::set<Control> controls, std::initializer_list<Control> more) {
    controls.insert(more);
    return controls;
}

class MainWindowConnectionViewTest : public ::testing::Test {
  protected:
    // Gives a known start state, so that a control a look leaves alone can be told from one it
    // sets.
    void setAll(bool usable) {
        for (Control control : kControls) widgetOf(frm, control)->setEnabled(usable);
    }

    // The view is built from the window and the model, so both are declared before it and outlive
    // it.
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
    // One start state is not enough: from all usable, a control that was wrongly left alone would
    // still pass as usable, and from all locked it would pass as locked.
    for (const bool before : {false, true}) {
        SCOPED_TRACE(before ? "from all usable" : "from all locked");
        setAll(before);
        // Starts the icon in the opposite state, so the check at the end passes only if showLook
        // itself set it.
        frm.trayIcon->setConnected(!c.trayConnected);
        view.showLook(c.look);
        for (Control control : kControls) {
            // For the Connected look, Disconnect is expected enabled in both rounds and Game
            // disabled in both, while Line is in neither set and must be false in the first round
            // and true in the second.
            const bool expected = c.usable.count(control)   ? true
                                  : c.locked.count(control) ? false
                                                            : before;
            // isEnabled() is also false when a parent widget is disabled, so this checks the state
            // the user meets, not just the widget's own flag.
            EXPECT_EQ(widgetOf(frm, control)->isEnabled(), expected)
                << widgetOf(frm, control)->objectName().toStdString();
        }
        EXPECT_EQ(frm.trayIcon->showsConnected(), c.trayConnected);
    }
}

// Idle frees Game and Relay, while the two failed looks leave them as they were;
// FailedWithEncryption differs from Failed only in freeing Encryption. The lambda turns each
// case's name into the test's suffix, so names must be unique and made of letters and digits.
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
    // No setAll() here: the test starts from the states a new window has, and these two checks fix
    // that start.
    ASSERT_TRUE(frm.connectButton->isEnabled());
    ASSERT_FALSE(frm.disconnectButton->isEnabled());
    view.showLook(ConnectionLook::Dialing);
    // Dialing already locks Connect, so this second lock must not need an unlock of its own: one
    // Idle look has to free the button.
    view.lockConnect();
    EXPECT_FALSE(frm.connectButton->isEnabled());
    EXPECT_TRUE(frm.disconnectButton->isEnabled());
    view.showLook(ConnectionLook::Idle);
    EXPECT_TRUE(frm.connectButton->isEnabled());
    EXPECT_FALSE(frm.disconnectButton->isEnabled());
}

// Starting with everything usable makes any extra control that gets locked show up as a failure.
TEST_F(MainWindowConnectionViewTest, LockConnectLocksOnlyTheConnectButton) {
    setAll(true);
    view.lockConnect();
    for (Control control : kControls)
        EXPECT_EQ(widgetOf(frm, control)->isEnabled(), control != Control::Connect)
            << widgetOf(frm, control)->objectName().toStdString();
}

TEST_F(MainWindowConnectionViewTest, EachFieldIsItsLabelWithItsTextAndRedHighlight) {
    // Pairs each field with the label expected for it; the three panel fields map to the hidden
    // panels by index.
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
        // The tags in the sample must come back from text() exactly as given, neither stripped nor
        // escaped.
        view.showText(field, QStringLiteral("连接成功 <b>x</b>"));
        EXPECT_EQ(label->text(), QStringLiteral("连接成功 <b>x</b>"));
        // Setting a text alone must not turn the label red; the highlight is a separate switch.
        EXPECT_FALSE(isRed(label));
        view.setHighlighted(field, true);
        EXPECT_TRUE(isRed(label));
        // With one field highlighted, the other seven labels are checked too, which catches a
        // style that spreads beyond its own label.
        for (const auto& [other, otherLabel] : labels) {
            if (other != field) {
                EXPECT_FALSE(isRed(otherLabel)) << "only its own label is red";
            }
        }
        // Has to be undone before the next round, where this label counts among those that must
        // not be red.
        view.setHighlighted(field, false);
        EXPECT_FALSE(isRed(label));
    }
}

TEST_F(MainWindowConnectionViewTest, TheChoiceIsReadFromTheAreaLineProtocolAndEncryptionControls) {
    // Relies on an untouched window: L2TP chosen and encryption off before any control is changed.
    EXPECT_EQ(view.chosenLine().protocol, platform::TunnelProtocol::L2tp) << "the designed start";
    EXPECT_FALSE(view.chosenLine().encryption);
    frm.pptpRadio->setChecked(true);
    frm.encryptionCheck->setChecked(true);
    EXPECT_EQ(view.chosenLine().protocol, platform::TunnelProtocol::Pptp);
    EXPECT_TRUE(view.chosenLine().encryption);
    // Checking one radio button releases the other, so the protocol goes back without PPTP being
    // unchecked by hand.
    frm.l2tpRadio->setChecked(true);
    EXPECT_EQ(view.chosenLine().protocol, platform::TunnelProtocol::L2tp);
    frm.areaCombo->addItems({QStringLiteral("电信"), QStringLiteral("联通")});
    // An empty combo box makes its first added item current, so moving to index 1 shows that the
    // choice follows the selection and not just the first entry.
    frm.areaCombo->setCurrentIndex(1);
    frm.lineCombo->addItem(QStringLiteral("北京联通1"));
    frm.lineCombo->setCurrentIndex(0);
    EXPECT_EQ(view.chosenLine().area, QStringLiteral("联通"));
    EXPECT_EQ(view.chosenLine().line, QStringLiteral("北京联通1"));
}

// The line list as the window shows it: the tree's rows are the shown lines, its focused row the
// selected one, and a line change's choice is selected in the tree and picked in the area's line
// box, which holds the area's lines only.
class LineListOfTheView : public MainWindowConnectionViewTest {
  protected:
    // Fills the tree with three rows but the line box with two: "搜索结果" is row 1 of the tree and
    // absent from the box. As a result "北京联通1" is row 2 in the tree but index 1 in the box, so a
    // row number cannot serve for both.
    void SetUp() override {
        std::vector<std::shared_ptr<LineRecord>> records;
        for (const char* name : {"上海电信1", "搜索结果", "北京联通1"}) {
            auto record = std::make_shared<LineRecord>();
            record->name = QString::fromUtf8(name);
            records.push_back(record);
        }
        model.setRecords(std::move(records));
        // The tree must show this same model for its current index to be comparable with the
        // model's rows.
        frm.lineTree->setModel(&model);
        frm.lineCombo->addItems({QStringLiteral("上海电信1"), QStringLiteral("北京联通1")});
    }
    // Starts from what the controls hold now and replaces only the line, so area, protocol and
    // encryption stay consistent with the window.
    LineChoice choiceOf(const QString& line) {
        LineChoice choice = view.chosenLine();
        choice.line = line;
        return choice;
    }
};

TEST_F(LineListOfTheView, ShowsTheTreesRowsAndItsFocusedRowAsSelected) {
    EXPECT_EQ(view.shownLines(),
              (QStringList{QStringLiteral("上海电信1"), QStringLiteral("搜索结果"),
                           QStringLiteral("北京联通1")}));
    EXPECT_TRUE(view.selectedLine().isEmpty()) << "no row focused yet";
    // The focus is set on the model and not by a click in the tree, so the view has to take the
    // selected line from the model's focused record.
    model.setFocusedRecord(model.record(2).get());
    EXPECT_EQ(view.selectedLine(), QStringLiteral("北京联通1"));
}

TEST_F(LineListOfTheView, TheChosenLineIsSelectedInTheTreeAndPickedInTheLineBox) {
    view.showChosenLine(choiceOf(QStringLiteral("北京联通1")));
    // One call must update three places: the model's focused record, the tree's current row and
    // the line box, each found by the line's name.
    EXPECT_EQ(model.focusedRecord(), model.record(2).get());
    EXPECT_EQ(frm.lineTree->currentIndex().row(), 2);
    EXPECT_EQ(frm.lineCombo->currentText(), QStringLiteral("北京联通1"));
    EXPECT_EQ(view.chosenLine().line, QStringLiteral("北京联通1"));
    EXPECT_EQ(view.selectedLine(), QStringLiteral("北京联通1"));
    // A search result outside the area's lines: selected in the tree, the line box left empty.
    view.showChosenLine(choiceOf(QStringLiteral("搜索结果")));
    EXPECT_EQ(model.focusedRecord(), model.record(1).get());
    // The box still held "北京联通1" from the first choice, so an empty text shows that the old pick
    // was cleared and not left beside a different selected line.
    EXPECT_TRUE(frm.lineCombo->currentText().isEmpty());
}

}  // namespace
}  // namespace vemo

/*
 * Checks the main window's look against tables of what was designed: places, captions, visibility,
 * menus, timers and how texts fit their controls. The fixture tests share a sandbox, its session
 * and one window built from them; they look widgets and actions up by object name and compare them
 * with the table rows. The caption tests build a new window for each combination of font size and
 * language, setting both before the window exists. Helpers turn a widget into the text it draws
 * and the rectangle left for that text, and the tests compare the two.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolBox>
#include <QTreeView>
#include <functional>

#include "app/client_session.h"
#include "app/elided_label.h"
#include "app/main_window.h"
#include "app/wiring.h"
#include "core/banner_view.h"
#include "platform/clock/clock.h"
#include "support/echo_scripted_icmp.h"
#include "support/main_window_fixture.h"
#include "support/strip_texts.h"
#include "vpn/connection_texts.h"

namespace vemo {
namespace {

using test::ShellSandbox;

enum class Kind { Label, Button, Radio, Check, Combo, Edit, Group, Tree, Banner, Frame, Status };

// Tests the kind with qobject_cast, so a subclass also passes: an ElidedLabel counts as a Label.
// Frame is the loosest kind, because QLabel and QTreeView derive from QFrame and would pass it
// too. A null object gives false for each kind.
bool isKind(QObject* object, Kind kind) {
    switch (kind) {
        case Kind::Label:
            return qobject_cast<QLabel*>(object);
        case Kind::Button:
            return qobject_cast<QPushButton*>(object);
        case Kind::Radio:
            return qobject_cast<QRadioButton*>(object);
        case Kind::Check:
            return qobject_cast<QCheckBox*>(object);
        case Kind::Combo:
            return qobject_cast<QComboBox*>(object);
        case Kind::Edit:
            return qobject_cast<QLineEdit*>(object);
        case Kind::Group:
            return qobject_cast<QGroupBox*>(object);
        case Kind::Tree:
            return qobject_cast<QTreeView*>(object);
        case Kind::Banner:
            return qobject_cast<BannerView*>(object);
        case Kind::Frame:
            return qobject_cast<QFrame*>(object);
        case Kind::Status:
            return qobject_cast<QStatusBar*>(object);
    }
    // Reached only with a value that is no enumerator. The switch has no default label, which lets
    // a compiler warn when a new Kind is added without its case.
    return false;
}

// Returns the caption as set, with "&" marks still in it; drawnCaption strips those for measuring.
// The QAbstractButton cast covers push, radio and check buttons at once. A widget of another type,
// such as a line edit or a banner, gives an empty string, which the caption tests take as "nothing
// to measure".
QString textOf(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
    if (auto* group = qobject_cast<QGroupBox*>(w)) return group->title();
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentText();
    return {};
}

// One designed control, looked up by object name. The place has three forms: a full rectangle; a
// position with size 0 by 0, for controls as large as their caption; and {}, where the geometry is
// not checked at all. Names are read as Latin-1 and captions as UTF-8, so a name has to stay plain
// ASCII.
struct Control {
    const char* name;
    Kind kind;
    const char* parent;
    QRect place;  // empty size: only the position is designed
    bool visible;
    const char* caption;  // nullptr: not checked
};

// Positions are relative to the parent; "clientarea" is the window's client area.
const Control kControls[] = {
    {"web1", Kind::Banner, "clientarea", {3, 1, 687, 75}, true, nullptr},
    {"GroupBox2", Kind::Group, "clientarea", {3, 77, 308, 84}, true, nullptr},
    {"sLabel2", Kind::Label, "GroupBox2", {}, true, "地区："},
    {"sLabel3", Kind::Label, "GroupBox2", {}, true, "线路："},
    {"sLabel4", Kind::Label, "GroupBox2", {}, true, "协议："},
    {"AreaTxt2", Kind::Combo, "GroupBox2", {48, 9, 175, 20}, true, nullptr},
    {"IPAddrTxt", Kind::Combo, "GroupBox2", {48, 34, 175, 20}, true, nullptr},
    {"btn_speed", Kind::Button, "GroupBox2", {229, 8, 72, 21}, true, "批量测速"},
    {"cesu", Kind::Button, "GroupBox2", {229, 33, 72, 21}, true, "单个测速"},
    {"rb_pptp", Kind::Radio, "GroupBox2", {45, 61, 0, 0}, true, "PPTP"},
    {"rb_lp2p", Kind::Radio, "GroupBox2", {99, 61, 0, 0}, true, "L2TP"},
    {"sCheckBox1", Kind::Check, "GroupBox2", {157, 61, 0, 0}, true, "增加加密"},
    {"routetype", Kind::Combo, "GroupBox2", {}, false, "全局加速"},
    {"sLabel5", Kind::Label, "GroupBox2", {}, false, "模式："},
    {"btn_conn", Kind::Button, "clientarea", {24, 175, 120, 35}, true, "连 接"},
    {"btn_disconn", Kind::Button, "clientarea", {172, 175, 120, 35}, true, "断 开"},
    {"web2", Kind::Banner, "clientarea", {3, 224, 307, 228}, true, nullptr},
    {"linenametxt", Kind::Edit, "clientarea", {316, 84, 308, 20}, true, nullptr},
    {"linenamesearch", Kind::Button, "clientarea", {636, 82, 50, 22}, true, "搜索"},
    {"vt1", Kind::Tree, "clientarea", {316, 109, 375, 342}, true, nullptr},
    {"Panel1", Kind::Frame, "clientarea", {3, 452, 688, 38}, true, nullptr},
    {"statuslabel", Kind::Label, "Panel1", {6, 5, 0, 0}, true, "未连接"},
    {"protocollabel", Kind::Label, "Panel1", {6, 23, 0, 0}, true, "连接方式：PPTP"},
    {"linelabel", Kind::Label, "Panel1", {223, 5, 0, 0}, true, nullptr},
    {"localiplabel", Kind::Label, "Panel1", {223, 23, 0, 0}, true, nullptr},
    {"datalabel", Kind::Label, "Panel1", {430, 4, 0, 0}, true, nullptr},
    {"userlabel", Kind::Label, "Panel1", {430, 23, 0, 0}, true, nullptr},
    {"btn_conn2", Kind::Button, "clientarea", {}, false, "l2tp"},
    {"sButton1", Kind::Button, "clientarea", {}, false, "加载路由表"},
    {"sButton2", Kind::Button, "clientarea", {}, false, "删除路由表"},
};

// Controls that exist as children of the window but are parked to the right of the client area.
// They must still be found by name, so removing one fails ControlsOutsideTheAreaAreNeverInSight
// just as moving one into view does.
const char* const kOutside[] = {"StatusBar1",    "sb",       "AreaTxt",    "com_game",
                                "pan_button",    "btn_zz",   "LabelSpeed", "LabelDataXmit",
                                "LabelDataRecv", "connname", "clientip",   "serverip",
                                "sLabel1",       "Label1",   "Label2",     "GroupBox1",
                                "sb001",         "Button1"};

// The order of the members matters: the window is built from the session, which lives in the
// sandbox, so the sandbox comes first. Destruction runs the other way, and the window is gone
// before the session it refers to.
class MainWindowLayout : public ::testing::Test {
  protected:
    ShellSandbox sandbox;
    ClientSession& session = sandbox.session;
    MainWindow frm{session};
};

TEST_F(MainWindowLayout, ClientAreaIsFixedAndTheWindowOnlyMinimises) {
    frm.show();
    EXPECT_EQ(frm.centralWidget()->size(), QSize(693, 488));
    // Equal minimum and maximum sizes leave the user no other size to drag the window to.
    EXPECT_EQ(frm.minimumSize(), frm.maximumSize());
    const Qt::WindowFlags flags = frm.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("塔沃加速器 v8.1"));
    EXPECT_EQ(frm.menuBar()->objectName(), QStringLiteral("mm1"));
}

TEST_F(MainWindowLayout, EveryControlHasItsKindPlaceCaptionAndVisibility) {
    frm.show();
    for (const Control& c : kControls) {
        SCOPED_TRACE(c.name);
        auto* widget = frm.findChild<QWidget*>(QString::fromLatin1(c.name));
        // Stops the test at the first missing control, since the lines below dereference the
        // widget.
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(isKind(widget, c.kind));
        EXPECT_EQ(widget->parentWidget()->objectName(), QString::fromLatin1(c.parent));
        // Tops and sizes follow the font (ControlsWhoseCaptionFitsKeepTheirDesignedGeometry).
        if (!c.place.isNull() || c.place.topLeft() != QPoint()) {
            // A row such as {45, 61, 0, 0} is null to Qt because both its sizes are 0, and it gets
            // here through the second half of the condition. A {} row is null at (0, 0) and is
            // skipped. A position-only control designed at exactly (0, 0) would be skipped as
            // well.
            EXPECT_EQ(widget->x(), c.place.x());
        }
        // isVisible() is true only when the ancestors are visible too, so the window has to be
        // shown before this loop; without that, each row marked visible would fail.
        EXPECT_EQ(widget->isVisible(), c.visible);
        if (c.caption) {
            EXPECT_EQ(textOf(widget), QString::fromUtf8(c.caption));
        }
    }
}

// The window is not shown and no clock time passes here, so these are the states its construction
// leaves behind.
TEST_F(MainWindowLayout, DesignedStatesOfTheConnectionControls) {
    EXPECT_TRUE(frm.l2tpRadio->isChecked());
    EXPECT_FALSE(frm.pptpRadio->isChecked());
    EXPECT_FALSE(frm.encryptionCheck->isChecked());
    EXPECT_FALSE(frm.disconnectButton->isEnabled());
    EXPECT_TRUE(frm.connectButton->isEnabled());
    EXPECT_TRUE(frm.connectButton->font().bold());
    EXPECT_TRUE(frm.disconnectButton->font().bold());
    EXPECT_FALSE(frm.pptpRadio->toolTip().isEmpty());
    EXPECT_EQ(frm.pptpRadio->toolTip(), frm.l2tpRadio->toolTip());
    EXPECT_FALSE(frm.encryptionCheck->toolTip().isEmpty());
    EXPECT_EQ(frm.routeModeCombo->count(), 1);
    EXPECT_EQ(frm.lineTree->model()->columnCount(), 4);
    EXPECT_EQ(frm.lineTree->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_EQ(frm.hiddenStatusPanels.size(), 3u);
    EXPECT_EQ(frm.relayButton->text(), QStringLiteral("启用中转(&Z)"));
    EXPECT_EQ(frm.accountGroup->title(), QStringLiteral("帐户信息"));
    EXPECT_EQ(frm.validityLabel->text(), QStringLiteral("有效时间:"));
    EXPECT_EQ(frm.accelerationCaption->text(), QStringLiteral("加速方式："));
}

TEST_F(MainWindowLayout, ControlsOutsideTheAreaAreNeverInSight) {
    frm.show();
    for (const char* name : kOutside) {
        SCOPED_TRACE(name);
        auto* widget = frm.findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(widget, nullptr);
        const QPoint inArea = widget->mapTo(frm.centralWidget(), QPoint(0, 0));
        // The client area is 693 wide, so a control starting at 787 or beyond lies at least 94
        // pixels past its right edge. The position is mapped into the central widget first because
        // a control may sit inside a panel or group that is itself parked outside.
        // FitTheirControlsInEveryLanguageAndDesktopFont uses the same limit to leave these
        // controls out.
        EXPECT_GE(inArea.x(), 787);
        EXPECT_FALSE(frm.centralWidget()->rect().intersects(QRect(inArea, widget->size())));
    }
    EXPECT_EQ(frm.poolStatusLabel->parentWidget(), frm.poolPanel);
    EXPECT_EQ(frm.validityLabel->parentWidget(), frm.accountGroup);
}

// QLabel's default format guesses from the text whether it is rich text, so a server string with
// tags in it would be rendered as markup. A label added to the window without setting
// Qt::PlainText fails here, whatever its caption.
TEST_F(MainWindowLayout, LabelsNeverInterpretServerTextAsMarkup) {
    const QList<QLabel*> labels = frm.findChildren<QLabel*>();
    // Without this an empty list would let the loop below pass with nothing checked.
    ASSERT_FALSE(labels.isEmpty());
    for (QLabel* label : labels)
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
}

// One menu entry, with the object names of the action and of the menu or menu bar that holds it.
// The visible flag is the action's own and says nothing of whether its menu can be reached.
struct MenuItem {
    const char* name;
    const char* menu;
    const char* caption;
    bool visible;
};

const MenuItem kMenuItems[] = {
    {"N11", "N2", "帐户注册", true},
    {"N3", "N2", "帐户充值", true},
    {"N4", "N2", "修改密码", true},
    {"N10", "N2", "登录查询", false},
    {"V1", "H1", "使用教程", true},
    {"A1", "H1", "常见问题", true},
    {"N12", "H1", "用户须知", true},
    {"N13", "H1", "新闻公告", true},
    {"N1", "H1", "关于", true},
    {"N14", "O1", "刷新线路", true},
    {"L2TPQ1", "O1", "L2TP强制生效", false},
    {"connectfastest", "O1", "连接最快线路", true},
    {"N15", "mm1", "高级设置", true},
    {"onechangeline", "mm1", "一键换IP", false},
    {"N9", "taskmenu1", "显示主界面", true},
    {"N7", "taskmenu1", "退出", true},
    {"N5", "taskmenu1", "连接", false},
    {"N6", "taskmenu1", "断开", false},
    {"N16", "taskmenu1", "高级设置", true},
    {"N8", "taskmenu1", "关于", true},
    {"N17", "linemenu", "单个测速", true},
    {"N18", "linemenu", "启动连接", true},
    {"lineconnectfastest", "linemenu", "连接最快线路", true},
    {"N19", "linemenu", "复制线路名称", true},
};

TEST_F(MainWindowLayout, MenusHoldTheirItemsInOrderWithDesignedVisibility) {
    for (const MenuItem& item : kMenuItems) {
        SCOPED_TRACE(item.name);
        auto* action = frm.findChild<QAction*>(QString::fromLatin1(item.name));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), QString::fromUtf8(item.caption));
        // An action keeps its own flag, unlike a widget whose visibility depends on its parents,
        // so the window need not be shown for this.
        EXPECT_EQ(action->isVisible(), item.visible);
        auto* container = frm.findChild<QWidget*>(QString::fromLatin1(item.menu));
        ASSERT_NE(container, nullptr);
        // Checks membership only. The positions of three tray entries are pinned after the loop.
        EXPECT_TRUE(container->actions().contains(action));
    }
    // The size is asserted before indexing, as tray[5] needs six entries. Hidden actions count
    // too: the two invisible tray rows of kMenuItems are part of the six.
    const QList<QAction*> tray = frm.trayMenu->actions();
    ASSERT_EQ(tray.size(), 6);
    EXPECT_EQ(tray[0], frm.trayShowAction);
    EXPECT_EQ(tray[1], frm.trayExitAction);
    EXPECT_EQ(tray[5], frm.trayAboutAction);
    EXPECT_EQ(frm.accountMenu->title(), QStringLiteral("帐户管理"));
    EXPECT_EQ(frm.refreshMenu->title(), QStringLiteral("刷新线路"));
    // Hiding a menu through its menuAction() leaves the flags of the entries inside it unchanged.
    EXPECT_FALSE(frm.helpMenu->menuAction()->isVisible());
    EXPECT_TRUE(frm.accountMenu->menuAction()->isVisible());
}

TEST_F(MainWindowLayout, TimersHaveTheirIntervalsAndAreAllDisabled) {
    const struct {
        platform::Timer* timer;
        const char* name;
        int interval;
    } timers[] = {
        {frm.firstShowTimer, "mainshow", 1000},
        {frm.resortTimer, "Timer1", 2000},
        {frm.versionCheckTimer, "vercheck", 15000},
        {frm.spareStatusTimerA, "statuscheck1", 4000},
        {frm.spareStatusTimerB, "statuscheck2", 16000},
        {frm.spareZombieTimerA, "zombiecheck", 2000},
        {frm.spareZombieTimerB, "zombiecheck2", 15000},
    };
    for (const auto& t : timers) {
        SCOPED_TRACE(t.name);
        ASSERT_NE(t.timer, nullptr);
        EXPECT_EQ(t.timer->objectName(), QString::fromLatin1(t.name));
        EXPECT_EQ(t.timer->interval(), t.interval);
        EXPECT_FALSE(t.timer->enabled());
        // The window as QObject parent deletes the timer with itself, so the timer can't outlive
        // it.
        EXPECT_EQ(t.timer->parent(), &frm);
    }
    // Nothing fires on its own before the window is shown.
    sandbox.clock.advance(1000000);
    // A million milliseconds is 62 full intervals of the slowest timer in the table (16000), so a
    // timer left enabled would have shown up among the fired ones.
    EXPECT_TRUE(sandbox.clock.fired().isEmpty());
}

// The application's font in another size for as long as the object lives.
class ApplicationFont {
  public:
    // A value of 0 or less leaves that unit alone. QFont holds either a point size or a pixel
    // size, so if both are given the pixel size, set last, wins. Windows meant to use the font are
    // built after this object and must be destroyed before it.
    ApplicationFont(int points, int pixels) : saved_(QApplication::font()) {
        QFont font = saved_;
        if (points > 0) font.setPointSize(points);
        if (pixels > 0) font.setPixelSize(pixels);
        QApplication::setFont(font);
    }
    // Puts the earlier font back even when an ASSERT leaves the test early. Copying is disabled
    // because a copy's destructor would restore the font a second time, possibly while another
    // size is still wanted.
    ~ApplicationFont() { QApplication::setFont(saved_); }
    ApplicationFont(const ApplicationFont&) = delete;
    ApplicationFont& operator=(const ApplicationFont&) = delete;

  private:
    QFont saved_;
};

// Where the style draws a control's caption, and the caption as drawn (a lone "&" takes no room).
QRect captionRoom(QWidget* w) {
    QStyleOptionButton option;
    // Copies the widget's rectangle, state, font metrics and palette, from which the style works
    // out the sub-rectangles below.
    option.initFrom(w);
    if (auto* push = qobject_cast<QPushButton*>(w)) {
        option.text = push->text();
        // A style may keep an extra margin for the default-button frame when this flag is set,
        // which makes the contents rectangle smaller. Without the flag the room could be
        // overstated and a caption that is cut off would pass.
        if (push->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
        return w->style()->subElementRect(QStyle::SE_PushButtonContents, &option, w);
    }
    if (qobject_cast<QCheckBox*>(w))
        return w->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, w);
    if (qobject_cast<QRadioButton*>(w))
        return w->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, w);
    // Labels, group boxes and the other widgets without a case above are measured by their
    // contents rectangle.
    return w->contentsRect();
}

QString drawnCaption(QWidget* w) {
    QString text = textOf(w);
    // The pattern drops an "&" that has no other "&" after it. "启用中转(&Z)" becomes "启用中转(Z)", and
    // "A && B" loses the second mark and becomes "A & B", as a button draws it. Other widgets keep
    // their text unchanged.
    if (qobject_cast<QAbstractButton*>(w))
        text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return text;
}

// Runs check on a fresh sandbox in the three languages and in the font sizes Linux desktops use
// by default (9 pt without a desktop theme, 10 pt KDE, 11 pt GNOME).
void inEveryDesktopFontAndLanguage(const std::function<void(int, ShellSandbox&)>& check) {
    // Three sizes by three languages give nine runs of check. The font object is declared outside
    // the language loop and the sandbox inside it, so a window that check builds is destroyed
    // before its sandbox, and the sandbox before the font is restored.
    for (const int points : {9, 10, 11}) {
        ApplicationFont font(points, -1);
        for (const int languageId : {1, 2, 3}) {
            SCOPED_TRACE(
                QStringLiteral("%1 pt, language %2").arg(points).arg(languageId).toStdString());
            ShellSandbox sandbox;
            // The language is set before check runs, so a window built there starts out in it. The
            // ids 1 to 3 are cast straight to Language and have to match that enum's values.
            sandbox.context.ui.language = static_cast<Language>(languageId);
            check(points, sandbox);
        }
    }
}

// Every caption of the client area in the three languages and in the font sizes Linux desktops
// use by default (9 pt without a desktop theme, 10 pt KDE, 11 pt GNOME), with the longest texts
// the status strip shows.
TEST(MainWindowCaptions, FitTheirControlsInEveryLanguageAndDesktopFont) {
    inEveryDesktopFontAndLanguage([](int, ShellSandbox& sandbox) {
        ClientSession& session = sandbox.session;
        MainWindow frm{session};
        frm.show();
        frm.showSignedIn(QStringLiteral("UserName：demo_account  monthly user, valid until "
                                        "2031-01-01"),
                         QStringLiteral("Disconnected"));
        frm.protocolLabel->setText(QStringLiteral("protocol: L2TP"));
        frm.lineLabel->setText(QStringLiteral("Line:HK-Kowloon-03"));
        frm.localAddressLabel->setText(QStringLiteral("203.0.113.254"));
        frm.trafficLabel->setText(QStringLiteral("↑1023.9MB ↓1023.9MB 23:59:59"));
        // Handles the layout and resize events still waiting after the texts changed; geometry
        // read before this could be out of date.
        QCoreApplication::processEvents();
        const QRect area = frm.centralWidget()->rect();
        for (QWidget* w : frm.centralWidget()->findChildren<QWidget*>()) {
            const QString text = drawnCaption(w);
            const QPoint inArea = w->mapTo(frm.centralWidget(), QPoint(0, 0));
            // Skips widgets without a caption, hidden ones, and those parked outside the client
            // area, where nobody sees whether the text fits.
            if (text.isEmpty() || !w->isVisible() || inArea.x() >= 787) continue;
            SCOPED_TRACE(w->objectName().toStdString() + ": " + text.toStdString());
            const QFontMetrics metrics(w->font());
            const QRect room = captionRoom(w);
            // A status strip label cuts a text short rather than run under its neighbour.
            const auto* elided = qobject_cast<ElidedLabel*>(w);
            // Only the width is excused for a label that has shortened its text. The height is
            // checked for it as well, since eliding does not help a line that is too tall.
            if (!elided || !elided->elided()) {
                EXPECT_LE(metrics.horizontalAdvance(text), room.width());
            }
            EXPECT_LE(metrics.height(), room.height());
            // Inside what its parent shows, and inside the client area.
            const QRect parentShown =
                w->parentWidget()->contentsRect() &
                QRect(w->parentWidget()->mapFrom(frm.centralWidget(), area.topLeft()), area.size());
            // The client area is moved into the parent's coordinates so that both limits can be
            // intersected: for GroupBox2 at its designed (3, 77), the area's corner (0, 0) becomes
            // (-3, -77). A widget that fits its parent but hangs over the window's edge with it is
            // therefore caught too.
            EXPECT_TRUE(parentShown.contains(w->geometry()))
                << w->geometry().x() << "," << w->geometry().y() << " " << w->geometry().width()
                << "x" << w->geometry().height();
        }
    });
}

// Two captions of one row never run into each other: a caption that grew pushes the next
// control of its row aside ("Protocol:" and the PPTP button in English). The tree's columns are
// as wide as their captions with the sort mark.
TEST(MainWindowCaptions, NoCaptionRunsIntoTheNextAndColumnsShowTheirCaptions) {
    inEveryDesktopFontAndLanguage([](int points, ShellSandbox& sandbox) {
        const int languageId = static_cast<int>(sandbox.context.ui.language);
        MainWindow frm{sandbox.session};
        test::ScriptedIcmp icmp;
        wireSubsystems(frm, {icmp});
        frm.show();
        QCoreApplication::processEvents();
        // Positions are relative to the parent, so only direct children of the same parent are
        // compared. The cast gives both list elements one type, which the braced list needs.
        for (QWidget* parent : {frm.centralWidget(), static_cast<QWidget*>(frm.lineChoiceGroup)}) {
            QList<QWidget*> shown;
            for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (w->isVisible() && !drawnCaption(w).isEmpty()) shown.append(w);
            for (QWidget* a : shown) {
                // Where a's caption ends as drawn.
                const int captionEnd = a->x() + captionRoom(a).left() +
                                       QFontMetrics(a->font()).horizontalAdvance(drawnCaption(a));
                for (QWidget* b : shown) {
                    // Two controls share a row when their vertical spans overlap. With the
                    // designed sizes btn_conn and btn_disconn both run from 175 to 209 and match,
                    // while btn_speed ends at 28 and cesu starts at 33, so they don't.
                    const bool sameRow = a->geometry().top() < b->geometry().bottom() &&
                                         b->geometry().top() < a->geometry().bottom();
                    // Takes each pair once, from its left control; two controls with the same x
                    // are not compared.
                    if (a == b || a->x() >= b->x() || !sameRow) continue;
                    // captionEnd adds the text's width to the left edge of its room, so a radio's
                    // indicator counts as well. With the radio buttons at their designed 45 and
                    // 99, indicator, gap and "PPTP" together may take at most 54 pixels.
                    EXPECT_LE(captionEnd, b->x()) << a->objectName().toStdString() << " runs into "
                                                  << b->objectName().toStdString();
                }
            }
        }
        // Pictures are saved only when the variable names a directory. Font size and language are
        // both in the file name, so the nine runs don't overwrite each other.
        const QString shots = qEnvironmentVariable("VEMO_SCREENSHOTS");
        if (!shots.isEmpty())
            frm.grab().save(QStringLiteral("%1/captions-%2pt-language%3.png")
                                .arg(shots)
                                .arg(points)
                                .arg(languageId));
        QHeaderView* header = frm.lineTree->header();
        EXPECT_NE(frm.lineTree->model(), nullptr);
        // Leaves only this combination of font and language, which the expectation above has
        // already marked as failed; the message below would dereference the null model.
        if (!frm.lineTree->model()) return;
        for (int column = 0; column < header->count(); ++column)
            EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column))
                << frm.lineTree->model()
                       ->headerData(column, Qt::Horizontal)
                       .toString()
                       .toStdString();
    });
}

// The status strip's longest texts (the L2TP preparation note, an error text, a line name) in
// every language and desktop font: no label runs under another, and a text too long for its
// room is cut short by its label with the whole text kept.
TEST(MainWindowCaptions, StatusStripTextsNeverRunUnderEachOther) {
    for (const int points : {9, 10, 11}) {
        ApplicationFont font(points, -1);
        for (const int languageId : {1, 2, 3}) {
            const auto language = static_cast<Language>(languageId);
            for (const QString& status :
                 {l2tpPreparationText(language), dialFailureText(language, 756)}) {
                SCOPED_TRACE(QStringLiteral("%1 pt, language %2: %3")
                                 .arg(points)
                                 .arg(languageId)
                                 .arg(status)
                                 .toStdString());
                // A new sandbox and window for each text, so nothing set for the previous status
                // carries over into the measurements.
                ShellSandbox sandbox;
                sandbox.context.ui.language = language;
                MainWindow frm{sandbox.session};
                frm.show();
                frm.statusLabel->setText(status);
                frm.lineLabel->setText(
                    localized(language, QStringLiteral("Line:"), QStringLiteral("连接线路：")) +
                    QStringLiteral("HK-Kowloon-03 上海电信1"));
                frm.trafficLabel->setText(QStringLiteral("↑1023.9MB ↓1023.9MB 23:59:59"));
                QCoreApplication::processEvents();
                const QList<QLabel*> labels = test::labelsWithText(frm.statusPanel);
                for (QLabel* label : labels) {
                    const auto* elided = qobject_cast<ElidedLabel*>(label);
                    // Each label of the strip that holds text must be an ElidedLabel, since the
                    // checks below rely on elided().
                    ASSERT_NE(elided, nullptr) << label->objectName().toStdString();
                    const bool fits =
                        QFontMetrics(label->font()).horizontalAdvance(label->text()) <=
                        label->contentsRect().width();
                    // One of the two has to hold: the whole text fits, or the label reports that
                    // it cut it. A text that is too wide and not reported as cut would be clipped
                    // without a sign.
                    EXPECT_TRUE(fits || elided->elided()) << label->objectName().toStdString();
                    EXPECT_TRUE(frm.statusPanel->rect().contains(label->geometry()));
                    for (QLabel* other : labels) {
                        if (other == label) continue;
                        // Compares where the texts are drawn, not the label rectangles, so labels
                        // may overlap in parts they leave blank.
                        EXPECT_FALSE(test::drawnText(label).intersects(test::drawnText(other)))
                            << label->objectName().toStdString() << " under "
                            << other->objectName().toStdString();
                    }
                }
                EXPECT_EQ(frm.statusLabel->text(), status) << "the whole text is kept";
                const QString shots = qEnvironmentVariable("VEMO_SCREENSHOTS");
                // The file name carries the language and the kind of text but no font size, so
                // saving at one size only keeps the pictures from replacing each other.
                if (!shots.isEmpty() && points == 10)
                    frm.statusPanel->grab().save(QStringLiteral("%1/strip-language%2-%3.png")
                                                     .arg(shots)
                                                     .arg(languageId)
                                                     .arg(status.contains("756") ? "756" : "l2tp"));
            }
        }
    }
}

TEST_F(MainWindowLayout, ControlsWhoseCaptionFitsKeepTheirDesignedGeometry) {
    // A font small enough for every designed size: nothing moves or grows.
    ApplicationFont font(-1, 8);
    // The fixture's frm was built under the earlier font, so a second window is built now that the
    // small one is set. It gets its own session with the sandbox's context, assigned before the
    // window is constructed.
    ClientSession smallSession;
    smallSession.context = sandbox.context;
    MainWindow small{smallSession};
    small.show();
    for (const Control& c : kControls) {
        SCOPED_TRACE(c.name);
        auto* widget = small.findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(widget, nullptr);
        if (!c.place.isNull() || c.place.topLeft() != QPoint()) {
            // Compares the top as well, which EveryControlHasItsKindPlaceCaptionAndVisibility
            // leaves out because it changes with larger fonts.
            EXPECT_EQ(widget->pos(), c.place.topLeft());
            // Rows with only a position have width 0 here, and their size follows the caption, so
            // it isn't compared.
            if (c.place.width() > 0) {
                EXPECT_EQ(widget->size(), c.place.size());
            }
        }
    }
    EXPECT_EQ(small.centralWidget()->size(), QSize(693, 488));
}

}  // namespace
}  // namespace vemo

/*
 * Keeps the main window's menu commands as one constant table and answers lookups in it. The rows
 * are handed out in order for building the menus, indexed by id for a single command, and combined
 * with a language to give the caption to show. Actions and handlers are stored as member pointers,
 * so the table needs no window to exist; a pointer is applied to a window later. Row order thus
 * carries both menu position and id, and a compile-time check ties the rows to the enum.
 */
#include "app/window_commands.h"

#include <algorithm>

namespace vemo {

namespace {

using M = CommandMenu;
using W = MainWindow;
using H = MainWindow::Hooks;

// In menu order; each menu's items appear in the order they stand here.
constexpr WindowCommand kCommands[] = {
    {CommandId::Register, "N11", M::Account, u"帐户注册", u"Register", u"用户注册", true,
     &W::registerAction, &H::showRegisterDialog, "showRegisterDialog", nullptr},
    {CommandId::Recharge, "N3", M::Account, u"帐户充值", u"Top Up", u"用户充值", true,
     &W::rechargeAction, nullptr, nullptr, &W::openRechargeSite},
    {CommandId::ChangePassword, "N4", M::Account, u"修改密码", u"Update Password", u"修改密码",
     true, &W::changePasswordAction, &H::showPasswordDialog, "showPasswordDialog", nullptr},
    {CommandId::LoginQuery, "N10", M::Account, u"登录查询", nullptr, nullptr, false,
     &W::loginQueryAction, nullptr, nullptr, nullptr},
    {CommandId::Tutorial, "V1", M::Help, u"使用教程", u"Tutorial", u"使用教程", true,
     &W::tutorialAction, nullptr, nullptr, nullptr},
    {CommandId::Faq, "A1", M::Help, u"常见问题", u"FAQ", u"常见问题", true, &W::faqAction, nullptr,
     nullptr, nullptr},
    {CommandId::Notice, "N12", M::Help, u"用户须知", u"Readme", u"用户须知", true, &W::noticeAction,
     nullptr, nullptr, nullptr},
    {CommandId::News, "N13", M::Help, u"新闻公告", u"News", u"新闻公告", true, &W::newsAction,
     nullptr, nullptr, nullptr},
    {CommandId::About, "N1", M::Help, u"关于", u"About", u"关于", true, &W::aboutAction, nullptr,
     nullptr, &W::showAbout},
    // The catalogue refreshes the lines.
    {CommandId::RefreshLines, "N14", M::Refresh, u"刷新线路", u"Refresh line", u"刷新线路", true,
     &W::refreshLinesAction, nullptr, nullptr, nullptr},
    {CommandId::ForceL2tp, "L2TPQ1", M::Refresh, u"L2TP强制生效", nullptr, nullptr, false,
     &W::forceL2tpAction, nullptr, nullptr, nullptr},
    // The connection wiring runs both fastest-line commands: they need the engine and the batch
    // test together.
    {CommandId::ConnectFastestLine, "connectfastest", M::Refresh, u"连接最快线路",
     u"Connect fastest line", u"连接最快线路", true, nullptr, nullptr, nullptr, nullptr},
    {CommandId::Settings, "N15", M::MenuBar, u"高级设置", u"Advanced settings", u"高级设置", true,
     &W::settingsAction, &H::showSettingsDialog, "showSettingsDialog", nullptr},
    // The connection's line change handles it.
    {CommandId::OneKeyChange, "onechangeline", M::MenuBar, u"一键换IP", nullptr, nullptr, false,
     &W::oneKeyChangeAction, nullptr, nullptr, nullptr},
    {CommandId::TrayShow, "N9", M::Tray, u"显示主界面", u"Show Main Window", u"显示主界面", true,
     &W::trayShowAction, nullptr, nullptr, &W::showFromTray},
    {CommandId::TrayExit, "N7", M::Tray, u"退出", u"Exit", u"退出", true, &W::trayExitAction,
     nullptr, nullptr, &W::exitFromTray},
    {CommandId::TrayConnect, "N5", M::Tray, u"连接", nullptr, nullptr, false, &W::trayConnectAction,
     &H::connectLine, "connectLine", nullptr},
    {CommandId::TrayDisconnect, "N6", M::Tray, u"断开", nullptr, nullptr, false,
     &W::trayDisconnectAction, &H::disconnectLine, "disconnectLine", nullptr},
    {CommandId::TraySettings, "N16", M::Tray, u"高级设置", u"Advanced settings", u"高级设置", true,
     &W::traySettingsAction, &H::showSettingsDialog, "showSettingsDialog", nullptr},
    {CommandId::TrayAbout, "N8", M::Tray, u"关于", u"About", u"关于", true, &W::trayAboutAction,
     nullptr, nullptr, &W::showAbout},
    // The line tree handles its own menu.
    {CommandId::LineSpeedTest, "N17", M::Line, u"单个测速", u"Speed test", u"单个测速", true,
     &W::lineSpeedTestAction, nullptr, nullptr, nullptr},
    {CommandId::LineConnect, "N18", M::Line, u"启动连接", u"Connect", u"启动连接", true,
     &W::lineConnectAction, nullptr, nullptr, nullptr},
    {CommandId::LineConnectFastest, "lineconnectfastest", M::Line, u"连接最快线路",
     u"Connect fastest line", u"连接最快线路", true, nullptr, nullptr, nullptr, nullptr},
    {CommandId::CopyLineName, "N19", M::Line, u"复制线路名称", u"copy line name", u"复制线路名称",
     true, &W::copyLineNameAction, nullptr, nullptr, nullptr},
};

// Looking a command up by its id relies on the rows standing in the order of the ids.
constexpr bool rowsInIdOrder() {
    // Compares each row's position with the number of its id: Tutorial is enumerator 4 and must be
    // the fifth row, index 4. The loop runs over the rows, so an enumerator appended to the enum
    // needs its row added along with it.
    for (std::size_t i = 0; i < std::size(kCommands); ++i)
        if (static_cast<std::size_t>(kCommands[i].id) != i) return false;
    return true;
}
// Swapping two rows, or adding an enumerator in the middle without its row, stops the build here
// instead of making a lookup return a neighbouring command.
static_assert(rowsInIdOrder(), "window commands must stand in the order of their ids");

}  // namespace

// The span points into static storage, so it stays valid for the whole run, and copying it copies
// no rows.
std::span<const WindowCommand> windowCommands() {
    return kCommands;
}

const WindowCommand& windowCommand(CommandId id) {
    // A plain index with no search and no range check: id must be one of the enumerators, which
    // number the rows from 0.
    return kCommands[static_cast<std::size_t>(id)];
}

// The designed caption and zh can differ, as in the Register row, so choosing Simplified may
// change a caption that was Chinese already.
QString commandCaption(const WindowCommand& command, Language language) {
    // Testing en alone is enough because the rows without it have no zh either; LoginQuery, for
    // one, keeps its designed caption in English too. The test has to come before the conversions
    // below, which need both texts.
    if (language == Language::Unchosen || !command.en) return QString::fromUtf16(command.designed);
    return localized(language, QString::fromUtf16(command.en), QString::fromUtf16(command.zh));
}

}  // namespace vemo

#pragma once
// The main window's menu commands in one table: each command's action name, the menu that
// holds it, its captions and its handler. The window builds its menus, captions and connections
// from this table alone, so a command is added here and in its handler.

#include <QString>
#include <functional>
#include <span>

#include "app/main_window.h"
#include "core/localization.h"

namespace vemo {

enum class CommandId {
    Register,
    Recharge,
    ChangePassword,
    LoginQuery,
    Tutorial,
    Faq,
    Notice,
    News,
    About,
    RefreshLines,
    ForceL2tp,
    ConnectFastestLine,
    Settings,
    OneKeyChange,
    TrayShow,
    TrayExit,
    TrayConnect,
    TrayDisconnect,
    TraySettings,
    TrayAbout,
    LineSpeedTest,
    LineConnect,
    LineConnectFastest,
    CopyLineName,
};

// The menu a command sits in. MenuBar: an item of the menu bar itself, after the menus.
enum class CommandMenu { Account, Help, Refresh, MenuBar, Tray, Line };

struct WindowCommand {
    using HookMember = std::function<void()> MainWindow::Hooks::*;
    using WindowMethod = void (MainWindow::*)();

    CommandId id;
    const char* objectName;
    CommandMenu menu;
    const char16_t* designed;  // caption before any language is chosen
    // Captions once a language is chosen; Traditional is converted from zh. en == nullptr: the
    // designed caption stays in every language.
    const char16_t* en;
    const char16_t* zh;
    bool visible;
    QAction* MainWindow::*member;  // the window's member that names the action, if any
    // The handler: a hook (named hookName in warnings) or a method of the window. Neither: the
    // subsystem that owns the command connects it (see the wiring of the member).
    HookMember hook;
    const char* hookName;
    WindowMethod method;
};

// Every command in menu order.
std::span<const WindowCommand> windowCommands();
const WindowCommand& windowCommand(CommandId id);

// The caption a command shows in language (Unchosen: the designed one).
QString commandCaption(const WindowCommand& command, Language language);

}  // namespace vemo

#pragma once
// The login dialog is the first window of a start. It goes on screen before the main window is
// built (building the window, its banners and menus, and wiring every subsystem took longer than
// the dialog itself); the window, once built, takes it over for the modal login. The user sees
// what they always saw: the login dialog, then the window after signing in.

namespace vemo {

class LoginDialog;
class MainWindow;

// Restores the dialog's remembered choices and shows it modally, returning once it has been
// painted (or after a second at most, should the display never expose it). The user's input
// meanwhile waits in the queue for the login's own event loop.
void showLoginDialogFirst(LoginDialog& dialog);

// Makes the window's login run with dialog, already on screen, instead of a dialog of its own:
// the login procedure is attached to it when the window's start-up reaches the login.
void loginWithShownDialog(MainWindow& frm, LoginDialog& dialog);

}  // namespace vemo

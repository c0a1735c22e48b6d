#pragma once
// The account dialogs behind the window's register and change-password commands (the login
// dialog's register button reaches the same hook).

namespace vemo {

class MainWindow;

// Each use shows a fresh dialog modally over the open login dialog, else over frm, and destroys
// it when it closes.
void wireAccountDialogs(MainWindow& frm);

}  // namespace vemo

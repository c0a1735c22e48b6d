#pragma once
// Attaches the login procedure and the remembered choices to every login dialog of the window.

namespace vemo {

class MainWindow;

void wireLogin(MainWindow& frm);

}  // namespace vemo

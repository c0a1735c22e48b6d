#pragma once
// What the login dialog and its procedure ask of the window they sign the user in for. The main
// window answers it; the login never reaches into the window's controls itself.

#include <QString>

namespace vemo {

class LoginHost {
  public:
    virtual ~LoginHost() = default;

    // The register command of the dialog.
    virtual void showRegisterDialog() = 0;
    // The language changed in the dialog: relabel the window too.
    virtual void applyLanguage() = 0;
    // A newer version was announced: start the reminders.
    virtual void enableVersionCheck() = 0;
    // Signed in: the user label (the server's text, shown as plain text) and the status label.
    virtual void showSignedIn(const QString& userText, const QString& statusText) = 0;
    // Signed in: the route mode selector back to its first entry.
    virtual void resetRouteMode() = 0;
    // Signed in: fetch the session's line list into the shared state.
    virtual void loadLineList(const QString& user) = 0;
};

}  // namespace vemo

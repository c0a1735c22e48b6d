#pragma once
// The login procedure of `LoginDialog` (logIn): discovery with its fallback, the update
// offer, the credential check and its replies, and on success the session, the remembered
// choices and the line list. Each exchange runs off the UI thread while the dialog keeps
// painting and takes no input.

#include <QObject>

namespace vemo {

struct AccountSession;
struct ClientContext;
class LoginDialog;
class LoginHost;

class LoginProcedure : public QObject {
    Q_OBJECT
  public:
    // Attaches to the dialog's login button and to Enter in its two edits; a sign-in fills
    // session.
    LoginProcedure(LoginDialog& dialog, AccountSession& session);

    void logIn();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool checkFilled();
    bool discoverServer();
    // False when the login ends here (update chosen or mandatory).
    bool offerUpdate();
    void succeed(const QString& user, const QString& pass, const QString& reply);
    void labelMainWindow(const QString& user, const QString& reply);
    void downloadLineList(const QString& user);
    void showStatus(const QString& text);
    void showMessage(const QString& text);

    LoginDialog& dialog_;
    const ClientContext& context_;  // the dialog's
    AccountSession& session_;
    LoginHost* main_;
    // Compared by address only: events reach the filter while the dialog is being destroyed.
    const QObject* userEdit_;
    const QObject* passEdit_;
};

}  // namespace vemo

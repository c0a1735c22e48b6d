#pragma once
// The password-change dialog `PasswordChangeDialog`: an account's name, its old password and the
// new one twice, checked here and posted to the account service (mypass_save). The edits start
// empty; the session's own credentials are neither read nor changed. A fresh instance serves
// one use.

#include "account/account_form_dialog.h"

class QLineEdit;

namespace vemo {

class PasswordChangeDialog : public AccountFormDialog {
    Q_OBJECT
  public:
    // scriptUrl: where the change is posted (passwordChangeUrl of the session).
    PasswordChangeDialog(const ClientContext& context, QString scriptUrl,
                         QWidget* parent = nullptr);
    ~PasswordChangeDialog() override;

    // No connection test: changing the password leaves the running session alone.
    void submit() override;

    QLineEdit* userEdit = nullptr;
    QLineEdit* oldPasswordEdit = nullptr;
    QLineEdit* newPasswordEdit = nullptr;
    QLineEdit* confirmationEdit = nullptr;

  private:
    void buildControls();
    bool checkInput();
    void post();

    QString scriptUrl_;
};

}  // namespace vemo

#pragma once
// The registration dialog `RegistrationDialog`: a new account's name, password and contact
// details, checked here and posted to the account service (user_self_new_save). A fresh
// instance serves one use.

#include <functional>

#include "account/account_form_dialog.h"

class QLabel;
class QLineEdit;

namespace vemo {

struct ConnectionState;

class RegistrationDialog : public AccountFormDialog {
    Q_OBJECT
  public:
    // The hardware address the service records with a registration; it comes from the host
    // network tables, which this layer does not reach.
    using MacAddressSource = std::function<QString()>;

    // scriptUrl: where the form is posted (registrationUrl of the session); nothing is posted
    // while connection is up.
    RegistrationDialog(const ClientContext& context, QString scriptUrl,
                       const ConnectionState& connection, MacAddressSource macAddress,
                       QWidget* parent = nullptr);
    ~RegistrationDialog() override;

    void submit() override;

    QLineEdit* userEdit = nullptr;
    QLineEdit* passwordEdit = nullptr;
    QLineEdit* confirmationEdit = nullptr;
    QLineEdit* fullNameEdit = nullptr;
    QLineEdit* phoneEdit = nullptr;
    QLineEdit* emailEdit = nullptr;
    QLineEdit* messengerEdit = nullptr;
    QLineEdit* addressEdit = nullptr;
    QLabel* contactRequiredNote = nullptr;  // "sLabel9": at least one contact field is needed

  private:
    void buildControls();
    bool checkInput();
    void post();

    QString scriptUrl_;
    const ConnectionState& connection_;

    MacAddressSource macAddress_;
};

}  // namespace vemo

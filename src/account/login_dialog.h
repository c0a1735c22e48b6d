#pragma once
// The login dialog `LoginDialog`: its controls, the language choice and the restore of the saved
// language. The login procedure itself attaches to loginButton from its own files.

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vemo {

class BannerView;
struct ClientContext;
class LoginHost;

class LoginDialog : public QDialog {
    Q_OBJECT
  public:
    // mainForm is relabelled together with the dialog when the language changes (may be null).
    // The language box changes context's language.
    LoginDialog(ClientContext& context, LoginHost* mainForm, QWidget* parent = nullptr);
    ~LoginDialog() override;

    // Runs before the saved language is restored, inside the same guard (stored user name and
    // password). An exception it raises skips the rest of the restore.
    std::function<void(LoginDialog&)> restoreStoredLogin;

    // Creation handler: caption, stored login, saved language. Failures end it silently.
    void restoreChoices();
    // Reads savelang; raises on a value that is not an integer.
    void restoreSavedLanguage();

    void languageChanged();
    void toggleLanguage();
    void runLanguageSelfTest();
    void closeDialog();
    void openRechargeSite();  // recharge web site

    LoginHost* mainForm() const { return mainForm_; }
    // For a dialog shown before its window was built: the window it signs the user in for.
    void attachMainForm(LoginHost* mainForm) { mainForm_ = mainForm; }
    const ClientContext& context() const { return context_; }

    QLabel* userCaption = nullptr;
    QLabel* passwordCaption = nullptr;
    QLabel* languageCaption = nullptr;
    QLineEdit* userEdit = nullptr;
    QLineEdit* passwordEdit = nullptr;
    QCheckBox* rememberPasswordCheck = nullptr;
    QCheckBox* autoDialCheck = nullptr;
    QComboBox* languageCombo = nullptr;
    QPushButton* loginButton = nullptr;
    QPushButton* closeButton = nullptr;
    QPushButton* registerButton = nullptr;
    QPushButton* rechargeButton = nullptr;
    QPushButton* supportQqButton = nullptr;
    QPushButton* supportChatButton = nullptr;
    QPushButton* languageTestButton = nullptr;
    QLabel* welcomeLabel = nullptr;
    QGroupBox* loginGroup = nullptr;
    BannerView* loginBanner = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildControls();
    void buildButtons();
    void arrangeControls();
    // Accessible names for the controls no caption names.
    void nameUnlabelledControls();

    ClientContext& context_;
    LoginHost* mainForm_;
};

}  // namespace vemo

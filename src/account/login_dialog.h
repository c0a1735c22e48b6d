#pragma once
// The login dialog `Tfrmlogin`: its controls, the language choice and the restore of the saved
// language. The login procedure itself attaches to btn_login from its own files.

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
class LoginHost;

class Tfrmlogin : public QDialog {
    Q_OBJECT
  public:
    // mainForm is relabelled together with the dialog when the language changes (may be null).
    explicit Tfrmlogin(LoginHost* mainForm, QWidget* parent = nullptr);
    ~Tfrmlogin() override;

    // Runs before the saved language is restored, inside the same guard (stored user name and
    // password). An exception it raises skips the rest of the restore.
    std::function<void(Tfrmlogin&)> restoreStoredLogin;

    // Creation handler: caption, stored login, saved language. Failures end it silently.
    void FormCreate();
    // Reads savelang; raises on a value that is not an integer.
    void restoreSavedLanguage();

    void langChange();
    void langDblClick();
    void Button1Click();
    void btn_exitClick();
    void sButton2Click();  // recharge web site

    LoginHost* mainForm() const { return mainForm_; }

    QLabel* sLabel1 = nullptr;
    QLabel* sLabel2 = nullptr;
    QLabel* sLabel3 = nullptr;
    QLineEdit* edt_user = nullptr;
    QLineEdit* edt_pass = nullptr;
    QCheckBox* chkpass = nullptr;
    QCheckBox* chkstatus = nullptr;
    QComboBox* lang = nullptr;
    QPushButton* btn_login = nullptr;
    QPushButton* btn_exit = nullptr;
    QPushButton* sButton1 = nullptr;
    QPushButton* sButton2 = nullptr;
    QPushButton* sButton3 = nullptr;
    QPushButton* sButton4 = nullptr;
    QPushButton* Button1 = nullptr;
    QLabel* Label3 = nullptr;
    QGroupBox* sGroupBox1 = nullptr;
    BannerView* wb1 = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildControls();
    void buildButtons();

    LoginHost* mainForm_;
};

}  // namespace vemo

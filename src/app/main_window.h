#pragma once
// The main window `Tfrmmain`: every control, menu, tray item and timer of the window, its life
// from creation to the forced process exit, and the commands it handles itself. Subsystems hook
// in through the public control members and the `Hooks` struct (see app/wiring.h).

#include <QMainWindow>
#include <QString>
#include <array>
#include <functional>

#include "account/login_host.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QToolBox;
class QTreeView;

namespace vemo {

namespace platform {
class Timer;
class Tray;
}  // namespace platform

class BannerView;
class Tfrmlogin;

class Tfrmmain : public QMainWindow, public LoginHost {
    Q_OBJECT
  public:
    // Operations of other subsystems the window calls. An empty member does nothing.
    struct Hooks {
        // Start-up (creation handler and the windows created after it)
        std::function<void()> loadiphlpapi;
        std::function<void()> runLogin;                    // empty: showLoginDialog()
        std::function<void(Tfrmlogin&)> setupLoginDialog;  // every login dialog before FormCreate
        std::function<void()> createRasComponents;
        std::function<void()> sizeRouteLists;
        std::function<void()> createSpeedTestDialog;
        std::function<void()> createSettingsDialog;  // loads preferences, registers the hotkey
        // First show
        std::function<bool()> fillCatalogue;    // fill lists and tree, restore last choice
        std::function<void()> selectFirstArea;  // when fillCatalogue failed
        std::function<void()> openFirstNode;    // open the area bar item, tree to first node
        std::function<void()> makesessiontokens;
        std::function<bool()> getlocaldns;
        // Commands
        std::function<void()> btn_connClick;
        std::function<void()> btn_disconnClick;
        std::function<void()> showRegisterDialog;
        std::function<void()> showPasswordDialog;
        std::function<void()> showSettingsDialog;
        // Exit path
        std::function<void()> releaseHotkey;
        std::function<void()> exitroutes;
        std::function<void()> hangupvpn;
        std::function<void()> releaseRasComponents;
        std::function<void(int)> terminate;  // empty: flush and end the process at once
    };

    explicit Tfrmmain(QWidget* parent = nullptr);
    ~Tfrmmain() override;

    Hooks hooks;

    // Creation handler: login, RAS components, tray, hint timing. Ends the process (through the
    // exit path) when the login did not succeed.
    void FormCreate();
    // The windows created after the main window: a second login dialog (applies the stored
    // language once more), the speed-test dialog and the settings dialog.
    void createFurtherWindows();
    // Creates, sets up and shows the login dialog modally; _frmlogin points at it meanwhile.
    void showLoginDialog();
    // Relabels every control of this window in the current language (langid 0 keeps the
    // designed captions).
    void applyLanguage() override;

    // What the login asks of the window.
    void showRegisterDialog() override;
    void enableVersionCheck() override;
    void showSignedIn(const QString& userText, const QString& statusText) override;
    void resetRouteMode() override;
    void loadLineList(const QString& user) override;

    // Close request as the user makes it (asks while connected) and the exit path itself.
    void requestClose();
    bool FormCloseQuery();
    void FormClose();

    void mainshowTimer();
    void firstShowWork();
    void N1Click();  // About box
    void N3Click();  // recharge web site
    void N7Click();  // tray "exit"
    void N9Click();  // tray "show main window"
    void minimizeToTray();

    void delayms(quint32 ms);

    // Fields
    Tfrmlogin* _frmlogin = nullptr;
    QString firstshow;

    // Controls of the client area
    BannerView* web1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLabel* sLabel2 = nullptr;
    QLabel* sLabel3 = nullptr;
    QLabel* sLabel4 = nullptr;
    QComboBox* AreaTxt2 = nullptr;
    QComboBox* IPAddrTxt = nullptr;
    QPushButton* btn_speed = nullptr;
    QPushButton* cesu = nullptr;
    QRadioButton* rb_pptp = nullptr;
    QRadioButton* rb_lp2p = nullptr;
    QCheckBox* sCheckBox1 = nullptr;
    QComboBox* routetype = nullptr;
    QLabel* sLabel5 = nullptr;
    QPushButton* btn_conn = nullptr;
    QPushButton* btn_disconn = nullptr;
    BannerView* web2 = nullptr;
    QLineEdit* linenametxt = nullptr;
    QPushButton* linenamesearch = nullptr;
    QTreeView* vt1 = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* statuslabel = nullptr;
    QLabel* protocollabel = nullptr;
    QLabel* linelabel = nullptr;
    QLabel* localiplabel = nullptr;
    QLabel* datalabel = nullptr;
    QLabel* userlabel = nullptr;
    QPushButton* btn_conn2 = nullptr;
    QPushButton* sButton1 = nullptr;
    QPushButton* sButton2 = nullptr;

    // Controls placed outside the visible area
    QStatusBar* StatusBar1 = nullptr;
    std::array<QLabel*, 3> StatusBar1Panels{};  // the three panels of StatusBar1
    QToolBox* sb = nullptr;                     // area bar
    QComboBox* AreaTxt = nullptr;
    QComboBox* com_game = nullptr;
    QFrame* pan_button = nullptr;
    QLabel* lbl_info = nullptr;
    QPushButton* btn_zz = nullptr;
    QLabel* LabelSpeed = nullptr;
    QLabel* LabelDataXmit = nullptr;
    QLabel* LabelDataRecv = nullptr;
    QLabel* connname = nullptr;
    QLabel* clientip = nullptr;
    QLabel* serverip = nullptr;
    QLabel* sLabel1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Lab_card = nullptr;
    QStatusBar* sb001 = nullptr;
    QPushButton* Button1 = nullptr;

    // Main menu mm1
    QMenu* N2 = nullptr;  // "帐户管理"
    QAction* N11 = nullptr;
    QAction* N3 = nullptr;
    QAction* N4 = nullptr;
    QAction* N10 = nullptr;
    QMenu* H1 = nullptr;
    QAction* V1 = nullptr;
    QAction* A1 = nullptr;
    QAction* N12 = nullptr;
    QAction* N13 = nullptr;
    QAction* N1 = nullptr;
    QMenu* O1 = nullptr;
    QAction* N14 = nullptr;
    QAction* L2TPQ1 = nullptr;
    QAction* N15 = nullptr;
    QAction* onechangeline = nullptr;
    // Tray menu
    QMenu* taskmenu1 = nullptr;
    QAction* N9 = nullptr;
    QAction* N7 = nullptr;
    QAction* N5 = nullptr;
    QAction* N6 = nullptr;
    QAction* N16 = nullptr;
    QAction* N8 = nullptr;
    // Line menu (context menu of vt1)
    QMenu* linemenu = nullptr;
    QAction* N17 = nullptr;
    QAction* N18 = nullptr;
    QAction* N19 = nullptr;

    platform::Tray* RzTrayIcon1 = nullptr;

    // Timers (all disabled at creation)
    platform::Timer* mainshow = nullptr;
    platform::Timer* rast12 = nullptr;
    platform::Timer* Timer1 = nullptr;
    platform::Timer* Timer2 = nullptr;
    platform::Timer* statuscheck = nullptr;
    platform::Timer* datecheck = nullptr;
    platform::Timer* vercheck = nullptr;
    platform::Timer* dialupcheck = nullptr;
    platform::Timer* dialupstatus = nullptr;
    platform::Timer* autodialstatus = nullptr;
    platform::Timer* autochangeline = nullptr;
    platform::Timer* onechangetime = nullptr;
    platform::Timer* statuscheck1 = nullptr;
    platform::Timer* statuscheck2 = nullptr;
    platform::Timer* zombiecheck = nullptr;
    platform::Timer* zombiecheck2 = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void buildClientArea();
    void buildGroupBox2();
    void buildStatusPanel();
    void buildHiddenControls();
    void buildMenus();
    void buildTrayMenu();
    void buildLineMenu();
    void buildTimers();
    void connectCommands();
    void centreOnScreen();
    void restoreFromTray();
    void saveLineChoice();
    void deleteRouteScripts();
    void readDnsChoice();
    void setLineLabel();
    void openBanners();
    void applyHintTiming();
    void terminateProcess(int code);

    bool closing_ = false;
};

}  // namespace vemo

#pragma once
// The main window `MainWindow`: every control, menu, tray item and timer of the window, its life
// from creation to the forced process exit, and the commands it handles itself. Subsystems hook
// in through the public control members and the `Hooks` struct (see app/wiring.h).

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

#include "account/login_host.h"
#include "core/localization.h"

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
struct ClientSession;
enum class CommandId;
enum class CommandMenu;
class LoginDialog;
class StatusStripFit;

class MainWindow : public QMainWindow, public LoginHost {
    Q_OBJECT
  public:
    // Operations of other subsystems the window calls. An empty member does nothing.
    struct Hooks {
        // Start-up (creation handler and the windows created after it)
        std::function<void()> loadIpHelper;
        std::function<void()> runLogin;                      // empty: showLoginDialog()
        std::function<void(LoginDialog&)> setupLoginDialog;  // every login dialog before initialize
        std::function<void()> createRasComponents;
        std::function<void()> sizeRouteLists;
        std::function<void()> createSpeedTestDialog;
        std::function<void()> createSettingsDialog;  // loads preferences, registers the hotkey
        // The interface language was chosen or changed (the login dialog's language box).
        std::function<void(Language)> languageChanged;
        // First show
        std::function<bool()> fillCatalogue;    // fill lists and tree, restore last choice
        std::function<void()> selectFirstArea;  // when fillCatalogue failed
        std::function<void()> openFirstNode;    // open the area bar item, tree to first node
        std::function<void()> makeSessionTokens;
        std::function<bool()> getLocalDns;
        // The DNS servers the user chose for connections (stored choice), "" for none.
        std::function<void(const QString& servers)> chooseDnsServers;
        // Commands
        std::function<void()> connectLine;
        std::function<void()> disconnectLine;
        std::function<void()> showRegisterDialog;
        std::function<void()> showPasswordDialog;
        std::function<void()> showSettingsDialog;
        // Account checks the connection starts
        std::function<void()> statusCheck;   // statusCheckTimer
        std::function<void()> dateCheck;     // dateCheckTimer
        std::function<void()> ipShowThread;  // the current-address query
        // Exit path
        std::function<void()> releaseHotkey;
        std::function<void()> exitRoutes;
        std::function<void()> hangUpVpn;
        std::function<void()> releaseRasComponents;
        std::function<void(int)> terminate;  // empty: flush and end the process at once

        // The names of the hooks nobody set.
        QStringList unsetNames() const;
    };

    // session outlives the window.
    explicit MainWindow(ClientSession& session, QWidget* parent = nullptr);
    ~MainWindow() override;

    ClientSession& session() const { return session_; }

    Hooks hooks;
    // A call of the hook member as the window's own timers make it: a failure is logged with
    // name, never let through.
    std::function<void()> guardedHook(const char* name, std::function<void()> Hooks::*member);

    // Creation handler: login, RAS components, tray, hint timing. Ends the process (through the
    // exit path) when the login did not succeed.
    void initialize();
    // The windows created after the main window: a second login dialog (applies the stored
    // language once more), the speed-test dialog and the settings dialog.
    void createFurtherWindows();
    // Creates, sets up and shows the login dialog modally; activeLoginDialog points at it
    // meanwhile.
    void showLoginDialog();
    // Relabels every control of this window in the current language (Unchosen keeps the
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
    bool confirmClose();
    void runExitPath();

    void firstShowTick();
    void firstShowWork();
    void showAbout();         // About box
    void openRechargeSite();  // recharge web site
    void exitFromTray();      // tray "exit"
    void showFromTray();      // tray "show main window"
    void minimizeToTray();

    void delayMs(quint32 ms);

    // The action of a menu command (see app/window_commands.h).
    QAction* action(CommandId id) const;

    // Fields
    LoginDialog* activeLoginDialog = nullptr;
    QString firstShow;

    // Controls of the client area
    BannerView* topBanner = nullptr;
    QGroupBox* lineChoiceGroup = nullptr;
    QLabel* areaCaption = nullptr;
    QLabel* lineCaption = nullptr;
    QLabel* protocolCaption = nullptr;
    QComboBox* areaCombo = nullptr;
    QComboBox* lineCombo = nullptr;
    QPushButton* batchTestButton = nullptr;
    QPushButton* singleTestButton = nullptr;
    QRadioButton* pptpRadio = nullptr;
    QRadioButton* l2tpRadio = nullptr;
    QCheckBox* encryptionCheck = nullptr;
    QComboBox* routeModeCombo = nullptr;
    QLabel* modeCaption = nullptr;
    QPushButton* connectButton = nullptr;
    QPushButton* disconnectButton = nullptr;
    BannerView* sideBanner = nullptr;
    QLineEdit* lineNameEdit = nullptr;
    QPushButton* lineSearchButton = nullptr;
    QTreeView* lineTree = nullptr;
    QFrame* statusPanel = nullptr;
    QLabel* statusLabel = nullptr;
    QLabel* protocolLabel = nullptr;
    QLabel* lineLabel = nullptr;
    QLabel* localAddressLabel = nullptr;
    QLabel* trafficLabel = nullptr;
    QLabel* userLabel = nullptr;
    QPushButton* twinConnectButton = nullptr;
    QPushButton* loadRoutesButton = nullptr;
    QPushButton* deleteRoutesButton = nullptr;

    // Controls placed outside the visible area
    QStatusBar* hiddenStatusBar = nullptr;
    std::array<QLabel*, 3> hiddenStatusPanels{};  // the three panels of hiddenStatusBar
    QToolBox* areaBar = nullptr;                  // area bar
    QComboBox* hiddenAreaCombo = nullptr;
    QComboBox* gameCombo = nullptr;
    QFrame* poolPanel = nullptr;
    QLabel* poolStatusLabel = nullptr;
    QPushButton* relayButton = nullptr;
    QLabel* speedLabel = nullptr;
    QLabel* sentLabel = nullptr;
    QLabel* receivedLabel = nullptr;
    QLabel* connectionNameLabel = nullptr;
    QLabel* clientAddressLabel = nullptr;
    QLabel* serverAddressLabel = nullptr;
    QLabel* accelerationCaption = nullptr;
    QLabel* spareLabelA = nullptr;
    QLabel* spareLabelB = nullptr;
    QGroupBox* accountGroup = nullptr;
    QLabel* validityLabel = nullptr;
    QStatusBar* accountStatusBar = nullptr;
    QPushButton* spareButton = nullptr;

    // Main menu mainMenu; the actions are built from the command table and named here for the
    // subsystems that handle or switch them.
    QMenu* accountMenu = nullptr;  // "帐户管理"
    QAction* registerAction = nullptr;
    QAction* rechargeAction = nullptr;
    QAction* changePasswordAction = nullptr;
    QAction* loginQueryAction = nullptr;
    QMenu* helpMenu = nullptr;
    QAction* tutorialAction = nullptr;
    QAction* faqAction = nullptr;
    QAction* noticeAction = nullptr;
    QAction* newsAction = nullptr;
    QAction* aboutAction = nullptr;
    QMenu* refreshMenu = nullptr;
    QAction* refreshLinesAction = nullptr;
    QAction* forceL2tpAction = nullptr;
    QAction* settingsAction = nullptr;
    QAction* oneKeyChangeAction = nullptr;
    // Tray menu
    QMenu* trayMenu = nullptr;
    QAction* trayShowAction = nullptr;
    QAction* trayExitAction = nullptr;
    QAction* trayConnectAction = nullptr;
    QAction* trayDisconnectAction = nullptr;
    QAction* traySettingsAction = nullptr;
    QAction* trayAboutAction = nullptr;
    // Line menu (context menu of lineTree)
    QMenu* lineMenu = nullptr;
    QAction* lineSpeedTestAction = nullptr;
    QAction* lineConnectAction = nullptr;
    QAction* copyLineNameAction = nullptr;

    platform::Tray* trayIcon = nullptr;

    // Timers (all disabled at creation); the connection's are the engine's own
    platform::Timer* firstShowTimer = nullptr;
    platform::Timer* resortTimer = nullptr;
    platform::Timer* versionCheckTimer = nullptr;
    platform::Timer* spareStatusTimerA = nullptr;
    platform::Timer* spareStatusTimerB = nullptr;
    platform::Timer* spareZombieTimerA = nullptr;
    platform::Timer* spareZombieTimerB = nullptr;

  protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void buildClientArea();
    void buildLineChoiceGroup();
    void buildStatusPanel();
    void fitCaptionsToFont();
    void keepGroupRowsApart();
    void keepButtonsOffCombos();
    void wrapProtocolRow();
    void keepConnectButtonsBelowGroup();
    void keepBannerBelowButtons();
    void fitSearchRow();
    // Opens a strip by pixels wide at x across the client area, which grows by as much.
    void widenClientArea(int x, int by);
    void buildHiddenControls();
    void buildMenus();
    void buildCommands();
    QWidget* commandContainer(CommandMenu menu) const;
    void buildTimers();
    void connectCommands();
    void connectMenuCommands();
    void captionCommands(Language language);
    void restoreFromTray();
    void saveLineChoice();
    void deleteRouteScripts();
    // The stored DNS choice's servers; "" when the choice keeps the adapters' own.
    QString readDnsChoice();
    void setLineLabel();
    void openBanners();
    void applyHintTiming();
    void terminateProcess(int code);

    ClientSession& session_;
    bool closing_ = false;
    StatusStripFit* statusStripFit_ = nullptr;
    std::vector<QAction*> commandActions_;  // by CommandId
};

}  // namespace vemo

#pragma once
// What the connection engine works on: the main window's controls and timers it changes, the
// dialer, the route manager, and the few operations of other subsystems it starts. The app's
// wiring fills it in; the engine never sees the window class itself.

#include <QString>
#include <array>
#include <functional>

#include "core/client_context.h"
#include "core/preferences.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeView;
class QWidget;

namespace vemo {

namespace platform {
class Dialer;
class Timer;
class Tray;
}  // namespace platform

struct AccountSession;
struct ConnectionState;
struct LineCatalogue;
class LineTreeModel;
class RouteSteps;

struct ConnectionControls {
    QWidget* window = nullptr;  // parent of the message boxes; hidden to the tray when asked
    QComboBox* areaCombo = nullptr;
    QComboBox* lineCombo = nullptr;
    QComboBox* routeModeCombo = nullptr;
    QComboBox* gameCombo = nullptr;
    QPushButton* connectButton = nullptr;
    QPushButton* disconnectButton = nullptr;
    QPushButton* batchTestButton = nullptr;
    QPushButton* singleTestButton = nullptr;
    QPushButton* relayButton = nullptr;
    QRadioButton* pptpRadio = nullptr;
    QRadioButton* l2tpRadio = nullptr;
    QCheckBox* encryptionCheck = nullptr;
    QTreeView* lineTree = nullptr;
    LineTreeModel* lineModel = nullptr;
    QLineEdit* lineNameEdit = nullptr;
    QPushButton* lineSearchButton = nullptr;
    QLabel* statusLabel = nullptr;
    QLabel* protocolLabel = nullptr;
    QLabel* lineLabel = nullptr;
    QLabel* trafficLabel = nullptr;
    QLabel* localAddressLabel = nullptr;
    std::array<QLabel*, 3> statusPanels{};
    platform::Tray* tray = nullptr;

    platform::Timer* dialStatusTimer = nullptr;          // dialupstatus
    platform::Timer* dialDeadlineTimer = nullptr;        // dialupcheck
    platform::Timer* connectedNoticeTimer = nullptr;     // Timer2
    platform::Timer* trafficTimer = nullptr;             // rast12
    platform::Timer* statusCheckTimer = nullptr;         // statuscheck
    platform::Timer* dateCheckTimer = nullptr;           // datecheck
    platform::Timer* dropCheckTimer = nullptr;           // autodialstatus
    platform::Timer* lineChangeTimer = nullptr;          // autochangeline
    platform::Timer* lineChangeThrottleTimer = nullptr;  // onechangetime
};

// Operations of other subsystems; an empty one does nothing.
struct ConnectionCommands {
    std::function<void()> stopBatchTest;
    std::function<void()> ipShowThread;    // the current-address query of the account checks
    std::function<void()> minimizeToTray;  // the connected notice, when the preference asks
    // A dial was started or hung up; the engine sets it (the sleep lock follows the dial).
    std::function<void()> dialChanged;
};

struct ConnectionContext {
    const ClientContext* client = nullptr;  // host facilities and language; set by the wiring
    ConnectionControls controls;
    ConnectionCommands commands;
    platform::Dialer* dialer = nullptr;
    RouteSteps* routes = nullptr;
    AccountSession* account = nullptr;      // the signed-in session; set by the wiring
    ConnectionState* connection = nullptr;  // the engine's own; set by the wiring
    const LineCatalogue* lines = nullptr;   // the line list the line combo shows
    // The user's preferences as the settings keep them; nullptr reads as the defaults.
    const Preferences* preferences = nullptr;

    const Env& env() const { return client->env; }
    const InterfaceLanguage& ui() const { return client->ui; }
    Language language() const { return client->ui.language; }

    const Preferences& preferencesOrDefaults() const {
        static const Preferences kDefaults;
        return preferences ? *preferences : kDefaults;
    }
    // Where the first-use L2TP preparation looks for the network service host (a /proc).
    QString procFolder = QStringLiteral("/proc");
};

}  // namespace vemo

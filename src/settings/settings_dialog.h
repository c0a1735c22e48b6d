#pragma once
// The settings dialog `SettingsDialog`: the line-change hotkey, the automatic line change, the
// automatic redial, the local network cut-off, minimising to the tray and the DNS servers.
// Creating it loads the stored preferences into its controls and into the preferences copy;
// confirming applies the DNS choice at once, checks the intervals, stores the preferences and
// closes.

#include <QDialog>
#include <QList>
#include <QRect>
#include <array>
#include <utility>

#include "core/localization.h"
#include "settings/dns_choice.h"
#include "settings/preference_values.h"
#include "settings/stored_preferences.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vemo {

struct AccountSession;
struct ClientContext;
struct ConnectionState;
class DnsManager;
class HotkeyRegistration;
struct Preferences;

class SettingsDialog : public QDialog {
    Q_OBJECT
  public:
    // What the dialog changes besides the stored preferences; either may be nullptr (then the
    // DNS choice or the hotkey changes nothing).
    struct Layers {
        const ClientContext* client = nullptr;  // the registry, prompts and language
        DnsManager* dns = nullptr;
        HotkeyRegistration* hotkey = nullptr;
        Preferences* preferences = nullptr;           // the copy the engine reads, kept current
        const AccountSession* account = nullptr;      // whether the service offers line changes
        const ConnectionState* connection = nullptr;  // locks the dialog while connected
    };

    explicit SettingsDialog(Layers layers, QWidget* parent = nullptr);
    ~SettingsDialog() override;

    // Every time the dialog is shown: the captions of the language, the IP-change groups only
    // where the service offers the change (the account session says so), and while connected
    // everything locked but the DNS group and the buttons.
    void prepareForShow();
    // The confirm button: the DNS choice, the checks (the first failure is told and keeps the
    // dialog open), the preferences stored, the dialog closed.
    void confirm();

    PreferenceValues values() const;
    void showValues(const PreferenceValues& values);
    DnsChoice dnsChoice() const;

    QGroupBox* lineChangeGroup = nullptr;  // sGroupBox1
    QCheckBox* lineChangeCheck = nullptr;
    QLabel* lineChangeIntervalLabel = nullptr;
    QLineEdit* lineChangeIntervalEdit = nullptr;
    QLabel* lineChangeSecondsLabel = nullptr;
    QCheckBox* lineChangeClearCheck = nullptr;

    QGroupBox* hotkeyGroup = nullptr;  // sGroupBox2
    QCheckBox* hotkeyCheck = nullptr;
    QComboBox* hotkeyNameCombo = nullptr;
    QCheckBox* hotkeyClearCheck = nullptr;

    QGroupBox* redialGroup = nullptr;  // sGroupBox3
    QCheckBox* redialCheck = nullptr;
    QLabel* redialIntervalLabel = nullptr;
    QLineEdit* redialIntervalEdit = nullptr;
    QLabel* redialSecondsLabel = nullptr;

    QGroupBox* otherGroup = nullptr;  // sGroupBox4
    QCheckBox* cutOffCheck = nullptr;
    QCheckBox* minimizeCheck = nullptr;

    QGroupBox* dnsGroup = nullptr;  // sGroupBox5
    QRadioButton* keepDnsRadio = nullptr;
    QRadioButton* recoverDnsRadio = nullptr;
    QRadioButton* dnsPodRadio = nullptr;
    QRadioButton* aliDnsRadio = nullptr;
    QRadioButton* openDnsRadio = nullptr;
    QRadioButton* secureDnsRadio = nullptr;
    QRadioButton* customDnsRadio = nullptr;
    QLineEdit* customDnsEdit = nullptr;

    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void buildHotkeyGroup();
    void buildLineChangeGroup();
    void buildRedialGroup();
    void buildOtherGroup();
    void buildDnsGroup();
    void buildButtons();
    void loadPreferences();
    void lockWhileConnected();
    void fitToCaptions();
    int placeButtons(int width, int top);
    // False (with the message told) when the typed list stops the confirmation.
    bool applyChosenDns();
    void warn(const QString& text);
    std::array<std::pair<QRadioButton*, DnsChoice>, 7> dnsRadios() const;

    Language language() const;

    Layers layers_;
    StoredPreferences preferences_;
    // Every control's designed place, where each fitting to the font starts.
    QList<std::pair<QWidget*, QRect>> designed_;
};

}  // namespace vemo

#include "settings/settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <algorithm>

#include "account/account_session.h"
#include "core/client_context.h"
#include "core/connection_state.h"
#include "core/localization.h"
#include "core/readable_colour.h"
#include "core/widget_placement.h"
#include "platform/prompts/prompts.h"
#include "settings/preference_checks.h"
#include "settings/settings_texts.h"

namespace vemo {

namespace {

constexpr int kWidth = 644;
constexpr int kHeight = 413;
constexpr int kColumnWidth = 310;
constexpr int kRightColumn = 326;
constexpr int kRadioStep = 21;

// The colour of an inactive window's border as Windows draws it. The locked time labels take it
// to fade into the dialog with their locked groups; painted as is, it vanishes on a light dialog
// and glares on a dark one, so the labels take its hue as near to the dialog's background as
// still reads: out of use at a glance, readable on any palette.
const QColor kInactiveBorder(0xF4, 0xF7, 0xFC);

constexpr int kMargin = 8;
constexpr int kGroupPadding = 12;

// The width a group needs for every control inside to show its whole caption; a control too
// narrow for its caption is widened first.
int fittedWidth(QGroupBox* group) {
    int needed = 0;
    for (QWidget* control : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const int captionWidth = control->sizeHint().width();
        if ((qobject_cast<QCheckBox*>(control) || qobject_cast<QLabel*>(control)) &&
            control->width() < captionWidth)
            control->resize(captionWidth, control->height());
        needed = std::max(needed, control->x() + control->width() + kGroupPadding);
    }
    return needed;
}

void paintInactiveBorder(QLabel* label) {
    keepTextColour(label, kInactiveBorder, TextTone::Faded);
}

}  // namespace

SettingsDialog::SettingsDialog(Layers layers, QWidget* parent)
    : QDialog(parent),
      layers_(layers),
      preferences_(layers.client->env.registry, layers.hotkey, layers.preferences) {
    setObjectName(QStringLiteral("TForm7"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setFixedSize(kWidth, kHeight);
    buildHotkeyGroup();
    buildLineChangeGroup();
    buildRedialGroup();
    buildOtherGroup();
    buildDnsGroup();
    buildButtons();
    // The designed captions are the Simplified Chinese ones.
    applyCaptions(this, settingsCaptions(), Language::Simplified);
    setWindowTitle(QStringLiteral("高级设置"));
    loadPreferences();
}

SettingsDialog::~SettingsDialog() = default;

void SettingsDialog::buildHotkeyGroup() {
    hotkeyGroup = place(new QGroupBox(this), "sGroupBox2", 8, 8, kColumnWidth, 84);
    hotkeyCheck = place(new QCheckBox(hotkeyGroup), "shortcutkeycheck", 12, 22, 164, 20);
    hotkeyNameCombo = place(new QComboBox(hotkeyGroup), "shortcutname", 184, 20, 110, 22);
    hotkeyNameCombo->addItems(hotkeyNames());
    hotkeyClearCheck = place(new QCheckBox(hotkeyGroup), "shortcutdelcheck", 12, 52, 292, 20);
}

void SettingsDialog::buildLineChangeGroup() {
    lineChangeGroup = place(new QGroupBox(this), "sGroupBox1", 8, 96, kColumnWidth, 100);
    lineChangeCheck = place(new QCheckBox(lineChangeGroup), "aclcheck", 12, 22, 292, 20);
    lineChangeIntervalLabel = place(new QLabel(lineChangeGroup), "sLabel1", 12, 48, 100, 20);
    lineChangeIntervalEdit = place(new QLineEdit(lineChangeGroup), "acltime", 114, 47, 70, 22);
    lineChangeSecondsLabel = place(new QLabel(lineChangeGroup), "sLabel2", 190, 48, 60, 20);
    lineChangeClearCheck = place(new QCheckBox(lineChangeGroup), "acldelcheck", 12, 74, 292, 20);
}

void SettingsDialog::buildRedialGroup() {
    redialGroup = place(new QGroupBox(this), "sGroupBox3", kRightColumn, 8, kColumnWidth, 84);
    redialCheck = place(new QCheckBox(redialGroup), "redialcheck", 12, 22, 292, 20);
    redialIntervalLabel = place(new QLabel(redialGroup), "sLabel3", 12, 50, 110, 20);
    redialIntervalEdit = place(new QLineEdit(redialGroup), "redialtime", 124, 49, 70, 22);
    redialSecondsLabel = place(new QLabel(redialGroup), "sLabel4", 200, 50, 60, 20);
}

void SettingsDialog::buildOtherGroup() {
    otherGroup = place(new QGroupBox(this), "sGroupBox4", kRightColumn, 96, kColumnWidth, 100);
    cutOffCheck = place(new QCheckBox(otherGroup), "stoplocalcheck", 12, 22, 292, 20);
    cutOffCheck->setToolTip(cutOffLocalNetworkHint());
    minimizeCheck = place(new QCheckBox(otherGroup), "taskmincheck", 12, 50, 292, 20);
}

void SettingsDialog::buildDnsGroup() {
    dnsGroup = place(new QGroupBox(this), "sGroupBox5", 8, 200, kWidth - 16, 172);
    int row = 0;
    auto radio = [this, &row](const char* name, int width) {
        return place(new QRadioButton(dnsGroup), name, 12, 20 + kRadioStep * row++, width, 20);
    };
    keepDnsRadio = radio("sRadioButton1", 600);
    recoverDnsRadio = radio("sRadioButton2", 600);
    dnsPodRadio = radio("sRadioButton3", 600);
    aliDnsRadio = radio("sRadioButton7", 600);
    openDnsRadio = radio("sRadioButton4", 600);
    secureDnsRadio = radio("sRadioButton5", 600);
    secureDnsRadio->setToolTip(secureDnsHint());
    customDnsRadio = radio("sRadioButton6", 120);
    customDnsEdit =
        place(new QLineEdit(dnsGroup), "dnsiptxt", 136, customDnsRadio->y() - 1, 300, 22);
    customDnsEdit->setToolTip(customDnsHint());
    customDnsEdit->setText(QStringLiteral("202.96.128.86,202.96.134.33"));
    keepDnsRadio->setChecked(true);
}

void SettingsDialog::buildButtons() {
    okButton = place(new QPushButton(this), "sButton1", 226, 379, 90, 28);
    cancelButton = place(new QPushButton(this), "sButton2", 328, 379, 90, 28);
    connect(okButton, &QPushButton::clicked, this, &SettingsDialog::confirm);
    connect(cancelButton, &QPushButton::clicked, this, &SettingsDialog::reject);
}

void SettingsDialog::loadPreferences() {
    PreferenceValues loaded;  // the form's defaults
    preferences_.load(loaded);
    showValues(loaded);
}

PreferenceValues SettingsDialog::values() const {
    PreferenceValues v;
    v.hotkeyOn = hotkeyCheck->isChecked();
    v.hotkeyName = hotkeyNameCombo->currentText();
    v.hotkeyClearsBrowserData = hotkeyClearCheck->isChecked();
    v.lineChangeOn = lineChangeCheck->isChecked();
    v.lineChangeSeconds = lineChangeIntervalEdit->text();
    v.lineChangeClearsBrowserData = lineChangeClearCheck->isChecked();
    v.redialOn = redialCheck->isChecked();
    v.redialSeconds = redialIntervalEdit->text();
    v.cutOffLocalNetwork = cutOffCheck->isChecked();
    v.minimizeToTray = minimizeCheck->isChecked();
    return v;
}

void SettingsDialog::showValues(const PreferenceValues& v) {
    hotkeyCheck->setChecked(v.hotkeyOn);
    hotkeyNameCombo->setCurrentIndex(hotkeyNameCombo->findText(v.hotkeyName));
    hotkeyClearCheck->setChecked(v.hotkeyClearsBrowserData);
    lineChangeCheck->setChecked(v.lineChangeOn);
    lineChangeIntervalEdit->setText(v.lineChangeSeconds);
    lineChangeClearCheck->setChecked(v.lineChangeClearsBrowserData);
    redialCheck->setChecked(v.redialOn);
    redialIntervalEdit->setText(v.redialSeconds);
    cutOffCheck->setChecked(v.cutOffLocalNetwork);
    minimizeCheck->setChecked(v.minimizeToTray);
}

std::array<std::pair<QRadioButton*, DnsChoice>, 7> SettingsDialog::dnsRadios() const {
    return {{{keepDnsRadio, DnsChoice::Keep},
             {recoverDnsRadio, DnsChoice::RecoverLocal},
             {dnsPodRadio, DnsChoice::DnsPod},
             {aliDnsRadio, DnsChoice::Ali},
             {openDnsRadio, DnsChoice::OpenDns},
             {secureDnsRadio, DnsChoice::Secure},
             {customDnsRadio, DnsChoice::Custom}}};
}

DnsChoice SettingsDialog::dnsChoice() const {
    for (const auto& [radio, choice] : dnsRadios())
        if (radio->isChecked()) return choice;
    return DnsChoice::Keep;
}

void SettingsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    prepareForShow();
    centreOnScreen(this);
}

void SettingsDialog::prepareForShow() {
    setWindowTitle(settingsTitle(language()));
    applyCaptions(this, settingsCaptions(), language());
    const bool lineChangeOffered = layers_.account && layers_.account->lineChangeOffered;
    lineChangeGroup->setVisible(lineChangeOffered);
    hotkeyGroup->setVisible(lineChangeOffered);
    if (layers_.connection && layers_.connection->connected) lockWhileConnected();
    fitToCaptions();
}

// The places were designed for a narrower font than Linux desktops use: the columns (and with
// them the dialog) grow where a caption would be cut, and keep their designed widths elsewhere.
void SettingsDialog::fitToCaptions() {
    const int left =
        std::max({kColumnWidth, fittedWidth(hotkeyGroup), fittedWidth(lineChangeGroup)});
    const int right = std::max({kColumnWidth, fittedWidth(redialGroup), fittedWidth(otherGroup)});
    const int width = std::max(kWidth, kMargin + left + kMargin + right + kMargin);
    for (QGroupBox* group : {hotkeyGroup, lineChangeGroup}) group->resize(left, group->height());
    for (QGroupBox* group : {redialGroup, otherGroup}) {
        group->move(kMargin + left + kMargin, group->y());
        group->resize(right, group->height());
    }
    for (QRadioButton* radio :
         {keepDnsRadio, recoverDnsRadio, dnsPodRadio, aliDnsRadio, openDnsRadio, secureDnsRadio})
        radio->resize(std::max(radio->width(), radio->sizeHint().width()), radio->height());
    customDnsRadio->resize(std::max(customDnsRadio->width(), customDnsRadio->sizeHint().width()),
                           customDnsRadio->height());
    customDnsEdit->move(customDnsRadio->x() + customDnsRadio->width() + 4, customDnsEdit->y());
    dnsGroup->resize(width - 2 * kMargin, dnsGroup->height());
    const int buttonsWidth = cancelButton->x() + cancelButton->width() - okButton->x();
    const int shift = (width - buttonsWidth) / 2 - okButton->x();
    for (QPushButton* button : {okButton, cancelButton})
        button->move(button->x() + shift, button->y());
    setFixedSize(width, kHeight);
}

void SettingsDialog::lockWhileConnected() {
    for (QGroupBox* group : {lineChangeGroup, hotkeyGroup, redialGroup, otherGroup})
        group->setEnabled(false);
    for (QLabel* label :
         {lineChangeIntervalLabel, lineChangeSecondsLabel, redialIntervalLabel, redialSecondsLabel})
        paintInactiveBorder(label);
}

void SettingsDialog::confirm() {
    if (!applyChosenDns()) return;
    const PreferenceValues chosen = values();
    if (const std::optional<QString> refusal = preferenceRefusal(chosen, language())) {
        warn(*refusal);
        return;
    }
    preferences_.store(chosen);
    accept();
}

bool SettingsDialog::applyChosenDns() {
    switch (applyDnsChoice(layers_.dns, dnsChoice(), customDnsEdit->text())) {
        case DnsOutcome::Done:
            return true;
        case DnsOutcome::CustomEmpty:
            warn(emptyDnsMessage(language()));
            return false;
        case DnsOutcome::CustomNotAddresses:
            warn(dnsNotAddressesMessage(language()));
            return false;
    }
    return false;
}

Language SettingsDialog::language() const {
    return layers_.client->ui.language;
}

void SettingsDialog::warn(const QString& text) {
    if (layers_.client->env.prompts)
        layers_.client->env.prompts->message(this, platform::PromptIcon::Warning,
                                             layers_.client->ui.title, text);
}

}  // namespace vemo

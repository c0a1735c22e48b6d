#include "settings/settings_dialog.h"

#include <QAbstractButton>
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
// Between two groups of a column, and from the DNS group to the buttons and the dialog's edge.
constexpr int kGroupGap = 4;
constexpr int kButtonsGap = 7;
constexpr int kBottomMargin = 6;
constexpr int kButtonSpacing = 12;
// Room a group keeps right of and below its controls.
constexpr int kGroupPadding = 6;
constexpr int kGroupBottomPadding = 5;
// The closest two controls of a row stand (a caption and its edit); rows may touch.
constexpr int kControlGap = 2;
constexpr int kRowGap = 0;
// Room a label keeps beyond its text.
constexpr int kLabelRoom = 4;
// Controls whose designed tops lie this close form one row.
constexpr int kRowTolerance = 6;
// How much taller than designed a control may ask to be and still keep its designed height.
constexpr int kHintSlack = 2;
// The title's line of a group, and room below it.
constexpr int kTitleRoom = 4;

// A control's size for its caption and font: the designed size where that is larger.
QSize fittedSize(QWidget* control) {
    QSize size = control->size();
    const QSize hint = control->sizeHint();
    if (qobject_cast<QLabel*>(control))
        size.setWidth(std::max(size.width(), hint.width() + kLabelRoom));
    else if (qobject_cast<QAbstractButton*>(control))
        size.setWidth(std::max(size.width(), hint.width()));
    // A style that asks for a pixel or two more than designed still draws the text inside the
    // designed height; beyond that the font is taller than the design allows for.
    if (hint.height() > size.height() + kHintSlack) size.setHeight(hint.height());
    return size;
}

// The controls of group in rows, top to bottom, each row from left to right.
QList<QList<QWidget*>> rowsOf(QGroupBox* group) {
    QList<QWidget*> controls = group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    std::sort(controls.begin(), controls.end(),
              [](const QWidget* a, const QWidget* b) { return a->y() < b->y(); });
    QList<QList<QWidget*>> rows;
    for (QWidget* control : controls) {
        if (rows.isEmpty() || control->y() > rows.last().first()->y() + kRowTolerance)
            rows.append(QList<QWidget*>());
        rows.last().append(control);
    }
    for (QList<QWidget*>& row : rows)
        std::sort(row.begin(), row.end(),
                  [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
    return rows;
}

// Sizes every control of group to its caption: a control that grew pushes the next of its row
// right, and a row that grew taller pushes the rows below it down. Returns the size the group
// needs (never less than its designed size).
QSize fitGroup(QGroupBox* group) {
    int above = QFontMetrics(group->font()).height() + kTitleRoom - 1;
    int right = 0;
    for (const QList<QWidget*>& row : rowsOf(group)) {
        int rowTop = row.first()->y();
        for (QWidget* control : row) rowTop = std::min(rowTop, control->y());
        const int down = std::max(0, above + kRowGap + 1 - rowTop);
        int previousRight = -kControlGap - 1;
        for (QWidget* control : row) {
            const QSize size = fittedSize(control);
            const int x = std::max(control->x(), previousRight + kControlGap + 1);
            control->setGeometry(x, control->y() + down, size.width(), size.height());
            previousRight = control->geometry().right();
            above = std::max(above, control->geometry().bottom());
        }
        right = std::max(right, previousRight);
    }
    return {std::max(group->width(), right + 1 + kGroupPadding),
            std::max(group->height(), above + 1 + kGroupBottomPadding)};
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
    for (QWidget* control : findChildren<QWidget*>())
        if (control->parentWidget() == this || qobject_cast<QGroupBox*>(control->parentWidget()))
            designed_.append(std::pair{control, control->geometry()});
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

// The places were designed for a narrower font than Linux desktops use: controls grow where a
// caption would be cut or a text field is lower than its font, and push the controls and groups
// after them aside; the dialog grows with them. Every show starts again from the designed places,
// so that a shorter language gives the room back.
void SettingsDialog::fitToCaptions() {
    for (const auto& [control, designed] : designed_) control->setGeometry(designed);
    const QSize hotkey = fitGroup(hotkeyGroup);
    const QSize lineChange = fitGroup(lineChangeGroup);
    const QSize redial = fitGroup(redialGroup);
    const QSize other = fitGroup(otherGroup);
    const QSize dns = fitGroup(dnsGroup);

    const int left = std::max(hotkey.width(), lineChange.width());
    const int right = std::max(redial.width(), other.width());
    const int firstRow = std::max(hotkey.height(), redial.height());
    const int secondRow = std::max(lineChange.height(), other.height());
    const int secondTop = kMargin + firstRow + kGroupGap;
    const int rightLeft = kMargin + left + kMargin;
    hotkeyGroup->setGeometry(kMargin, kMargin, left, firstRow);
    redialGroup->setGeometry(rightLeft, kMargin, right, firstRow);
    lineChangeGroup->setGeometry(kMargin, secondTop, left, secondRow);
    otherGroup->setGeometry(rightLeft, secondTop, right, secondRow);

    const int width = std::max({kWidth, rightLeft + right + kMargin, dns.width() + 2 * kMargin});
    dnsGroup->setGeometry(kMargin, secondTop + secondRow + kGroupGap, width - 2 * kMargin,
                          dns.height());
    const int height = placeButtons(width, dnsGroup->geometry().bottom() + 1 + kButtonsGap);
    setFixedSize(width, std::max(kHeight, height));
}

// The confirm and cancel buttons side by side at top, centred in width; returns the height the
// dialog needs below them.
int SettingsDialog::placeButtons(int width, int top) {
    const QSize ok = fittedSize(okButton);
    const QSize cancel = fittedSize(cancelButton);
    const int buttonsHeight = std::max(ok.height(), cancel.height());
    const int left = (width - (ok.width() + kButtonSpacing + cancel.width())) / 2;
    okButton->setGeometry(left, top, ok.width(), buttonsHeight);
    cancelButton->setGeometry(left + ok.width() + kButtonSpacing, top, cancel.width(),
                              buttonsHeight);
    return top + buttonsHeight + kBottomMargin;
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

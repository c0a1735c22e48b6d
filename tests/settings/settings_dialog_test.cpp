// The settings dialog on real hive files, scripted prompts, a DNS manager over recorded
// interface keys and a recording hotkey: what creating it loads, what each confirmation does in
// its order (DNS first, then the checks, then storing), and how it shows.
#include "settings/settings_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "platform/chinese/chinese.h"
#include "support/qt_print.h"
#include "support/settings_fixture.h"

namespace vemo::test {
namespace {

// Each test builds a SettingsSandbox, hands pointers to its parts to a SettingsDialog through this
// function, works the controls as a user would and reads the effects back from the sandbox.
// Creating the dialog loads the stored values into the controls and the session copy. Clicking OK
// writes DNS, runs the checks and then stores, and a refusal ends that path with one prompt. The
// dialog works on the sandbox's own objects, so the sandbox must be declared first and outlive it.
SettingsDialog::Layers layersOf(SettingsSandbox& box) {
    return {&box.context, &box.dns, &box.hotkey, &box.copy, &box.account, &box.connection};
}

// Turns a table's DNS choice into the button to press. The switch has no default, so a compiler
// that warns about unhandled enumerators points here when a choice is added.
QRadioButton* radioOf(const SettingsDialog& dialog, DnsChoice choice) {
    switch (choice) {
        case DnsChoice::Keep:
            return dialog.keepDnsRadio;
        case DnsChoice::RecoverLocal:
            return dialog.recoverDnsRadio;
        case DnsChoice::DnsPod:
            return dialog.dnsPodRadio;
        case DnsChoice::Ali:
            return dialog.aliDnsRadio;
        case DnsChoice::OpenDns:
            return dialog.openDnsRadio;
        case DnsChoice::Secure:
            return dialog.secureDnsRadio;
        case DnsChoice::Custom:
            return dialog.customDnsRadio;
    }
    // Reached only for a value outside the listed choices. The confirmation test uses the result
    // without a null check, so each choice in its table needs a case above.
    return nullptr;
}

TEST(SettingsDialogForm, ControlsCarryTheirNamesAndTheFormDefaults) {
    SettingsSandbox box;
    SettingsDialog dialog(layersOf(box));
    EXPECT_EQ(dialog.objectName(), "TForm7");
    EXPECT_EQ(dialog.size(), QSize(644, 413));
    // Equal minimum and maximum sizes are what stops a Qt window from being resized.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "fixed";
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(dialog.windowFlags() &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    // findChild searches through all levels, so a control may move to another group without
    // failing here, but not lose its object name. Many of these names are also the names the
    // preferences are stored under, such as acltime and redialcheck.
    for (const char* name :
         {"sGroupBox1",       "sGroupBox2",   "sGroupBox3",       "sGroupBox4",   "sGroupBox5",
          "shortcutkeycheck", "shortcutname", "shortcutdelcheck", "aclcheck",     "sLabel1",
          "acltime",          "sLabel2",      "acldelcheck",      "redialcheck",  "sLabel3",
          "redialtime",       "sLabel4",      "stoplocalcheck",   "taskmincheck", "dnsiptxt",
          "sButton1",         "sButton2"})
        EXPECT_NE(dialog.findChild<QWidget*>(name), nullptr) << name;
    QStringList items;
    for (int i = 0; i < dialog.hotkeyNameCombo->count(); ++i)
        items << dialog.hotkeyNameCombo->itemText(i);
    EXPECT_EQ(items, (QStringList{"F6", "F7", "F8", "F9", "F10", "F11", "F12", "HOME", "END"}));

    // The DNS choices from top to bottom.
    QStringList radios;
    // findChildren follows the object tree, not the screen, so the buttons are sorted by y before
    // comparing. The names don't follow the places: sRadioButton7 stands fourth, between 3 and 4.
    QList<QRadioButton*> ordered = dialog.dnsGroup->findChildren<QRadioButton*>();
    std::sort(ordered.begin(), ordered.end(),
              [](QRadioButton* a, QRadioButton* b) { return a->y() < b->y(); });
    for (QRadioButton* radio : ordered) radios << radio->objectName();
    EXPECT_EQ(radios,
              (QStringList{"sRadioButton1", "sRadioButton2", "sRadioButton3", "sRadioButton7",
                           "sRadioButton4", "sRadioButton5", "sRadioButton6"}));

    // Nothing is stored in a new sandbox, so what the controls hold after loading is the form's
    // own defaults.
    EXPECT_EQ(dialog.hotkeyNameCombo->currentText(), "F6");
    EXPECT_EQ(dialog.lineChangeIntervalEdit->text(), "180");
    EXPECT_EQ(dialog.redialIntervalEdit->text(), "30");
    EXPECT_EQ(dialog.customDnsEdit->text(), "202.96.128.86,202.96.134.33");
    EXPECT_EQ(dialog.dnsChoice(), DnsChoice::Keep);
    // Ties the form to the struct: a default changed in just one of them fails here.
    EXPECT_EQ(dialog.values(), PreferenceValues{});
}

// Redial and the hotkey are stored as on with a value, the line change as off with 60. The first
// two reach the controls and the session copy, while the 60 is passed over and the form's 180
// stays.
TEST(SettingsDialogForm, CreatingTheDialogLoadsTheStoredPreferences) {
    SettingsSandbox box;
    box.storeSwitch("redialcheck", true);
    box.storeText("redialtime", "45");
    box.storeSwitch("aclcheck", false);
    box.storeText("acltime", "60");
    box.storeSwitch("shortcutkeycheck", true);
    box.storeText("shortcutname", "F8");
    SettingsDialog dialog(layersOf(box));
    EXPECT_TRUE(dialog.redialCheck->isChecked());
    EXPECT_EQ(dialog.redialIntervalEdit->text(), "45");
    EXPECT_EQ(dialog.lineChangeIntervalEdit->text(), "180") << "read only while its switch is on";
    EXPECT_EQ(dialog.hotkeyNameCombo->currentText(), "F8");
    EXPECT_TRUE(box.copy.redialOn);
    EXPECT_EQ(box.copy.redialInterval, std::chrono::seconds(45));
    EXPECT_FALSE(box.copy.lineChangeOn);
    // 0x77 is the key code the grab records for F8, so loading has already taken the key before
    // the user confirms anything.
    EXPECT_EQ(box.hotkeyGrab.grabbed, 0x77u);
}

// One confirmation: the controls as the user left them, then what happened.
struct Confirmation {
    const char* name;
    // The defaults repeat those of the form, so a row names just what the user changed. Designated
    // initializers must follow the order of declaration, so moving a field means reordering the
    // rows that name it.
    DnsChoice dns = DnsChoice::Keep;
    const char* typedDns = "202.96.128.86,202.96.134.33";
    bool lineChangeOn = false;
    const char* lineChangeSeconds = "180";
    bool redialOn = false;
    const char* redialSeconds = "30";
    // Expected
    const char* message = nullptr;  // nullptr: accepted, stored and closed
    // Independent of message: a row may expect both, since DNS is written before the checks
    // refuse. nullptr means that no interface key may be written.
    const char* dnsWritten = nullptr;
};

// Row "29" shows the order: DNSPod's servers are written, then the 29 is refused, and the DNS
// change stays. In "custom DNS not addresses" the interval of 10 is wrong too, but the DNS message
// comes first and ends the confirmation, so nothing is written.
TEST(SettingsDialogConfirm, DnsFirstThenTheChecksThenStoring) {
    const Confirmation cases[] = {
        {.name = "defaults"},
        {.name = "custom DNS empty",
         .dns = DnsChoice::Custom,
         .typedDns = "",
         .message = "DNS IP can not be empty"},
        {.name = "custom DNS not addresses",
         .dns = DnsChoice::Custom,
         .typedDns = "8.8.8.8 -o nameserver",
         .lineChangeSeconds = "10",
         .message = "DNS IP must be IPv4 addresses separated by commas, for example "
                    "202.96.128.86,202.96.134.33"},
        {.name = "custom DNS",
         .dns = DnsChoice::Custom,
         .typedDns = "9.9.9.9,1.1.1.1",
         .dnsWritten = "9.9.9.9,1.1.1.1"},
        {.name = "both switches",
         .dns = DnsChoice::Ali,
         .lineChangeOn = true,
         .lineChangeSeconds = "60",
         .redialOn = true,
         .redialSeconds = "30",
         .message = "Auto redial and Auto Change IP cannot simultaneously enabled",
         .dnsWritten = "223.5.5.5,223.6.6.6"},
        {.name = "30 and 15",
         .lineChangeOn = true,
         .lineChangeSeconds = "30",
         .redialSeconds = "15"},
        {.name = "redial alone", .redialOn = true, .redialSeconds = "15"},
        {.name = "29",
         .dns = DnsChoice::DnsPod,
         .lineChangeOn = true,
         .lineChangeSeconds = "29",
         .message = "Interval Time cannot be less than 30 seconds",
         .dnsWritten = "119.29.29.29,182.254.116.116"},
        {.name = "14",
         .redialOn = true,
         .redialSeconds = "14",
         .message = "auto redial Interval Time cannot be less than 15 seconds"},
        {.name = "10 while off",
         .lineChangeSeconds = "10",
         .message = "Interval Time cannot be less than 30 seconds"},
        {.name = "interval empty", .lineChangeSeconds = "", .message = "Interval can not be empty"},
        {.name = "redial interval empty",
         .redialSeconds = "",
         .message = "auto redial Interval can not be empty"},
        {.name = "letters",
         .lineChangeSeconds = "abc",
         .message = "Interval must be a whole number of seconds, at most 2147473"},
        {.name = "fraction",
         .lineChangeOn = true,
         .lineChangeSeconds = "30.5",
         .message = "Interval must be a whole number of seconds, at most 2147473"},
        {.name = "huge redial",
         .redialOn = true,
         .redialSeconds = "99999999999",
         .message = "auto redial Interval must be a whole number of seconds, at most 2147473"},
        {.name = "blank redial",
         .redialSeconds = " ",
         .message = "auto redial Interval must be a whole number of seconds, at most 2147473"},
    };
    for (const Confirmation& c : cases) {
        SCOPED_TRACE(c.name);
        // A new sandbox for each row, so that writes, prompts and stored values of one row can't
        // satisfy the expectations of the next.
        SettingsSandbox box;
        box.context.ui.language = Language::English;
        box.context.ui.title = "Vemo IP Client v8.1";
        SettingsDialog dialog(layersOf(box));
        radioOf(dialog, c.dns)->setChecked(true);
        // Makes sure the press took effect; otherwise a row would go on with another DNS choice
        // and fail for a misleading reason.
        ASSERT_EQ(dialog.dnsChoice(), c.dns);
        dialog.customDnsEdit->setText(c.typedDns);
        dialog.lineChangeCheck->setChecked(c.lineChangeOn);
        dialog.lineChangeIntervalEdit->setText(c.lineChangeSeconds);
        dialog.redialCheck->setChecked(c.redialOn);
        dialog.redialIntervalEdit->setText(c.redialSeconds);

        // click() runs the whole confirmation before it returns, with the prompts answered by the
        // script, so the results can be read right after it.
        dialog.okButton->click();

        if (c.dnsWritten) {
            const QString servers = QString::fromUtf8(c.dnsWritten);
            // One choice goes to both interfaces of the sandbox, and the list is compared whole:
            // an additional write, a missing one or another order fails.
            EXPECT_EQ(box.interfaceKeys->writes,
                      (QStringList{"eth0=" + servers, "ppp0=" + servers}));
        } else {
            EXPECT_TRUE(box.interfaceKeys->writes.isEmpty());
        }
        if (c.message) {
            // An assertion rather than an expectation, because first() on an empty list is not
            // allowed.
            ASSERT_EQ(box.prompts.shown().size(), 1);
            const ShownPrompt& shown = box.prompts.shown().first();
            EXPECT_EQ(shown.text, QString::fromUtf8(c.message));
            EXPECT_EQ(shown.icon, platform::PromptIcon::Warning);
            EXPECT_EQ(shown.caption, "Vemo IP Client v8.1");
            // Rejected is also the result a QDialog starts with, so this holds as long as the
            // confirmation has not accepted the dialog.
            EXPECT_EQ(dialog.result(), QDialog::Rejected) << "stays open";
            // An empty optional says the value does not exist, which differs from an empty text.
            // This one and the next belong to different groups, so a store that stopped halfway
            // would show too.
            EXPECT_EQ(box.stored("redialtime"), std::nullopt) << "nothing stored";
            EXPECT_EQ(box.stored("shortcutkeycheck"), std::nullopt);
            EXPECT_EQ(dialog.lineChangeIntervalEdit->text(), c.lineChangeSeconds)
                << "the input is kept";
        } else {
            EXPECT_TRUE(box.prompts.shown().isEmpty())
                << box.prompts.texts().join('|').toStdString();
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            // Both texts are stored even with their switches off: the row "defaults" leaves 180
            // and 30 behind. The switches themselves are compared through the session copy.
            EXPECT_EQ(box.stored("acltime"), c.lineChangeSeconds);
            EXPECT_EQ(box.stored("redialtime"), c.redialSeconds);
            EXPECT_EQ(box.copy.lineChangeOn, c.lineChangeOn);
            EXPECT_EQ(box.copy.redialOn, c.redialOn);
        }
    }
}

TEST(SettingsDialogConfirm, TheMessagesSpeakTheDialogsLanguage) {
    for (int languageId : {1, 3}) {
        SettingsSandbox box;
        box.context.ui.language = static_cast<Language>(languageId);
        SettingsDialog dialog(layersOf(box));
        dialog.customDnsRadio->setChecked(true);
        dialog.customDnsEdit->clear();
        dialog.okButton->click();
        dialog.customDnsEdit->setText("1.2.3.4");
        // Fifteen would be long enough, but it is written in Chinese numerals, so the text fails
        // as a number before the minimum is looked at.
        dialog.redialIntervalEdit->setText("十五");
        dialog.okButton->click();
        const QStringList chinese = {"DNS IP不能为空",
                                     "自动重拨间隔时间必须是不超过2147473的整数秒"};
        QStringList expected = chinese;
        // The Traditional texts are expected to be the Simplified ones converted, so the
        // expectation is built with the same conversion.
        if (languageId == 3)
            for (QString& text : expected) text = platform::simpToTrad(text);
        EXPECT_EQ(box.prompts.texts(), expected) << languageId;
    }
}

// Two dialogs share one sandbox, each in its own scope. The first turns the hotkey on and the
// second turns it off, and the grab is checked after each dialog is gone, so it must not end with
// the dialog that made it.
TEST(SettingsDialogConfirm, TheHotkeyIsGrabbedAndLetGoAtOnce) {
    SettingsSandbox box;
    {
        SettingsDialog dialog(layersOf(box));
        dialog.hotkeyCheck->setChecked(true);
        dialog.hotkeyNameCombo->setCurrentText("END");
        dialog.okButton->click();
    }
    EXPECT_EQ(box.hotkeyGrab.grabbed, 0x23u);
    EXPECT_TRUE(box.copy.hotkeyOn);
    EXPECT_EQ(box.copy.hotkeyName, "END");
    {
        SettingsDialog dialog(layersOf(box));
        EXPECT_EQ(box.hotkeyGrab.grabbed, 0x23u) << "loading grabs the stored key again";
        // Earlier steps may have let go of the key as well, so the count is taken just before the
        // change and one more release is expected from the confirmation.
        const int releasesBefore = box.hotkeyGrab.releases;
        dialog.hotkeyCheck->setChecked(false);
        dialog.okButton->click();
        EXPECT_EQ(box.hotkeyGrab.releases, releasesBefore + 1);
    }
    EXPECT_EQ(box.hotkeyGrab.grabbed, std::nullopt);
    EXPECT_FALSE(box.copy.hotkeyOn);
    EXPECT_EQ(box.stored("shortcutname"), "END") << "the name is kept for the next time";
}

// A round trip: values are put into the controls, confirmed, and read back by a second dialog over
// the same hive. Nearly all fields differ from their defaults, so a field that is not stored or
// not loaded shows up in the comparison.
TEST(SettingsDialogConfirm, ConfirmedPreferencesComeBackInANewDialog) {
    SettingsSandbox box;
    PreferenceValues chosen;
    chosen.hotkeyOn = true;
    chosen.hotkeyName = "F12";
    chosen.hotkeyClearsBrowserData = true;
    chosen.lineChangeOn = true;
    chosen.lineChangeSeconds = "120";
    chosen.lineChangeClearsBrowserData = true;
    // Redial stays off here, because both switches on would be refused. That makes this the one
    // field that doesn't come back.
    chosen.redialSeconds = "20";
    chosen.cutOffLocalNetwork = true;
    chosen.minimizeToTray = true;
    {
        SettingsDialog dialog(layersOf(box));
        dialog.showValues(chosen);
        dialog.okButton->click();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
    }
    // Clears what the first dialog left in the session, so the checks on box.copy below see what
    // the second one loaded.
    box.copy = Preferences{};
    SettingsDialog again(layersOf(box));
    PreferenceValues expected = chosen;
    expected.redialSeconds = "30";  // stored, but read only while redial is on
    EXPECT_EQ(again.values(), expected);
    EXPECT_EQ(box.copy.lineChangeInterval, std::chrono::seconds(120));
    EXPECT_TRUE(box.copy.lineChangeClearsBrowserData);
    EXPECT_TRUE(box.copy.hotkeyClearsBrowserData);
    EXPECT_TRUE(box.copy.cutOffLocalNetwork);
    EXPECT_TRUE(box.copy.minimizeToTray);
    EXPECT_FALSE(box.copy.redialOn);
}

// The controls are changed in a DNS choice and in a switch, the two kinds of setting that a
// confirmation handles in separate steps. Neither may have any effect before OK.
TEST(SettingsDialogConfirm, CancelStoresNothing) {
    SettingsSandbox box;
    SettingsDialog dialog(layersOf(box));
    dialog.dnsPodRadio->setChecked(true);
    dialog.redialCheck->setChecked(true);
    dialog.cancelButton->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(box.interfaceKeys->writes.isEmpty());
    EXPECT_EQ(box.stored("redialcheck"), std::nullopt);
    EXPECT_FALSE(box.copy.redialOn);
}

TEST(SettingsDialogShow, WhileConnectedOnlyTheDnsGroupAndTheButtonsCanBeUsed) {
    SettingsSandbox box;
    box.connection.connected = true;
    // Offers the line change, so that its groups are locked while shown and not merely hidden.
    box.account.lineChangeOffered = true;
    SettingsDialog dialog(layersOf(box));
    // A label of the same palette that nobody painted.
    const QColor unpainted = QLabel().palette().color(QPalette::Disabled, QPalette::WindowText);
    dialog.show();
    // In Qt a disabled group disables its children, so the controls inside are expected to be
    // locked along with their groups.
    for (QWidget* locked : std::initializer_list<QWidget*>{
             dialog.lineChangeGroup, dialog.lineChangeIntervalEdit, dialog.lineChangeCheck,
             dialog.hotkeyGroup, dialog.hotkeyNameCombo, dialog.redialGroup, dialog.redialCheck,
             dialog.redialIntervalEdit, dialog.otherGroup, dialog.cutOffCheck,
             dialog.minimizeCheck})
        EXPECT_FALSE(locked->isEnabled()) << locked->objectName().toStdString();
    for (QWidget* usable : std::initializer_list<QWidget*>{dialog.dnsGroup, dialog.customDnsRadio,
                                                           dialog.customDnsEdit, dialog.okButton,
                                                           dialog.cancelButton})
        EXPECT_TRUE(usable->isEnabled()) << usable->objectName().toStdString();
    for (QLabel* label : {dialog.lineChangeIntervalLabel, dialog.lineChangeSecondsLabel,
                          dialog.redialIntervalLabel, dialog.redialSecondsLabel})
        EXPECT_NE(label->palette().color(QPalette::Disabled, QPalette::WindowText), unpainted)
            << label->objectName().toStdString();

    // The DNS choice still works while connected.
    dialog.aliDnsRadio->setChecked(true);
    // The locked intervals still hold 180 and 30, which pass the checks, so the confirmation goes
    // through to Accepted.
    dialog.okButton->click();
    EXPECT_EQ(box.interfaceKeys->writes.first(), "eth0=223.5.5.5,223.6.6.6");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// isVisible() is true only when the parents are visible too, so the dialog has to be shown before
// the groups are asked. The redial group is the counterpart that doesn't depend on the offer.
TEST(SettingsDialogShow, TheIpChangeGroupsShowOnlyWhereTheServiceOffersTheChange) {
    for (const bool offered : {false, true}) {
        SettingsSandbox box;
        box.account.lineChangeOffered = offered;
        SettingsDialog dialog(layersOf(box));
        dialog.show();
        EXPECT_EQ(dialog.lineChangeGroup->isVisible(), offered) << offered;
        EXPECT_EQ(dialog.hotkeyGroup->isVisible(), offered) << offered;
        EXPECT_TRUE(dialog.redialGroup->isVisible());
        EXPECT_TRUE(dialog.redialGroup->isEnabled()) << "not connected: nothing locked";
    }
}

// The language changes after the dialog was created, and prepareForShow() must bring the captions
// up to date each time. The hint is remembered at the start and compared again under English to
// show that it isn't translated.
TEST(SettingsDialogShow, CaptionsFollowTheLanguageAndHintsStayChinese) {
    SettingsSandbox box;
    SettingsDialog dialog(layersOf(box));
    const QString hint = dialog.customDnsEdit->toolTip();
    EXPECT_EQ(hint, "输入你想设置的DNS服务器IP地址，2个地址之间用逗号分开");

    box.context.ui.language = Language::English;
    dialog.prepareForShow();
    EXPECT_EQ(dialog.windowTitle(), "Advanced settings");
    EXPECT_EQ(dialog.lineChangeIntervalLabel->text(), "Interval:");
    EXPECT_EQ(dialog.dnsPodRadio->text(), "Set to DNSPodDNS(119.29.29.29,182.254.116.116)");
    EXPECT_EQ(dialog.okButton->text(), "OK");
    EXPECT_EQ(dialog.customDnsEdit->toolTip(), hint);
    EXPECT_TRUE(dialog.cutOffCheck->toolTip().startsWith("说明：\n1、当断开或无连接状态时"));
    EXPECT_TRUE(
        dialog.cutOffCheck->toolTip().contains("\n\n3、软件关闭后会自动恢复本地IP网络\n\n"));
    EXPECT_TRUE(dialog.cutOffCheck->toolTip().endsWith(
        "（防火墙表 inet vemoipclient），不会绕过线路泄露本机地址。"))
        << "the hint says what is protected";

    box.context.ui.language = Language::Traditional;
    dialog.prepareForShow();
    EXPECT_EQ(dialog.windowTitle(), platform::simpToTrad("高级设置"));
    // The Traditional caption ends in a plain colon, the Simplified one further down in a
    // full-width colon. They are separate texts, so converting the Simplified caption would not
    // give this one.
    EXPECT_EQ(dialog.lineChangeIntervalLabel->text(), platform::simpToTrad("时间间隔为:"));
    EXPECT_EQ(dialog.redialIntervalLabel->text(), platform::simpToTrad("重拨间隔时间:"));
    EXPECT_EQ(dialog.redialGroup->title(), platform::simpToTrad("自动断线设定"));

    // Going back from Traditional must give the Simplified captions exactly, so a caption can't be
    // derived from the one shown before.
    box.context.ui.language = Language::Simplified;
    dialog.prepareForShow();
    EXPECT_EQ(dialog.windowTitle(), "高级设置");
    EXPECT_EQ(dialog.lineChangeIntervalLabel->text(), "时间间隔为：");
    EXPECT_EQ(dialog.okButton->text(), "确认");
}

// The places were designed for a narrower font: no caption may be cut in any language, however
// wide the desktop's font draws it.
TEST(SettingsDialogShow, EveryCaptionFitsInsideItsGroupAndTheDialog) {
    for (const int languageId : {1, 2, 3}) {
        SCOPED_TRACE(languageId);
        SettingsSandbox box;
        box.context.ui.language = static_cast<Language>(languageId);
        box.account.lineChangeOffered = true;
        SettingsDialog dialog(layersOf(box));
        dialog.show();
        // The width may grow beyond 644 for a wide font, while the height stays as designed.
        EXPECT_GE(dialog.width(), 644);
        EXPECT_EQ(dialog.height(), 413);
        for (QGroupBox* group : dialog.findChildren<QGroupBox*>()) {
            SCOPED_TRACE(group->objectName().toStdString());
            EXPECT_LE(group->geometry().right(), dialog.width());
            // Only direct children, because their geometry is relative to this group and can be
            // compared with its width. Line edits, combo boxes and buttons are skipped below, as
            // the check is about captions beside or on a control.
            for (QWidget* control : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (!qobject_cast<QCheckBox*>(control) && !qobject_cast<QLabel*>(control) &&
                    !qobject_cast<QRadioButton*>(control))
                    continue;
                SCOPED_TRACE(control->objectName().toStdString());
                // sizeHint() is the room the caption needs in the font in use, so a narrower
                // control would cut it. right() is x + width - 1: a control at 10 that is 100 wide
                // ends at 109.
                EXPECT_GE(control->width(), control->sizeHint().width());
                EXPECT_LE(control->geometry().right(), group->width());
            }
        }
        // The edit stands beside its radio button, so a caption that grows must push it to the
        // right instead of running under it.
        EXPECT_GE(dialog.customDnsEdit->x(), dialog.customDnsRadio->geometry().right());
    }
}

}  // namespace
}  // namespace vemo::test

// The stored preferences against real hive files: what loading reads (an interval only while
// its switch is on), what it mirrors into the session state, what a failing group leaves, and
// what storing writes.
#include "settings/stored_preferences.h"

#include <gtest/gtest.h>

#include "support/qt_print.h"
#include "support/settings_fixture.h"

namespace vemo::test {
namespace {

// StoredPreferences stands between three things: the values of the form, the session copy and the
// hotkey grab. load() reads the hive group by group into the values and mirrors each group into
// the copy, while store() writes the values to the hive and updates the copy. The tests fill the
// hive by name, run one of the two and check both sides. The switch of a group decides whether its
// interval or key name is read at all.
TEST(StoredPreferencesLoad, NothingStoredKeepsTheFormDefaultsWithEverySwitchOff) {
    SettingsSandbox box;
    StoredPreferences preferences(box.registry.get(), &box.hotkey, &box.copy);
    PreferenceValues values;
    preferences.load(values);
    EXPECT_EQ(values, PreferenceValues{});
    const Preferences& p = box.copy;
    for (const bool on :
         {p.hotkeyOn, p.hotkeyClearsBrowserData, p.lineChangeOn, p.lineChangeClearsBrowserData,
          p.redialOn, p.cutOffLocalNetwork, p.minimizeToTray})
        EXPECT_FALSE(on);
    EXPECT_EQ(p.lineChangeInterval, std::nullopt);
    EXPECT_EQ(p.redialInterval, std::nullopt);
    EXPECT_EQ(box.hotkeyGrab.releases, 1) << "an off hotkey is let go";
    EXPECT_TRUE(box.hotkeyGrab.registrations.isEmpty());
}

// The opposite of the test before. 45 and 20 differ from the form's 180 and 30, so they can only
// have come from the hive, as text in the values and as seconds in the copy.
TEST(StoredPreferencesLoad, EverySwitchOnIsReadAndMirrored) {
    SettingsSandbox box;
    for (const char* name : {"shortcutkeycheck", "shortcutdelcheck", "aclcheck", "acldelcheck",
                             "redialcheck", "stoplocalcheck", "taskmincheck"})
        box.storeSwitch(name, true);
    box.storeText("shortcutname", "F11");
    box.storeText("acltime", "45");
    box.storeText("redialtime", "20");
    PreferenceValues values;
    // The object can be a temporary: what load() produces lands in values and in the sandbox,
    // which outlive it.
    StoredPreferences(box.registry.get(), &box.hotkey, &box.copy).load(values);

    EXPECT_TRUE(values.hotkeyOn && values.hotkeyClearsBrowserData && values.lineChangeOn &&
                values.lineChangeClearsBrowserData && values.redialOn &&
                values.cutOffLocalNetwork && values.minimizeToTray);
    EXPECT_EQ(values.hotkeyName, "F11");
    EXPECT_EQ(values.lineChangeSeconds, "45");
    EXPECT_EQ(values.redialSeconds, "20");
    const Preferences& p = box.copy;
    for (const bool on :
         {p.hotkeyOn, p.hotkeyClearsBrowserData, p.lineChangeOn, p.lineChangeClearsBrowserData,
          p.redialOn, p.cutOffLocalNetwork, p.minimizeToTray})
        EXPECT_TRUE(on);
    EXPECT_EQ(p.hotkeyName, "F11");
    EXPECT_EQ(p.lineChangeInterval, std::chrono::seconds(45));
    EXPECT_EQ(p.redialInterval, std::chrono::seconds(20));
    EXPECT_EQ(box.hotkeyGrab.grabbed, 0x7Au) << "F11 is grabbed at once";
}

// All three values are stored but no switch is. The form keeps 180, 30 and F6, and the 300 seconds
// put into the copy beforehand match neither the stored 45 nor the default, so any write to it
// would show.
TEST(StoredPreferencesLoad, AnIntervalIsReadOnlyWhileItsSwitchIsOn) {
    SettingsSandbox box;
    box.storeText("acltime", "45");
    box.storeText("redialtime", "20");
    box.storeText("shortcutname", "F9");
    box.copy.lineChangeInterval = std::chrono::seconds(300);  // what an earlier load left
    PreferenceValues values;
    StoredPreferences(box.registry.get(), &box.hotkey, &box.copy).load(values);
    EXPECT_EQ(values.lineChangeSeconds, "180");
    EXPECT_EQ(values.redialSeconds, "30");
    EXPECT_EQ(values.hotkeyName, "F6");
    EXPECT_EQ(box.copy.lineChangeInterval, std::chrono::seconds(300))
        << "an off switch leaves the interval alone";
    EXPECT_EQ(box.copy.redialInterval, std::nullopt);
    EXPECT_EQ(box.copy.hotkeyName, "");
}

// Unlike an off switch, one that is on does replace the form's default: with acltime missing, the
// text becomes empty instead of staying 180. The switch still counts as on in the copy, so on with
// no interval is a state its readers can meet.
TEST(StoredPreferencesLoad, ASwitchOnWithoutItsValueLeavesItEmpty) {
    SettingsSandbox box;
    box.storeSwitch("aclcheck", true);
    box.storeSwitch("redialcheck", true);
    box.storeSwitch("shortcutkeycheck", true);
    PreferenceValues values;
    StoredPreferences(box.registry.get(), &box.hotkey, &box.copy).load(values);
    EXPECT_EQ(values.lineChangeSeconds, "");
    EXPECT_EQ(values.redialSeconds, "");
    EXPECT_EQ(values.hotkeyName, "");
    EXPECT_TRUE(box.copy.lineChangeOn);
    EXPECT_EQ(box.copy.lineChangeInterval, std::nullopt) << "an empty text is no interval";
    EXPECT_TRUE(box.copy.hotkeyOn);
    EXPECT_TRUE(box.hotkeyGrab.registrations.isEmpty()) << "no name, no key";
}

// The list starts at F6, so F5 reads like a missing name. The form's default F6 must not take its
// place, or a key nobody chose would be grabbed.
TEST(StoredPreferencesLoad, AHotkeyNameOutsideTheListReadsAsNoneAndGrabsNothing) {
    SettingsSandbox box;
    box.storeSwitch("shortcutkeycheck", true);
    box.storeText("shortcutname", "F5");
    PreferenceValues values;
    StoredPreferences(box.registry.get(), &box.hotkey, &box.copy).load(values);
    EXPECT_EQ(values.hotkeyName, "");
    EXPECT_EQ(box.copy.hotkeyName, "");
    EXPECT_TRUE(box.hotkeyGrab.registrations.isEmpty());
}

// A value of the wrong type ends its own group where it was read; the other groups load.
TEST(StoredPreferencesLoad, AFailingGroupEndsWhereItFailedAndTheOthersStillLoad) {
    SettingsSandbox box;
    box.storeSwitch("acldelcheck", true);
    // A text where a switch is expected makes the read fail. acldelcheck is read before aclcheck
    // and so still reaches the values, but the group is copied to the session after its reads, so
    // neither of its switches arrives there.
    box.storeText("aclcheck", "yes");
    box.storeSwitch("redialcheck", true);
    box.storeText("redialtime", "25");
    box.storeSwitch("stoplocalcheck", true);
    box.copy.lineChangeOn = true;  // what an earlier load left
    PreferenceValues values;
    StoredPreferences(box.registry.get(), &box.hotkey, &box.copy).load(values);
    EXPECT_TRUE(values.lineChangeClearsBrowserData) << "read before the failure";
    // Left at the default of the values, since the read that would have set it failed.
    EXPECT_FALSE(values.lineChangeOn);
    EXPECT_TRUE(box.copy.lineChangeOn) << "the group never reached its copy";
    EXPECT_FALSE(box.copy.lineChangeClearsBrowserData);
    EXPECT_TRUE(box.copy.redialOn);
    EXPECT_EQ(box.copy.redialInterval, std::chrono::seconds(25));
    EXPECT_TRUE(box.copy.cutOffLocalNetwork);
}

// Storing and mirroring follow different rules. The hive gets the 90 seconds although the line
// change is off, so the text isn't lost, while the copy takes an interval only with its switch on:
// 40 for redial and nothing for the line change.
TEST(StoredPreferencesStore, BothIntervalsAndTheNameAreStoredWhateverTheSwitches) {
    SettingsSandbox box;
    PreferenceValues values;
    values.hotkeyName = "HOME";
    values.lineChangeSeconds = "90";
    values.redialSeconds = "40";
    values.redialOn = true;
    values.minimizeToTray = true;
    StoredPreferences(box.registry.get(), &box.hotkey, &box.copy).store(values);
    // Switches read back as "1" or "0". Those that are off are written too, so an earlier "1"
    // can't survive a later confirmation.
    EXPECT_EQ(box.stored("shortcutkeycheck"), "0");
    EXPECT_EQ(box.stored("shortcutname"), "HOME");
    EXPECT_EQ(box.stored("shortcutdelcheck"), "0");
    EXPECT_EQ(box.stored("aclcheck"), "0");
    EXPECT_EQ(box.stored("acltime"), "90");
    EXPECT_EQ(box.stored("acldelcheck"), "0");
    EXPECT_EQ(box.stored("redialcheck"), "1");
    EXPECT_EQ(box.stored("redialtime"), "40");
    EXPECT_EQ(box.stored("stoplocalcheck"), "0");
    EXPECT_EQ(box.stored("taskmincheck"), "1");
    EXPECT_FALSE(box.copy.lineChangeOn);
    EXPECT_EQ(box.copy.lineChangeInterval, std::nullopt);
    EXPECT_TRUE(box.copy.redialOn);
    EXPECT_EQ(box.copy.redialInterval, std::chrono::seconds(40));
    EXPECT_TRUE(box.copy.minimizeToTray);
    EXPECT_EQ(box.copy.hotkeyName, "") << "the name is copied only while the hotkey is on";
}

}  // namespace
}  // namespace vemo::test

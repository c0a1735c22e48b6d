#include "settings/stored_preferences.h"

#include <exception>
#include <optional>

#include "core/preferences.h"
#include "core/registry_cursor.h"
#include "settings/stored_names.h"
#include "vpn/hotkey_registration.h"

namespace vemo {

namespace {

// The preferences key, opened (created when missing) for one group.
RegistryCursor preferencesKey(platform::Registry* registry) {
    RegistryCursor reg(registry);
    reg.setRoot(stored::userRoot);
    reg.openKey(stored::userKey, true);
    return reg;
}

bool readSwitch(RegistryCursor& reg, const QString& name) {
    reg.setName(name);
    return reg.readBool();
}

QString readText(RegistryCursor& reg, const QString& name) {
    reg.setName(name);
    return reg.readString();
}

void writeSwitch(RegistryCursor& reg, const QString& name, bool on) {
    reg.setName(name);
    reg.writeBool(on);
}

void writeText(RegistryCursor& reg, const QString& name, const QString& text) {
    reg.setName(name);
    reg.writeString(text);
}

// Runs one group; a failure ends it where it happened, unreported.
template <typename Group>
void runGroup(Group&& group) {
    try {
        group();
    } catch (const std::exception&) {
    }
}

}  // namespace

void StoredPreferences::mirrorLineChange(const PreferenceValues& values) {
    if (!copy_) return;
    copy_->lineChangeOn = values.lineChangeOn;
    if (values.lineChangeOn) copy_->lineChangeInterval = storedSeconds(values.lineChangeSeconds);
    copy_->lineChangeClearsBrowserData = values.lineChangeClearsBrowserData;
}

void StoredPreferences::mirrorRedial(const PreferenceValues& values) {
    if (!copy_) return;
    copy_->redialOn = values.redialOn;
    if (values.redialOn) copy_->redialInterval = storedSeconds(values.redialSeconds);
}

void StoredPreferences::mirrorOthers(const PreferenceValues& values) {
    if (!copy_) return;
    copy_->minimizeToTray = values.minimizeToTray;
    copy_->cutOffLocalNetwork = values.cutOffLocalNetwork;
}

const QStringList& hotkeyNames() {
    static const QStringList names = {
        QStringLiteral("F6"),  QStringLiteral("F7"),   QStringLiteral("F8"),
        QStringLiteral("F9"),  QStringLiteral("F10"),  QStringLiteral("F11"),
        QStringLiteral("F12"), QStringLiteral("HOME"), QStringLiteral("END")};
    return names;
}

StoredPreferences::StoredPreferences(platform::Registry* registry, HotkeyRegistration* hotkey,
                                     Preferences* copy)
    : registry_(registry), hotkey_(hotkey), copy_(copy) {}

void StoredPreferences::load(PreferenceValues& values) {
    runGroup([&] { loadHotkey(values); });
    runGroup([&] { loadLineChange(values); });
    runGroup([&] { loadRedial(values); });
    runGroup([&] { loadOthers(values); });
}

void StoredPreferences::store(const PreferenceValues& values) {
    runGroup([&] { storeHotkey(values); });
    runGroup([&] { storeLineChangeAndOthers(values); });
    runGroup([&] { storeRedial(values); });
}

void StoredPreferences::loadHotkey(PreferenceValues& values) {
    RegistryCursor reg = preferencesKey(registry_);
    values.hotkeyClearsBrowserData = readSwitch(reg, stored::hotkeyClearsBrowserData);
    values.hotkeyOn = readSwitch(reg, stored::hotkeyOn);
    if (values.hotkeyOn) {
        // The drop-down list shows no item for a name it does not hold.
        const QString name = readText(reg, stored::hotkeyName);
        values.hotkeyName = hotkeyNames().contains(name) ? name : QString();
    }
    mirrorHotkey(values);
}

void StoredPreferences::loadLineChange(PreferenceValues& values) {
    RegistryCursor reg = preferencesKey(registry_);
    values.lineChangeClearsBrowserData = readSwitch(reg, stored::lineChangeClearsBrowserData);
    values.lineChangeOn = readSwitch(reg, stored::lineChangeOn);
    if (values.lineChangeOn) values.lineChangeSeconds = readText(reg, stored::lineChangeSeconds);
    mirrorLineChange(values);
}

void StoredPreferences::loadRedial(PreferenceValues& values) {
    RegistryCursor reg = preferencesKey(registry_);
    values.redialOn = readSwitch(reg, stored::redialOn);
    if (values.redialOn) values.redialSeconds = readText(reg, stored::redialSeconds);
    mirrorRedial(values);
}

void StoredPreferences::loadOthers(PreferenceValues& values) {
    RegistryCursor reg = preferencesKey(registry_);
    values.cutOffLocalNetwork = readSwitch(reg, stored::cutOffLocalNetwork);
    values.minimizeToTray =
        reg.valueExists(stored::minimizeToTray) && readSwitch(reg, stored::minimizeToTray);
    mirrorOthers(values);
}

void StoredPreferences::storeHotkey(const PreferenceValues& values) {
    RegistryCursor reg = preferencesKey(registry_);
    writeSwitch(reg, stored::hotkeyClearsBrowserData, values.hotkeyClearsBrowserData);
    writeSwitch(reg, stored::hotkeyOn, values.hotkeyOn);
    writeText(reg, stored::hotkeyName, values.hotkeyName);
    mirrorHotkey(values);
}

void StoredPreferences::storeLineChangeAndOthers(const PreferenceValues& values) {
    RegistryCursor reg = preferencesKey(registry_);
    writeSwitch(reg, stored::minimizeToTray, values.minimizeToTray);
    writeSwitch(reg, stored::cutOffLocalNetwork, values.cutOffLocalNetwork);
    writeSwitch(reg, stored::lineChangeClearsBrowserData, values.lineChangeClearsBrowserData);
    writeSwitch(reg, stored::lineChangeOn, values.lineChangeOn);
    writeText(reg, stored::lineChangeSeconds, values.lineChangeSeconds);
    mirrorLineChange(values);
    mirrorOthers(values);
}

void StoredPreferences::storeRedial(const PreferenceValues& values) {
    RegistryCursor reg = preferencesKey(registry_);
    writeSwitch(reg, stored::redialOn, values.redialOn);
    writeText(reg, stored::redialSeconds, values.redialSeconds);
    mirrorRedial(values);
}

void StoredPreferences::mirrorHotkey(const PreferenceValues& values) {
    if (copy_) {
        copy_->hotkeyOn = values.hotkeyOn;
        if (values.hotkeyOn) copy_->hotkeyName = values.hotkeyName;
        copy_->hotkeyClearsBrowserData = values.hotkeyClearsBrowserData;
    }
    if (values.hotkeyOn) {
        const std::optional<quint32> code = hotkeyCode(values.hotkeyName);
        if (code && hotkey_) hotkey_->setHotKey(*code);
    } else if (hotkey_) {
        hotkey_->release();
    }
}

}  // namespace vemo

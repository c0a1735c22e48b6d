#pragma once
// The settings dialog attached to the main window: created hidden once at start-up (which loads
// the stored preferences into the window's copy and registers a stored hotkey), and a fresh
// instance shown modally from the main and the tray menu's "高级设置".

namespace vemo {

class HostNetHandlers;
struct Preferences;
class MainWindow;
class VpnEngine;

// Sets the window's createSettingsDialog and showSettingsDialog hooks. The dialogs change the
// DNS servers through hostNetwork's DNS manager and the hotkey through the engine's. Sets the
// languageChanged hook too: Qt's own texts follow the interface language.
void wireSettings(MainWindow& frm, HostNetHandlers& hostNetwork, VpnEngine& engine,
                  Preferences& preferences);

}  // namespace vemo

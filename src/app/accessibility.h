#pragma once
// Keyboard and screen-reader access to the main window and the settings dialog, whose controls
// are placed by coordinates in their own files: Tab goes through the controls on view in reading
// order and nowhere else, every caption is the buddy of the field it names, and the fields no
// caption names get an accessible name and description in the language in use. Controls are
// found by their control names.

namespace vemo {

enum class Language;
class MainWindow;
class SettingsDialog;

// For the built window; the names follow every language the window is given later (through its
// languageChanged hook, which must be set before).
void makeAccessible(MainWindow& frm);

// For a settings dialog before it is shown; language is the one it will be shown in.
void makeAccessible(SettingsDialog& dialog, Language language);

}  // namespace vemo

#pragma once
// The language of the user interface: building the whole interface in a
// language, and the four language commands of the main menu.

namespace kolv {

// Language files by Language (0 German, 1 English, 2 Dutch, 3 French).
inline constexpr const char* LanguageFiles[4] = {
    "lang\\kolvdeu.lwl", "lang\\kolveng.lwl", "lang\\kolvned.lwl", "lang\\kolvfra.lwl"};

// Builds the background panel, its menu bar, the main toolbar and the main
// panel in language l (a value outside 0..3 means English). When the
// language file cannot be read, the interface is built in English (a message
// says so). 1 on success; 0 (after a message) when the resource itself
// cannot be loaded.
int ChangeLanguage(int l);

// Start-up builds the interface while its splash shows: PrepareInterface
// builds what ChangeLanguage (l) builds with the background panel hidden;
// ShowInterface shows it then, as ChangeLanguage would have left it. Only a
// build that needs no message is made ahead: 0 when the language file is
// missing or does not load or the menu bar does not load (nothing is left
// built; ChangeLanguage then builds it and says why), -1 after a message
// (the main panel cannot be loaded), 1 when built.
int PrepareInterface(int l);
void ShowInterface();

// Clears the check marks of main menu items 41..44 and checks 41 + Language.
void CheckLanguageMenu();

// Menu callbacks of Settings > Language: rebuild the interface in German,
// English, Dutch or French. When even that fails the program ends.
void CmLangDeu(int menuBar, int menuItem, void* callbackData, int panel);
void CmLangEng(int menuBar, int menuItem, void* callbackData, int panel);
void CmLangNed(int menuBar, int menuItem, void* callbackData, int panel);
void CmLangFra(int menuBar, int menuItem, void* callbackData, int panel);

}  // namespace kolv

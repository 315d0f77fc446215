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

// Clears the check marks of main menu items 41..44 and checks 41 + Language.
void CheckLanguageMenu();

// Menu callbacks of Settings > Language: rebuild the interface in German,
// English, Dutch or French. When even that fails the program ends.
void CmLangDeu(int menuBar, int menuItem, void* callbackData, int panel);
void CmLangEng(int menuBar, int menuItem, void* callbackData, int panel);
void CmLangNed(int menuBar, int menuItem, void* callbackData, int panel);
void CmLangFra(int menuBar, int menuItem, void* callbackData, int panel);

}  // namespace kolv

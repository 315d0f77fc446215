#pragma once
// The help command: the help file of the interface language, opened at its
// contents with the desktop's viewer.

#include <string>

namespace kolv {

// Help files by Language, "%s" the program folder; the fallback when the
// language's file is missing.
inline constexpr const char* HelpFiles[4] = {"%s\\help\\Kolv_D.chm", "%s\\help\\Kolv_E.chm",
                                             "%s\\help\\Kolv_N.chm", "%s\\help\\Kolv_F.chm"};
inline constexpr const char* HelpFallback = "%s\\Kolv_E.chm";

// The help file to open for a language in the program folder dir: the
// language's file when it exists, else the fallback. A language outside 0..3
// (negative ones included) means English.
std::string HelpPath(const char* dir, int language);

// Menu callback of Help > Contents.
void CmHelpContents(int menuBar, int menuItem, void* callbackData, int panel);

}  // namespace kolv

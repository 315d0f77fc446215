#pragma once
// STAND-IN connections to the main panel and the file dialog, used by the
// configuration file and the configuration transfer until the main panel is
// built. Each hook has a default that works without a user interface; the
// shell points them at the real functions when it builds the main panel:
//
//   hookShowAll          -> ShowAll             (redraw the main panel from Konf)
//   hookActivateObjects  -> ActivateObjects     (dim / show controls for Konf)
//   hookUpdateTime       -> Update_Time         (date and time into controls 108, 107)
//   hookFileSelect       -> FileSelectPopup     (default dir "", file type list "*.Ko0")
//   hookDialogTitle      -> label of item i of hidden ring 110 (0 Save, 1 Open)
//   hookMainPanelTexts   -> texts of main-panel controls the file's title line uses
//   hookDescriptionText  -> text of the description box (control 91), Windows-1252
//   hookModuleBoxTicked  -> value of the bus-interface-module check box (control 152)
//
// Tests set them to record calls or to answer the file dialog.

#include <string>

namespace kolv {

// Texts the configuration file takes from the main panel.
struct MainPanelTexts {
    std::string date;         // control 108, "dd.mm.yyyy"
    std::string time;         // control 107, "hh:mm:ss"
    std::string uPrim;        // value of control 130
    std::string iPrim;        // value of control 118
    std::string digout1;      // value of control 19
    std::string digout2;      // value of control 104
    std::string limit1Label;  // label of control 23
    std::string limit2Label;  // label of control 45
    std::string pulseLabel;   // label of control 25
    std::string description;  // value of control 113
    std::string address;      // value of control 124
    std::string commByte;     // value of control 120
};

// File dialog buttons.
inline constexpr int FileSelectSave = 1;  // VAL_SAVE_BUTTON
inline constexpr int FileSelectLoad = 3;  // VAL_LOAD_BUTTON

extern void (*hookShowAll)();
extern void (*hookActivateObjects)();
extern void (*hookUpdateTime)();
// Returns > 0 with the chosen path in path, 0 when nothing was chosen.
extern int (*hookFileSelect)(const char* defaultFile, const char* title, int button, std::string& path);
extern std::string (*hookDialogTitle)(int item);
extern MainPanelTexts (*hookMainPanelTexts)();
extern std::string (*hookDescriptionText)();
extern int (*hookModuleBoxTicked)();

// The defaults (no user interface): nothing to redraw, no file chosen,
// English titles, date and time from the clock, the description and the
// module box from Konf.
void ResetShellHooks();
MainPanelTexts DefaultMainPanelTexts();

}  // namespace kolv

#pragma once
// What the windows use of the shell (app/Kolv): the panel handles, the panel
// loader and the return to the main panel, the panel callback that ends the
// program on a close box, the date and time texts, the background panel with
// its menu bar and toolbar.
//
// All panels but the about box are children of one maximised background
// panel. The main configuration panel and every window are loaded from the
// resource file when they open, placed by ShowPanel and discarded when they
// close; ShowMainPanel brings the main panel back.

#include "app/PanelIds.h"
#include "runtime/toolbar/toolbar.h"

namespace kolv {

// ---- panel handles (0 when the panel is not loaded) ----
extern int AboutHandle;   // PnlAbout: the splash, then the About box; loaded once
extern int BkgndPanel;    // PnlBackground: top level, maximised, parent of every other panel
extern int MainPanel;     // PnlMain: the main configuration panel
// Windows loaded by ShowPanel.
extern int measdisp, minmaxdisp, meandisp, meterdisp, harmonics, simdisp, loadprof, dispmode, logdisp;
extern int logpanel;          // PanelId of the open logger panel, 16 or 17
extern int menuHandle;        // the menu bar on the background panel (MainMenuBar or LoggerMenuBar)
extern ToolbarType gToolbar;  // the toolbar on the background panel; 0 when there is none
extern int inittop;           // top of the background panel, read when it is built
extern int Language;          // 0 German, 1 English, 2 Dutch, 3 French
inline constexpr int NumLanguages = 4;
inline constexpr int DefaultLanguage = 1;
extern char LanguageFile[260];  // language file of Language ("" = the resource's own English texts)

// Main-panel controls and main menu items of the shell.
enum : int {
    MainTimeText = 107,  // time of day, shown only while printing
    MainDateText = 108,  // date, shown only while printing
    MenuLangFirst = 41,  // 41 German .. 44 French; 41 + Language carries the check mark
    MenuLangLast = 44,
};

// ---- date and time ----
// Today's date "dd.mm.yyyy" (GetSystemDate: day, month, year as "%02u.%02u.%04u")
// and the time "hh:mm:ss" (GetSystemTime as "%02u:%02u:%02u"), read together.
struct DateTimeTexts {
    char date[16];
    char time[16];
};
DateTimeTexts CurrentDateTimeTexts();

// Writes CurrentDateTimeTexts into main-panel controls 108 (date) and 107 (time).
int Update_Time();

// ---- panels ----
// Loads, registers, places and displays one panel (PanelId). 1 on success;
// 0 when the panel cannot be loaded: a message says so, the handle stays 0
// and, for a window, the main panel is shown again. The caller must then not
// run the window's initialiser.
int ShowPanel(int panelId);

// Shows (1) or hides (0) the background panel's menu bar.
int ActivateMenu(int flag);

// Back from a window to the main panel. reload 1 (after a window that
// replaced the menu bar and toolbar): the main menu bar and toolbar are built
// again; reload 0: the hidden ones are shown again.
void ShowMainPanel(int reload);

// Panel callback of the background, main, logger, measurements and min/max
// panels: the close box ends the program; resizing the main panel redraws it.
int PanelEvents(int panel, int event, void* callbackData, int eventData1, int eventData2);

// What this build lacks, told in the interface language: the notes are the
// items of the background panel's hidden ring BkgndNotAvailable.
inline constexpr int BkgndNotAvailable = 7;
enum NotAvailableNote : int {
    NotAvailableWindow = 0,  // a window whose code is not in this build
};
// Shows the note in a message box titled "Kolvdesk".
void ShowNotAvailable(int note);

}  // namespace kolv

#pragma once
// The shell: start-up and shutdown, the background panel that carries the
// menu bar and the toolbar, the panel loader and the return to the main panel.
//
// All panels but the about box are children of one maximised background
// panel. The main configuration panel and every window are loaded from the
// resource file when they open, placed by ShowPanel and discarded when they
// close; ShowMainPanel brings the main panel back. The program ends through
// Exit or the close box of a panel whose panel callback is PanelEvents.

#include "app/PanelIds.h"
#include "runtime/toolbar/toolbar.h"

namespace kolv {

// ---- globals of the shell (panel handles: 0 when the panel is not loaded) ----
extern int AboutHandle;   // PnlAbout: the splash, then the About box; loaded once
extern int BkgndPanel;    // PnlBackground: top level, maximised, parent of every other panel
extern int MainPanel;     // PnlMain: the main configuration panel
// Windows loaded by ShowPanel.
extern int measdisp, minmaxdisp, meandisp, meterdisp, harmonics, simdisp, loadprof, dispmode, logdisp;
extern int logpanel;        // PanelId of the open logger panel, 16 or 17
extern int menuHandle;      // the menu bar on the background panel (MainMenuBar or LoggerMenuBar)
extern ToolbarType gToolbar;  // the toolbar on the background panel; 0 when there is none
extern int inittop;         // top of the background panel, read when it is built
extern int Language;        // 0 German, 1 English, 2 Dutch, 3 French
inline constexpr int NumLanguages = 4;
inline constexpr int DefaultLanguage = 1;
extern char LanguageFile[260];  // language file of Language ("" = the resource's own English texts)

// Main-panel controls and main menu items used here.
enum : int {
    MainTimeText = 107,  // time of day, shown only while printing
    MainDateText = 108,  // date, shown only while printing
    MenuLangFirst = 41,  // 41 German .. 44 French; 41 + Language carries the check mark
    MenuLangLast = 44,
};

// Results of KolvMain besides 0 (the user ended the program).
enum : int {
    ExitNoRunTime = -1,   // the run-time could not be initialised
    ExitNoResources = 1,  // the user-interface resource could not be loaded
};

// The program: start-up steps 1 to 11 (what main() runs).
int KolvMain(int argc, char** argv);

// Registers every callback the resource binds by name, before the first
// panel loads (KolvMain does): the shell's and those of the other parts.
void RegisterCallbacks();
// The shell's own: Exit, Print, About, the language commands.
void RegisterShellCallbacks();

// Writes today's date ("%02u.%02u.%04u": day, month, year) into main-panel
// control 108 and the time ("%02u:%02u:%02u") into control 107.
int Update_Time();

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

// Menu callbacks.
void ExitProgram(int menuBar, int menuItem, void* callbackData, int panel);
void CmPrint(int menuBar, int menuItem, void* callbackData, int panel);

}  // namespace kolv

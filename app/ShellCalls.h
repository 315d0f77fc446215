#pragma once
// WAITING FOR THE SHELL: declarations of the shell, main-panel and toolbar
// calls that the display-page editor, the device-type boxes and the output
// simulation make, until those files are in the tree. Each line names the
// file that will own it; when that file arrives, this header includes it
// instead and the line goes. The tests give stand-in definitions in their
// own folder; nothing in app/ defines these.

// Run-time toolbars (runtime/toolbar/toolbar.h).
using ToolbarType = int;
int Toolbar_Hide(ToolbarType toolbar);
int Toolbar_Discard(ToolbarType toolbar);

namespace kolv {

// ---- shell (app/Kolv.h) --------------------------------------------------------
extern int BkgndPanel;        // background panel, parent of every window
extern int MainPanel;         // main configuration panel
extern int dispmode;          // display-page editor, 0 when closed
extern int simdisp;           // simulation window, 0 when closed
extern ToolbarType gToolbar;  // toolbar on the background panel, 0 when none
extern int inittop;           // top of the background panel
// Loads, places and displays a panel by resource id; 1 on success, 0 when it
// could not be loaded (the handle stays 0).
int ShowPanel(int panelId);
// Back to the main panel: 1 rebuilds menu bar and toolbar, 0 shows the hidden ones.
void ShowMainPanel(int reload);

// ---- toolbar rings (app/Toolbar.h) -----------------------------------------------
void InitToolbarDeviceAddr(ToolbarType toolbar);
void InitToolbarGateway(ToolbarType toolbar);

// ---- main panel (app/MainPanel.h, app/Pulsausgang.h) -------------------------------
void ActivateObjects();
void ShowAll();
// 3 limit output, 2 pulse output, 0 off.
int DigoutFunc(int k);
// Refill the measurand ring of output k for function f.
void SetupDigoutSel(int k, int f);
// Limit codes of both outputs checked against what the model and wiring of
// Konf offer; a code the model cannot measure is replaced as a network-type
// change replaces it.
void AdaptDigoutsToModel();

}  // namespace kolv

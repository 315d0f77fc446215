#pragma once
// The shell, toolbar and main-panel calls that the display-page editor, the
// device-type boxes and the output simulation make. The shell and the
// toolbar rings are in place; the main panel's calls below the line are
// WAITING FOR THE MAIN PANEL (app/MainPanel.h, app/Pulsausgang.h): until it
// is in the tree they are declared here, and the tests give stand-in
// definitions in their own folder; nothing in app/ defines them.

#include "app/Kolv.h"                 // BkgndPanel, MainPanel, dispmode, simdisp, gToolbar, inittop, ShowPanel, ShowMainPanel
#include "app/Standins.h"             // ActivateObjects, ShowAll (weak until the main panel lands)
#include "app/Toolbar.h"              // InitToolbarDeviceAddr, InitToolbarGateway
#include "runtime/toolbar/toolbar.h"  // Toolbar_Hide, Toolbar_Discard

namespace kolv {

// ---- waiting for the main panel ---------------------------------------------------
// 3 limit output, 2 pulse output, 0 off.
int DigoutFunc(int k);
// Refill the measurand ring of output k for function f.
void SetupDigoutSel(int k, int f);
// Limit codes of both outputs checked against what the model and wiring of
// Konf offer; a code the model cannot measure is replaced as a network-type
// change replaces it.
void AdaptDigoutsToModel();

}  // namespace kolv

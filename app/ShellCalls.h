#pragma once
// The shell, toolbar and main-panel calls that the display-page editor, the
// device-type boxes and the output simulation make.

#include "app/Shell.h"                // BkgndPanel, MainPanel, dispmode, simdisp, gToolbar, inittop, ShowPanel, ShowMainPanel
#include "app/MainPanel.h"            // ActivateObjects, ShowAll, AdaptDigoutsToModel
#include "app/Pulsausgang.h"          // DigoutFunc, SetupDigoutSel
#include "app/Toolbar.h"              // InitToolbarDeviceAddr, InitToolbarGateway
#include "runtime/toolbar/toolbar.h"  // Toolbar_Hide, Toolbar_Discard

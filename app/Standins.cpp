// STAND-INS (see Standins.h): weak definitions that the owners' own
// definitions replace at link time.

#include "app/Standins.h"

#include "app/Kolv.h"
#include "app/Toolbar.h"
#include "link/TCP_Komm.h"
#include "runtime/ui/userint.h"

#define KOLV_STANDIN __attribute__((weak))

namespace kolv {

KOLV_STANDIN char logfile[260];
KOLV_STANDIN int logdata;
KOLV_STANDIN void ActivateLogMenu(int, int, int, int, int, int) {}
KOLV_STANDIN unsigned short ResetMinMaxSave[3];

}  // namespace kolv

// ---- the selection rings of the main toolbar (app/Toolbar.h) ----
// Until the rings are filled from the address lists, gateways and modules,
// they stay empty and dimmed.

namespace kolv {

namespace {
void DimRing(ToolbarType tb, int description) {
    char desc[256];
    ToolbarDescription(BkgndPanel, description, desc, sizeof desc);
    int panel = 0, ctrl = 0;
    if (Toolbar_GetCtrlFromDescription(tb, desc, &panel, &ctrl) < 0) return;
    ClearListCtrl(panel, ctrl);
    SetCtrlAttribute(panel, ctrl, ATTR_DIMMED, 1);
}
}  // namespace

KOLV_STANDIN void InitToolbarDeviceAddr(ToolbarType toolbar) {
    Search_Result = 0;
    DimRing(toolbar, DescAddressRing);
}

KOLV_STANDIN void InitToolbarGateway(ToolbarType toolbar) {
    DimRing(toolbar, DescGatewayRing);
    DimRing(toolbar, DescModuleRing);
}

}  // namespace kolv

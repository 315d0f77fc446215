#pragma once
// The toolbars of the background panel: the main toolbar (file and device
// commands, the address ring and the gateway or module ring) and the logger
// toolbar, and the switch to the logger's menu bar and toolbar.

#include "runtime/toolbar/toolbar.h"

namespace kolv {

// Descriptions of the toolbar items: label n of the hidden ring 5 of
// PnlBackground (the localised tool tips).
enum : int {
    BkgndTipsRing = 5,
    DescAddressRing = 6,
    DescGatewayRing = 7,
    DescModuleRing = 8,
};

// Builds the main toolbar on the background panel; 0 when it cannot be made.
ToolbarType InitToolbarMain(int parentPanel);
// Builds the logger toolbar; 0 when it cannot be made.
ToolbarType InitToolbarLogger(int parentPanel);
// Refills and selects the address ring (item with description 6).
void InitToolbarDeviceAddr(ToolbarType toolbar);
// Puts the ring of the current link (gateways or modules) in the last position.
void InitToolbarGateway(ToolbarType toolbar);
// Control callbacks of the rings (commit only; return 0). The address ring
// sets DeviceAddr (RS-485) or TCPDevAddr, the gateway ring GatewayIndex, the
// module ring OstraIndex, each stored in its settings file at once; a new
// gateway or module closes the open connection. While a device request
// waits for its reply a choice changes nothing and the ring shows the current
// selection again.
int DevSelCallback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int GatewaySelCallback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int OstraSelCallback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// Switches the background panel to the logger's menu bar and toolbar and
// installs PanelEvents on the logger panel.
void LoadLoggerMenuTool(int loggerPanel);

// The description text n (label n of ring 5 of the panel); "" when missing.
void ToolbarDescription(int panel, int n, char* out, int size);

}  // namespace kolv

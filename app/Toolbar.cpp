// The main and logger toolbars of the background panel.

#include "app/Toolbar.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "app/INI_File.h"
#include "app/Kolv.h"
#include "link/Kommun.h"
#include "link/TCP_Komm.h"
#include "link/Telegrams.h"
#include "network/Gateway.h"
#include "network/Ostrabox.h"
#include "network/SelComm.h"
#include "runtime/ui/userint.h"

namespace kolv {

namespace {

// A picture button bound to a menu item, followed by a separator.
struct ToolButton {
    int description;      // label of ring 5 of PnlBackground
    const char* picture;  // picture file in the program folder
    int menuItem;         // item of the toolbar's menu bar whose callback the button runs
};

// Main toolbar, positions 1..6 (each button followed by a separator).
const ToolButton kMainButtons[] = {
    {0, "bmp\\new.bmp", 3},       // New
    {1, "bmp\\open.bmp", 4},      // Open
    {2, "bmp\\save.bmp", 6},      // Save
    {3, "bmp\\download.bmp", 8},  // Send to the device
    {4, "bmp\\upload.bmp", 10},   // Receive from the device
    {5, "bmp\\print.bmp", 12},    // Print
};
constexpr int kAddressRingWidth = 45;
constexpr int kGatewayRingWidth = 240;
constexpr int kModuleRingWidth = 280;
// The gateway ring offers the first slots only; later gateways are chosen on
// the interface page.
constexpr int kGatewayRingSlots = 16;

// Logger toolbar (items of LoggerMenuBar).
const ToolButton kLoggerButtons[] = {
    {15, "bmp\\return.bmp", 7},    // Back to the configuration
    {9, "bmp\\open.bmp", 3},       // Open logger file
    {10, "bmp\\save.bmp", 5},      // Save logger file
    {11, "bmp\\upload.bmp", 9},    // Read logger data
    {12, "bmp\\graphic.bmp", 13},  // Load profile
    {13, "bmp\\excel.bmp", 11},    // Excel export
    {14, "bmp\\find.bmp", 15},     // Find min/max
};

constexpr double kToolbarScale = 1.2;

void AppendSeparator(ToolbarType tb) {
    Toolbar_InsertItem(tb, TOOLBAR_APPEND, TOOLBAR_ITEM_SEPARATOR, 1, "", TOOLBAR_CALLBACK_NONE, 0, nullptr, nullptr,
                       nullptr);
}

void AppendButtons(ToolbarType tb, int parent, const ToolButton* rows, int count) {
    for (int i = 0; i < count; ++i) {
        char desc[256];
        ToolbarDescription(parent, rows[i].description, desc, sizeof desc);
        Toolbar_InsertItem(tb, TOOLBAR_APPEND, TOOLBAR_ITEM_BUTTON, 1, desc, TOOLBAR_CALLBACK_MENU_ITEM,
                           rows[i].menuItem, nullptr, nullptr, rows[i].picture);
        AppendSeparator(tb);
    }
}

// Appends a ring with description n and sets its width.
void AppendRing(ToolbarType tb, int parent, int n, CtrlCallbackPtr callback, int width) {
    char desc[256];
    ToolbarDescription(parent, n, desc, sizeof desc);
    int index = Toolbar_InsertItem(tb, TOOLBAR_APPEND, TOOLBAR_ITEM_RING, 1, desc,
                                   callback ? TOOLBAR_CALLBACK_CONTROL : TOOLBAR_CALLBACK_NONE, 0, callback,
                                   nullptr, nullptr);
    if (index > 0) Toolbar_SetItemAttribute(tb, index, TOOLBAR_ITEM_ATTR_WIDTH, width);
}

// The ring of the toolbar with description n: its panel and control; false
// when the toolbar has none.
bool FindRing(ToolbarType tb, int n, int* panel, int* ctrl) {
    char desc[256];
    ToolbarDescription(BkgndPanel, n, desc, sizeof desc);
    return Toolbar_GetCtrlFromDescription(tb, desc, panel, ctrl) >= 0;
}

// The address list of the current link and its current address; nullptr on
// a link without one (or a gateway slot out of range).
const int* AddressList(int** current) {
    *current = nullptr;
    if (CommType == LinkRS485) {
        *current = &DeviceAddr;
        return Devices485;
    }
    if (CommType == LinkGateway && GatewayIndex >= 0 && GatewayIndex < NumTCPSlots) {
        *current = &TCPDevAddr;
        return DevicesTCP[GatewayIndex];
    }
    return nullptr;
}

// The address an address-ring item shows, or -1.
int AddressAt(int panel, int ctrl, int position) {
    std::string label;
    if (GetLabelFromIndex(panel, ctrl, position, label) < 0) return -1;
    return std::atoi(label.c_str());
}

// Ring position of an address in the address ring; 0 when it is not there.
int AddressPosition(int panel, int ctrl, int address) {
    int count = 0;
    GetNumListItems(panel, ctrl, &count);
    for (int position = 0; position < count; ++position)
        if (AddressAt(panel, ctrl, position) == address) return position;
    return 0;
}

// Selects the item whose value is v, when the ring holds one.
void SelectValue(int panel, int ctrl, int v) {
    int position = -1;
    if (GetIndexFromValue(panel, ctrl, &position, v) >= 0 && position >= 0) SetCtrlIndex(panel, ctrl, position);
}

// Replaces the last toolbar item by an empty ring with description n.
void ReplaceLastRing(ToolbarType tb, int n, CtrlCallbackPtr callback, int width, int* panel, int* ctrl) {
    Toolbar_RemoveItem(tb, TOOLBAR_LAST);
    AppendRing(tb, BkgndPanel, n, callback, width);
    *panel = *ctrl = 0;
    if (FindRing(tb, n, panel, ctrl)) ClearListCtrl(*panel, *ctrl);
}

// Takes the choice of a gateway or module ring into index (GatewayIndex,
// OstraIndex): a new slot closes the open connection and is stored. True
// when the slot changed.
bool TakeTCPSlot(int panel, int control, int& index, int (*store)()) {
    if (RequestPending()) {
        SelectValue(panel, control, index);
        return false;
    }
    int value = 0;
    if (GetCtrlVal(panel, control, &value) < 0 || value == index) return false;
    CloseTCPConnection(AllTCPSlots);
    index = value;
    store();
    return true;
}
}  // namespace

void ToolbarDescription(int panel, int n, char* out, int size) {
    if (size <= 0) return;
    out[0] = '\0';
    std::string label;
    if (GetLabelFromIndex(panel, BkgndTipsRing, n, label) < 0) return;
    std::snprintf(out, static_cast<size_t>(size), "%s", label.c_str());
}

ToolbarType InitToolbarMain(int parentPanel) {
    ToolbarType tb = 0;
    if (Toolbar_New(parentPanel, GetPanelMenuBar(parentPanel), "", 0, 0, 1, 1, &tb) < 0) return 0;
    AppendButtons(tb, parentPanel, kMainButtons, static_cast<int>(std::size(kMainButtons)));
    AppendRing(tb, parentPanel, DescAddressRing, DevSelCallback, kAddressRingWidth);
    InitToolbarDeviceAddr(tb);
    AppendSeparator(tb);
    AppendRing(tb, parentPanel, DescGatewayRing, GatewaySelCallback, kGatewayRingWidth);
    InitToolbarGateway(tb);
    Toolbar_SetAttribute(tb, TOOLBAR_ATTR_SCALE, kToolbarScale);
    Toolbar_Display(tb);
    return tb;
}

ToolbarType InitToolbarLogger(int parentPanel) {
    ToolbarType tb = 0;
    if (Toolbar_New(parentPanel, GetPanelMenuBar(parentPanel), "", 0, 0, 1, 1, &tb) < 0) return 0;
    AppendButtons(tb, parentPanel, kLoggerButtons, static_cast<int>(std::size(kLoggerButtons)));
    Toolbar_SetAttribute(tb, TOOLBAR_ATTR_SCALE, kToolbarScale);
    Toolbar_Display(tb);
    return tb;
}

void InitToolbarDeviceAddr(ToolbarType toolbar) {
    int panel = 0, ctrl = 0;
    const bool ring = FindRing(toolbar, DescAddressRing, &panel, &ctrl);
    Search_Result = 0;
    int* current = nullptr;
    const int* list = AddressList(&current);
    // The position in the ring, not the list index: a list edited by hand may
    // have gaps.
    int selected = 0;
    if (list) {
        if (ring) ClearListCtrl(panel, ctrl);
        int position = 0;
        for (int i = 0; i < MaxBusDevices; ++i) {
            if (list[i] == 0) continue;
            Search_Result = 1;
            char label[16];
            std::snprintf(label, sizeof label, "%d", list[i]);
            if (ring) InsertListItem(panel, ctrl, -1, label, i);
            if (list[i] == *current) selected = position;
            ++position;
        }
    }
    if (!ring) return;
    if (Search_Result == 1) {
        SetCtrlIndex(panel, ctrl, selected);
        // A unit id that is not in the gateway's list gives way to the first
        // one. (A bus address stays as it is: only the interface page sets it.)
        if (CommType == LinkGateway && selected == 0) {
            TCPDevAddr = AddressAt(panel, ctrl, 0);
            NewINIFileTCP();
        }
        SetCtrlAttribute(panel, ctrl, ATTR_DIMMED, 0);
    } else {
        SetCtrlAttribute(panel, ctrl, ATTR_DIMMED, 1);
    }
}

void InitToolbarGateway(ToolbarType toolbar) {
    int panel = 0, ctrl = 0;
    if (CommType == LinkGateway) {
        ReplaceLastRing(toolbar, DescGatewayRing, GatewaySelCallback, kGatewayRingWidth, &panel, &ctrl);
        if (panel <= 0) return;
        for (int i = 0; i < kGatewayRingSlots; ++i) {
            if (GatewayIP[i][0] == '\0' || DevicesTCP[i][0] == 0) continue;
            InsertListItem(panel, ctrl, -1, GatewayName[i][0] != '\0' ? GatewayName[i] : GatewayIP[i], i);
        }
        SelectValue(panel, ctrl, GatewayIndex);
    } else if (CommType == LinkOstrabox) {
        ReplaceLastRing(toolbar, DescModuleRing, OstraSelCallback, kModuleRingWidth, &panel, &ctrl);
        if (panel <= 0) return;
        const int modules = NumOstra < 0 ? 0 : NumOstra > MaxOstraRecords ? MaxOstraRecords : NumOstra;
        for (int i = 0; i < modules; ++i) {
            const std::string label = NameOstra[i][0] != '\0'
                                          ? std::string(NameOstra[i])
                                          : std::string(MACOstra[i]) + " (" + IPOstra[i] + ")";
            InsertListItem(panel, ctrl, -1, label.c_str(), i);
        }
        SelectValue(panel, ctrl, OstraIndex);
    } else {
        if (!FindRing(toolbar, DescGatewayRing, &panel, &ctrl) && !FindRing(toolbar, DescModuleRing, &panel, &ctrl))
            return;
        ClearListCtrl(panel, ctrl);
        SetCtrlAttribute(panel, ctrl, ATTR_DIMMED, 1);
    }
}

// A choice in a ring while a device request waits for its reply (the wait
// runs the event loop) would pull the unit or the connection from under that
// request: it changes nothing, and the ring shows the current choice again.

int DevSelCallback(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    int* current = nullptr;
    AddressList(&current);
    if (RequestPending()) {
        if (current) SetCtrlIndex(panel, control, AddressPosition(panel, control, *current));
        return 0;
    }
    int position = -1;
    GetCtrlIndex(panel, control, &position);
    const int address = AddressAt(panel, control, position);
    if (address < 1 || address > MaxBusDevices) return 0;
    if (CommType == LinkRS485) {
        DeviceAddr = address;
        NewINIFile();
    } else {
        TCPDevAddr = address;
        NewINIFileTCP();
    }
    return 0;
}

int GatewaySelCallback(int panel, int control, int event, void*, int, int) {
    // The address ring then shows the devices of the newly selected gateway.
    if (event == EVENT_COMMIT && TakeTCPSlot(panel, control, GatewayIndex, NewINIFileTCP))
        InitToolbarDeviceAddr(gToolbar);
    return 0;
}

int OstraSelCallback(int panel, int control, int event, void*, int, int) {
    if (event == EVENT_COMMIT) TakeTCPSlot(panel, control, OstraIndex, NewDevINIFile);
    return 0;
}

void LoadLoggerMenuTool(int loggerPanel) {
    menuHandle = LoadLocalizedMenuBar(BkgndPanel, UirFile, LoggerMenuBar, LanguageFile);
    if (menuHandle < 0) menuHandle = 0;
    SetPanelAttribute(BkgndPanel, ATTR_WINDOW_ZOOM, VAL_MAXIMIZE);
    // The caller has discarded the main toolbar; one left over from an
    // earlier logger visit (the profile window returns here) goes now.
    Toolbar_Discard(gToolbar);
    gToolbar = InitToolbarLogger(BkgndPanel);
    ActivateMenu(1);
    InstallPanelCallback(loggerPanel, PanelEvents, nullptr);
}

}  // namespace kolv

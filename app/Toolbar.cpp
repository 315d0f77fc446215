// The main and logger toolbars of the background panel.

#include "app/Toolbar.h"

#include <cstdio>
#include <iterator>
#include <string>

#include "app/Kolv.h"
#include "link/TCP_Komm.h"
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
    // The selection rings: their callbacks and contents come with the ring
    // code (InitToolbarDeviceAddr, InitToolbarGateway).
    AppendRing(tb, parentPanel, DescAddressRing, nullptr, kAddressRingWidth);
    InitToolbarDeviceAddr(tb);
    AppendSeparator(tb);
    AppendRing(tb, parentPanel, DescGatewayRing, nullptr, kGatewayRingWidth);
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

// ---- the selection rings ----
// PLACEHOLDERS until the rings are filled from the address lists, gateways
// and modules: they stay empty and dimmed.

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

void InitToolbarDeviceAddr(ToolbarType toolbar) {
    Search_Result = 0;
    DimRing(toolbar, DescAddressRing);
}

void InitToolbarGateway(ToolbarType toolbar) {
    DimRing(toolbar, DescGatewayRing);
    DimRing(toolbar, DescModuleRing);
}

}  // namespace kolv

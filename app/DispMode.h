#pragma once
// The device's display pages: the page editor (PnlDispMode) that lays out
// every page of the wiring class as a table cell and toggles it in the
// current page mask, and the main-panel editors of display mode, lock,
// refresh time, synchronisation and tariff.
//
// Page n (1-based, counted over the pages shown for the wiring class) is bit
// (n - 1) mod 8 of byte (n - 1) div 8 of Loop (every display mode but 1) or
// User (mode 1). Of each page table, four energy pages and fourteen
// power-interval pages exist in an ind/cap and an inc/out form; only the form
// of DispMode bit 7 is shown, and each mask position means the same page in
// both forms.

#include <cstdint>

#include "app/PanelIds.h"

namespace kolv {

// ---- page tables (DispPages.cpp) ----------------------------------------------------
extern const char* const sel1ph[104][3];  // wiring class 0
extern const char* const sel3lu[168][3];  // class 1
extern const char* const sel4lu[187][3];  // class 2
inline constexpr int anzelem[3] = {104, 168, 187};
// First and last entry (1-based) of the four ind/cap energy pages and of the
// fourteen ind/cap interval pages; their inc/out forms follow directly.
inline constexpr int EnergySkip[3][2] = {{14, 17}, {18, 21}, {31, 34}};
inline constexpr int IntervalSkip[3][2] = {{42, 55}, {50, 63}, {69, 82}};
// Pages in each row of the editor's table, and rows per class.
inline constexpr int used[3][24] = {
    {1, 2, 1, 1, 1, 2, 1, 4, 4, 4, 1, 1, 7, 7, 7, 7, 7, 14, 14},
    {3, 4, 1, 1, 1, 2, 1, 4, 4, 4, 3, 3, 7, 7, 7, 7, 7, 14, 14, 14, 14, 14, 14},
    {8, 5, 3, 3, 3, 3, 1, 4, 4, 4, 6, 3, 3, 7, 7, 7, 7, 7, 14, 14, 14, 14, 14, 14},
};
inline constexpr int PageRows[3] = {19, 23, 24};
// Pages shown per class (the table less its 18 alternatives).
inline constexpr int PagesShown(int netz) { return anzelem[netz] - 18; }

// The three lines of table entry j (1-based) of a class.
const char* const* PageEntry(int netz, int j);

// Where page n (1..PagesShown) of a class sits in the editor and which table
// entry it shows in form qdisp (0 ind/cap, 1 inc/out).
struct PageCell {
    int row = 0, col = 0;  // 1-based table cell
    int entry = 0;         // 1-based table entry
    int byte = 0, bit = 0; // mask position
};
PageCell PageLayout(int netz, int qdisp, int page);

// ---- the editor's state ----------------------------------------------------------------
extern int netz;   // wiring class the open editor was built for
extern int qdisp;  // 1 when DispMode bit 7 was set when it opened

// Controls of PnlDispMode.
enum : int {
    DispTable = 2,      // pages, 14 columns
    DispPrint = 3,      // print button (hidden while printing)
    DispClear = 4,      // clear button
    DispClose = 5,      // close button (hidden while printing)
    DispModeRing = 6,   // display mode 0..3
    DispLoopTime = 11,  // loop time in seconds, 2..32
    DispUnbI = 14,      // neutral-current page shows the current unbalance
};
inline constexpr int DispColumns = 14;

// Controls of PnlMain handled here.
enum : int {
    MainRefreshRing = 66,
    MainDispModeRing = 67,
    MainSyncModeRing = 68,
    MainSyncInterval = 70,
    MainDispLock = 85,
    MainTariffRing = 90,
};

void InitDispModeSel();
void ShowMode();

// The bytes of the mask the editor changes (User in display mode 1, else Loop).
uint8_t* CurrentMask();

// Control callbacks (EVENT_COMMIT unless stated).
int CmDispMode(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// Double click and key press on table 2; returns 1 to swallow a character key.
int CmSelDisp(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmSelMode(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmSetLoopTime(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmClearMode(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmSelUnbIDisplay(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmPrintMode(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmDispModeDone(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmSelDispMode(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmLockDispMode(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmSelRefreshTime(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmSelSyncMode(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmSetSyncIntervall(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmSelHighLow(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// The sync byte after choosing sync mode m (0, 1, 2) on link type commType.
uint8_t SyncModeByte(uint8_t energyControl, int mode, int commType);

// Registers the callbacks above by the names the resource binds.
void RegisterDispModeCallbacks();

}  // namespace kolv

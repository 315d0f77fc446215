#pragma once
// The interface page (PnlInterface): the popup in which the user chooses the
// device link and sets it up, the serial settings, the RS-485 bus search and
// the device directory of the bus. One panel serves all four link types; a
// fixed table decides which controls each type shows. The page writes the
// link settings as the user changes them; the INI files are written when the
// page closes (and by the bus search, whose result is kept at once).
//
// The unit addresses known behind each gateway, DevicesTCP, are kept by the
// Modbus/TCP link (link/TCP_Komm.h), whose client callback fills them during
// the device search behind a gateway; SearchIndex and Search_Result live there
// too, shared by both searches.

namespace kolv {

inline constexpr int MaxBusDevices = 247;  // addresses 1..247

// ---- the page's controls --------------------------------------------------------
enum : int {
    IfCommType = 2,       // ring: LinkType
    IfCommPort = 3,       // ring: port number - 1
    IfTree = 4,           // gateway or module tree
    IfFirstAddrBox = 6,   // address a is box a + 5 (6..252)
    IfLastAddrBox = 252,
    IfSearchButton = 257,
    IfRange32 = 264,      // radio pair: search range 1..32 ...
    IfRange247 = 265,     // ... or 1..247
    IfBaudrate = 267,
    IfParity = 268,
    IfAutoClose = 269,
    IfRTSFlow = 271,
    IfSearchAddr = 275,   // the probed address; shown only during a search
    IfTCPPort = 276,
    IfTimeout = 283,      // seconds
    IfSaveNet = 284,      // the network page's save and cancel
    IfCancelNet = 285,
    IfClose = 286,
};
inline constexpr int IfAddrBoxOffset = 5;

// ---- globals ----------------------------------------------------------------------
// The popup's handle is `handle` (app/MainPanel.h), which the brightness popup
// uses as well; it is 0 while neither is open.
extern int bmGW, bmKo;            // bitmaps of "gateway.ico" and "ko.ico" while the page is open
extern int indexGW, indexKo;      // their image indexes in the tree
extern int CtrlMenuItems[4];      // the tree's context-menu entries: open web page, separator, add, delete

// Filled from the front; every unused entry is 0.
extern int Devices485[MaxBusDevices];
extern int Last_Device;  // highest address a search probes: 32 or 247
extern int taddr;        // the address the bus search probes

// ---- the page ---------------------------------------------------------------------
// Menu Settings > Interface: opens the page as a modal popup.
void CmSelInterface(int menuBar, int menuItem, void* callbackData, int panel);
// Shows the controls of CommType (the visibility table), then the address
// boxes exactly on RS-485.
void EnableInterfaceSelection();
// Shows or hides the address boxes with their frame, title, search button and range pair.
void DevSelect(int show);
// Shows or hides the network settings group.
void ShowNetworkConfig(int show);
// Fills the page from the link settings (and builds the gateway or module page).
void InitInterfaceSelection();

// Control callbacks of the page.
int CmSelCommType(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmSelCommPort(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmSelBaudrate(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmSelParity(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmSelPortClose(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmSelRTSFlow(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmSetCommTimeout(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CmCloseCommSel(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// The receive time-out in whole milliseconds (at least 1) for a time-out in
// seconds as the control holds it: the value as typed, not its nearest
// single-precision neighbour (0.29 s is 290 ms, 0.2999 s is 299 ms).
int TimeoutMs(float seconds);

// ---- the bus search and the tick list ----------------------------------------------
// Probes every address 1..Last_Device on the RS-485 bus and keeps those that
// answer in Devices485 (and in the main INI file). Returns 0.
int SearchAddress();
// Search button: the bus search on RS-485, the search behind the gateway on LinkGateway.
int CmSearchDevice(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// Shows the tick list of the current link: Devices485 on RS-485, else the
// selected gateway's row of DevicesTCP.
void DisplayDevSelect();
// The ticks of the page become Devices485; the first one DeviceAddr.
void GetRS485DeviceSelection();
// Range radio pair: Last_Device 32 or 247, the pair kept exclusive.
int SelDevRange(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// The ticked addresses of the page's boxes, ascending, into list (247
// entries, the rest 0). Returns how many were ticked.
int CollectDevTicks(int list[MaxBusDevices]);
// Ticks the boxes of the addresses in list (entries that are not 0), clearing the others.
void ShowDevTicks(const int list[MaxBusDevices]);

void RegisterSelCommCallbacks();

// Highest address a bus search probes: 32, or 247 for the whole range.
extern int Last_Device;

}  // namespace kolv

// The interface page: opening it, the visibility table, filling it from the
// link settings, the serial settings, the change of link type and the close
// button; the RS-485 bus search and the tick list of bus or gateway devices.

#include "network/SelComm.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/DeviceConfig.h"
#include "app/INI_File.h"
#include "app/Kolv.h"
#include "app/MainPanel.h"
#include "app/Toolbar.h"
#include "link/Kommun.h"
#include "link/TCP_Komm.h"
#include "network/Gateway.h"
#include "network/Ostrabox.h"
#include "runtime/clock.h"
#include "runtime/files/files.h"
#include "runtime/rs232/rs232.h"
#include "runtime/ui/callbacks.h"
#include "runtime/ui/userint.h"

namespace kolv {

int bmGW = 0, bmKo = 0;
int indexGW = 0, indexKo = 0;
int CtrlMenuItems[4];

namespace {

// The controls EnableInterfaceSelection walks, in this order, and whether
// each is shown on RS-232, RS-485, a gateway and a module link.
struct Visibility {
    int ctrl;
    int shown[4];
};
constexpr Visibility InterfaceCtrls[] = {
    {255, {0, 0, 1, 0}},  // gateway scan
    {280, {0, 0, 1, 0}},  // gateway page element
    {257, {0, 1, 0, 0}},  // search button (address boxes)
    {264, {0, 1, 0, 0}},  // range 1..32
    {265, {0, 1, 0, 0}},  // range 1..247
    {276, {0, 0, 1, 1}},  // TCP port
    {267, {0, 1, 0, 0}},  // baud rate
    {278, {0, 1, 0, 0}},  // RS-485 frame
    {268, {0, 1, 0, 0}},  // parity
    {277, {0, 1, 0, 0}},  // RS-485 title
    {269, {1, 1, 0, 0}},  // auto close
    {271, {0, 1, 0, 0}},  // RTS switching
    {279, {0, 1, 0, 0}},  // address boxes' title
    {253, {0, 1, 0, 0}},  // address boxes' frame
    {272, {0, 0, 1, 1}},  // network settings group
    {259, {0, 0, 1, 1}},  // DHCP on (module page: shown and dimmed)
    {266, {0, 0, 1, 1}},  // DHCP off
    {263, {0, 0, 1, 1}},  // IP address
    {262, {0, 0, 1, 1}},  // subnet mask
    {261, {0, 0, 1, 1}},  // default gateway
    {260, {0, 0, 1, 1}},  // host or module name
    {273, {0, 0, 1, 1}},  // network settings group
    {258, {0, 0, 1, 1}},  // network settings group
    {3, {1, 1, 0, 0}},    // serial port
    {4, {0, 0, 1, 1}},    // tree
    {270, {0, 0, 1, 0}},  // default password
    {254, {0, 0, 0, 1}},  // module scan
    {256, {0, 0, 1, 1}},  // network page element
    {5, {0, 0, 1, 1}},    // network page element
};
constexpr int DhcpOnEntry = 15;

constexpr int DevSelectCompanions[] = {253, 279, 257, 264, 265};
constexpr int NetworkConfigCtrls[] = {258, 272, 259, 266, 263, 262, 261, 260, 273, 270};
constexpr int TreePageCtrls[] = {5, 256, 255, 280};  // overlap the tick list

void Show(int ctrl, int show) { SetCtrlAttribute(handle, ctrl, ATTR_VISIBLE, show ? 1 : 0); }

void ShowRange() {
    SetCtrlVal(handle, IfRange32, Last_Device == 32 ? 1 : 0);
    SetCtrlVal(handle, IfRange247, Last_Device == 32 ? 0 : 1);
}

void CloseSerialPort() {
    CommPortOpen = 0;
    CloseCom(CommPort);
}

void LoadTreeImage(const char* file, int* bitmap, int* index) {
    char dir[MAX_PATHNAME_LEN], path[MAX_PATHNAME_LEN];
    GetProjectDir(dir);
    MakePathname(dir, file, path);
    GetBitmapFromFile(path, bitmap);
    *index = AddTreeImage(handle, IfTree, *bitmap);
}

}  // namespace

// ---- the page ---------------------------------------------------------------------

void CmSelInterface(int, int, void*, int) {
    if (handle > 0) return;  // a popup of the main panel is open
    if (CommPortOpen) CloseSerialPort();
    if (LoadLocalizedPanel(GetActivePanel(), UirFile, PnlInterface, LanguageFile, &handle) < 0 || handle <= 0) {
        handle = 0;
        return;
    }
    SetPanelAttribute(handle, ATTR_POPUP_STYLE, 0);
    EnableInterfaceSelection();
    InstallPopup(handle);
    for (int item = -3; item >= -8; --item) HideBuiltInCtrlMenuItem(handle, IfTree, item);
    SetCtrlVal(handle, IfCommType, CommType);
    LoadTreeImage("gateway.ico", &bmGW, &indexGW);
    LoadTreeImage("ko.ico", &bmKo, &indexKo);
    InitInterfaceSelection();
}

void EnableInterfaceSelection() {
    const int type = CommType >= LinkRS232 && CommType <= LinkOstrabox ? CommType : LinkRS232;
    for (int i = 0; i < static_cast<int>(std::size(InterfaceCtrls)); ++i) {
        const Visibility& v = InterfaceCtrls[i];
        if (i == DhcpOnEntry && type == LinkOstrabox) {
            Show(v.ctrl, 1);
            SetCtrlAttribute(handle, v.ctrl, ATTR_DIMMED, 1);
        } else {
            Show(v.ctrl, v.shown[type]);
        }
    }
    // The network page's save and cancel stay reachable on a gateway's tick list.
    Show(IfSaveNet, type == LinkGateway || type == LinkOstrabox);
    Show(IfCancelNet, type == LinkGateway || type == LinkOstrabox);
    DevSelect(CommType == LinkRS485);
}

void DevSelect(int show) {
    for (int box = IfFirstAddrBox; box <= IfLastAddrBox; ++box) Show(box, show);
    for (int c : DevSelectCompanions) Show(c, show);
}

void ShowNetworkConfig(int show) {
    for (int c : NetworkConfigCtrls) Show(c, show);
}

void InitInterfaceSelection() {
    SetCtrlVal(handle, IfTimeout, RecTimeout / 1000.0);
    if (CommType == LinkRS232 || CommType == LinkRS485) {
        SetCtrlVal(handle, IfCommPort, CommPort - 1);
        SetCtrlVal(handle, IfBaudrate, Baudrate);
        SetCtrlVal(handle, IfParity, Parity);
        SetCtrlVal(handle, IfAutoClose, AutoPortClose);
    }
    if (CommType == LinkRS485) {
        SetCtrlVal(handle, IfRTSFlow, RTSFlow);
        ShowRange();
        ShowDevTicks(Devices485);
    }
    if (CommType == LinkGateway) InitGatewaySelection();
    if (CommType == LinkOstrabox) InitOstraboxSelection();
}

int CmSelCommType(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    int type = CommType;
    GetCtrlVal(panel, control, &type);
    if (type == CommType) return 0;
    if (CommType == LinkRS485) GetRS485DeviceSelection();
    if (CommType == LinkOstrabox) LeaveOstraboxSelection();
    if (CommType == LinkGateway || CommType == LinkOstrabox)
        for (int id : CtrlMenuItems) DiscardCtrlMenuItem(handle, IfTree, id);
    // Gateway g and module g share TCP slot g: no connection made under one
    // link type may serve the other.
    CloseTCPConnection(AllTCPSlots);
    CommType = type;
    EnableInterfaceSelection();
    InitInterfaceSelection();
    return 1;
}

int CmSelCommPort(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    int v = 0;
    GetCtrlVal(panel, control, &v);
    CommPort = v + 1;
    return 0;
}

namespace {
int TakeValue(int panel, int control, int event, int& setting) {
    if (event == EVENT_COMMIT) GetCtrlVal(panel, control, &setting);
    return 0;
}
}  // namespace

int CmSelBaudrate(int panel, int control, int event, void*, int, int) {
    return TakeValue(panel, control, event, Baudrate);
}
int CmSelParity(int panel, int control, int event, void*, int, int) { return TakeValue(panel, control, event, Parity); }
int CmSelPortClose(int panel, int control, int event, void*, int, int) {
    return TakeValue(panel, control, event, AutoPortClose);
}
int CmSelRTSFlow(int panel, int control, int event, void*, int, int) {
    return TakeValue(panel, control, event, RTSFlow);
}

int TimeoutMs(float seconds) {
    // The shortest decimal that gives the float back is the value as typed;
    // the small addend keeps a whole millisecond whole after the product.
    char typed[32];
    std::snprintf(typed, sizeof typed, "%.6g", static_cast<double>(seconds));
    const double ms = std::floor(std::strtod(typed, nullptr) * 1000.0 + 1e-6);
    if (!(ms >= 1.0)) return 1;
    return ms > 65535.0 ? 65535 : static_cast<int>(ms);
}

int CmSetCommTimeout(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    float seconds = 0;
    GetCtrlVal(panel, control, &seconds);
    RecTimeout = TimeoutMs(seconds);
    return 0;
}

int CmCloseCommSel(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    if (GatewaySearchRunning()) return 0;  // the search behind a gateway ends first
    if (CommType == LinkRS485) GetRS485DeviceSelection();
    if (CommType == LinkOstrabox) Konf.setCommByte(static_cast<uint8_t>(Konf.CommByte() | 0x40));
    if (CommType == LinkRS232 || CommType == LinkRS485) CloseTCPConnection(AllTCPSlots);
    DiscardBitmap(bmGW);
    DiscardBitmap(bmKo);
    NewINIFile();
    NewINIFileTCP();
    NewDevINIFile();
    RemovePopup(0);
    DiscardPanel(handle);
    handle = 0;
    ActivateObjects();
    ShowAll();
    InitToolbarDeviceAddr(gToolbar);
    InitToolbarGateway(gToolbar);
    return 1;
}

// ---- the bus search and the tick list ----------------------------------------------

int SearchAddress() {
    if (CommPortOpen) CloseSerialPort();
    Show(IfSearchAddr, 1);
    if (InitInterface(CommPort)) {
        Search_Result = 0;
        for (int& d : Devices485) d = 0;
        SearchIndex = 0;
        for (taddr = 1; taddr <= Last_Device; ++taddr) {
            if (SearchIndex < MaxBusDevices) {
                SetCtrlVal(handle, IfSearchAddr, taddr);
                int found = Diagnose(CommPort, taddr);
                if (!found && taddr == 1) found = Diagnose(CommPort, taddr);  // the first address gets a second try
                if (found) {
                    Search_Result = 1;
                    Devices485[SearchIndex++] = taddr;
                }
            }
            Delay(0.01);
        }
        CloseSerialPort();
        EnableInterfaceSelection();
        NewINIFile();
    }
    Show(IfSearchAddr, 0);
    DisplayDevSelect();
    return 0;
}

int CmSearchDevice(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    if (CommType == LinkRS485) SearchAddress();
    else if (CommType == LinkGateway) SearchGatewayDevices();
    return 0;
}

void DisplayDevSelect() {
    DevSelect(1);
    for (int c : TreePageCtrls) Show(c, 0);
    ShowRange();
    static const int none[MaxBusDevices] = {};
    const bool gatewayRow = GatewayIndex >= 0 && GatewayIndex < NumTCPSlots;
    ShowDevTicks(CommType == LinkRS485 ? Devices485 : gatewayRow ? DevicesTCP[GatewayIndex] : none);
}

int CollectDevTicks(int list[MaxBusDevices]) {
    int n = 0;
    for (int i = 0; i < MaxBusDevices; ++i) list[i] = 0;
    for (int box = IfFirstAddrBox; box <= IfLastAddrBox; ++box) {
        int ticked = 0;
        GetCtrlVal(handle, box, &ticked);
        if (ticked) list[n++] = box - IfAddrBoxOffset;
    }
    return n;
}

void ShowDevTicks(const int list[MaxBusDevices]) {
    for (int box = IfFirstAddrBox; box <= IfLastAddrBox; ++box) SetCtrlVal(handle, box, 0);
    for (int i = 0; i < MaxBusDevices; ++i)
        if (list[i] >= 1 && list[i] <= MaxBusDevices) SetCtrlVal(handle, list[i] + IfAddrBoxOffset, 1);
}

void GetRS485DeviceSelection() {
    if (CollectDevTicks(Devices485) > 0) DeviceAddr = Devices485[0];
}

int SelDevRange(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    int v = 0;
    GetCtrlVal(panel, control, &v);
    if (control == IfRange32) Last_Device = v ? 32 : 247;
    else Last_Device = v ? 247 : 32;
    ShowRange();
    return 0;
}

void RegisterSelCommCallbacks() {
    RT_REGISTER_CALLBACK(CmSelInterface);
    RT_REGISTER_CALLBACK(CmSelCommType);
    RT_REGISTER_CALLBACK(CmSelCommPort);
    RT_REGISTER_CALLBACK(CmSelBaudrate);
    RT_REGISTER_CALLBACK(CmSelParity);
    RT_REGISTER_CALLBACK(CmSelPortClose);
    RT_REGISTER_CALLBACK(CmSelRTSFlow);
    RT_REGISTER_CALLBACK(CmSetCommTimeout);
    RT_REGISTER_CALLBACK(CmCloseCommSel);
    RT_REGISTER_CALLBACK(CmSearchDevice);
    RT_REGISTER_CALLBACK(SelDevRange);
}

}  // namespace kolv

// The gateway page of the interface page: the known list shown as a tree,
// discovery by broadcast on UDP port 3250, the settings of the selected
// gateway and the configuration text that changes them.

#include "network/Gateway.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/MainPanel.h"
#include "app/PanelIds.h"
#include "app/Shell.h"
#include "link/Kommun.h"
#include "link/Messages.h"
#include "link/TCP_Komm.h"
#include "network/GatewayWire.h"
#include "network/Ostrabox.h"
#include "network/SelComm.h"
#include "runtime/clock.h"
#include "runtime/launch/launch.h"
#include "runtime/sockets/sockets.h"
#include "runtime/ui/callbacks.h"
#include "runtime/ui/userint.h"

namespace kolv {

namespace {

constexpr std::uint32_t LimitedBroadcast = 0xFFFFFFFFu;
constexpr int ReplyWaitMs = 500;
constexpr char GatewayScanRequest[12] = "Module Scan";  // with its NUL: 12 bytes
constexpr unsigned TreeGrey = 0xA0A0A0;

// Messages (heading, text).
constexpr int ErrBadIP[2] = {11, 17};
constexpr int ErrBadSubnet[2] = {12, 18};
constexpr int ErrBadGateway[2] = {13, 19};
constexpr int ErrTargetNoReply[2] = {10, 2};

char buf[MaxGatewayRecords][1100];  // receive slots of the scan replies; slot 0 the configuration's answer
int err[MaxGatewayRecords + 1];     // receive results of the scan and the last socket error
int udpHandle = 0;
char SendConfig[256];

// Copies value into a field, cut to fit.
template <std::size_t N>
void setText(char (&field)[N], const char* value) {
    const std::size_t n = value ? strnlen(value, N - 1) : 0;
    std::memmove(field, value ? value : "", n);
    field[n] = '\0';
}

void wipe(void* p, std::size_t n) {
    volatile unsigned char* b = static_cast<volatile unsigned char*>(p);
    while (n--) *b++ = 0;
}

bool handMade(const GatewayRecord& r) { return std::strcmp(r.MAC, HandMadeMAC) == 0; }
bool validIndex(int g) { return g >= 0 && g < NumGateways; }

void refreshCopies(int g) {
    setText(GatewayIP[g], NBD[g].IP);
    setText(GatewayMAC[g], NBD[g].MAC);
    setText(GatewayName[g], NBD[g].HN);
}

void communicationError(int code) { MessagePopup("Communication error !", UDPErrorString(code)); }

// The page's commands wait while the device search runs (its events are
// processed meanwhile).
bool busy() { return GatewaySearchRunning(); }

// Applies a selected tree item: gateway settings or the "Devices" tick list.
void applySelection(int item) {
    if (item < 0 || item >= 2 * NumGateways) return;
    GatewayIndex = item / 2;
    SelIndex = item;
    if (item % 2) {
        DeviceSelection = 1;
        ShowNetworkConfig(0);
        DisplayDevSelect();
    } else {
        DeviceSelection = 0;
        ShowGatewayConfig();
    }
}

// Shows the selected item again from the records: on a "Devices" node its
// tick list (not the gateway's fields), else the gateway's settings.
void showSelected() {
    if (DeviceSelection)
        DisplayDevSelect();
    else
        ShowGatewayConfig();
}

// Deletes the selected gateway: later entries, their copies and their rows
// of DevicesTCP move down; the last entry is cleared.
void deleteGateway() {
    if (NumGateways <= 0 || !validIndex(GatewayIndex)) return;
    // Connection slots do not move with the rows: no slot may keep talking
    // to the gateway that was there before.
    CloseTCPConnection(AllTCPSlots);
    for (int i = GatewayIndex + 1; i < NumGateways; ++i) {
        NBD[i - 1] = NBD[i];
        refreshCopies(i - 1);
        std::memcpy(DevicesTCP[i - 1], DevicesTCP[i], sizeof DevicesTCP[i]);
    }
    const int last = NumGateways - 1;
    NBD[last] = NBDdef;
    GatewayIP[last][0] = GatewayMAC[last][0] = GatewayName[last][0] = '\0';
    std::memset(DevicesTCP[last], 0, sizeof DevicesTCP[last]);
    --NumGateways;
    SelIndex = 0;
    GatewayIndex = 0;
    DeviceSelection = 0;
    DisplayGatewayTree();
    ShowGatewayConfig();
}

// Opens the gateway's web page; only for a valid dotted address.
void openWebPage(int g) {
    if (!validIndex(g)) return;
    char ip[16];
    if (!CheckIP(NBD[g].IP, ip)) return;
    InetLaunchDefaultWebBrowser(ip);  // opens "http://<ip>/"
}

// Reads a text control into out (cut to its size).
template <std::size_t N>
void readText(int ctrl, char (&out)[N]) {
    std::string s;
    GetCtrlVal(handle, ctrl, s);
    setText(out, s.c_str());
}

// The acknowledgement of a configuration text: the first datagram of at
// most len bytes within 500 ms of the send that is not our own broadcast
// coming back (sent from this machine to the socket's own port).
bool awaitAcknowledgement(int len) {
    const double deadline = Timer() + ReplyWaitMs / 1000.0;
    const int ownPort = UDPLocalPort(udpHandle);
    for (;;) {
        const int left = static_cast<int>((deadline - Timer()) * 1000.0);
        if (left <= 0) return false;
        std::memset(buf[0], 0, sizeof buf[0]);
        int n = 0, port = 0;
        std::uint32_t from = 0;
        if (UDPRead(udpHandle, buf[0], len, left, &n, &from, &port) != 0) {
            if (n > len) continue;  // longer than an answer can be: not it
            return false;
        }
        if (port == ownPort && UDPIsOwnAddress(from)) continue;  // our own broadcast
        return true;
    }
}

}  // namespace

// ---- building the page ---------------------------------------------------------

void InitGatewaySelection() {
    SetCtrlVal(handle, GwTCPPort, TCPPort);
    SetCtrlVal(handle, GwDefaultPassword, 1);
    // The host name and the addresses hold no more than their fields.
    SetCtrlAttribute(handle, GwIP, ATTR_MAX_ENTRY_LENGTH, 15);
    SetCtrlAttribute(handle, GwSubnetMask, ATTR_MAX_ENTRY_LENGTH, 15);
    SetCtrlAttribute(handle, GwDefaultGateway, ATTR_MAX_ENTRY_LENGTH, 15);
    SetCtrlAttribute(handle, GwHostName, ATTR_MAX_ENTRY_LENGTH, 29);

    const int labels[4] = {0, -1, 1, 2};  // open web page, separator, add, delete
    for (int i = 0; i < 4; ++i) {
        std::string text;
        if (labels[i] >= 0) GetLabelFromIndex(handle, GwMenuTexts, labels[i], text);
        CtrlMenuItems[i] = NewCtrlMenuItem(handle, GwTree, labels[i] >= 0 ? text.c_str() : "", -1,
                                           MenuContextHandling, nullptr);
    }

    NBDdef = GatewayRecord{};
    DeviceSelection = 0;
    GatewayIndex = 0;
    SelIndex = 0;
    if (NumGateways < 0 || NumGateways > MaxGatewayRecords) NumGateways = 0;
    for (int i = 0; i < NumGateways; ++i) {
        setText(NBD[i].IP, GatewayIP[i]);
        setText(NBD[i].MAC, GatewayMAC[i]);
        setText(NBD[i].HN, GatewayName[i]);
        NBD[i].Online = 0;
    }
    CmModuleScan(handle, GwScanButton, EVENT_COMMIT, nullptr, 0, 0);
    SetCtrlIndex(handle, GwTree, 0);
}

int CmModuleScan(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT || busy()) return 0;
    int popup = 0;
    if (LoadLocalizedPanel(0, UirFile, PnlBusy, LanguageFile, &popup) >= 0 && popup > 0) {
        SetCtrlVal(popup, BusyText, "Scanning for Gateways...");
        InstallPopup(popup);
    }
    CheckGateways();
    // The scan selects item 0, in the tree as in the settings shown.
    GatewayIndex = 0;
    SelIndex = 0;
    DeviceSelection = 0;
    DisplayGatewayTree();
    ShowGatewayConfig();
    if (popup > 0) {
        RemovePopup(0);
        DiscardPanel(popup);
    }
    return 1;
}

int GatewayScan() {
    for (auto& r : NBDscan) r = NBDdef;
    NumGatewaysScan = 0;
    err[MaxGatewayRecords] = UDPOpen(0, &udpHandle);
    if (err[MaxGatewayRecords] != 0) {
        communicationError(err[MaxGatewayRecords]);
        return 0;
    }
    err[MaxGatewayRecords] = UDPWrite(udpHandle, GatewayScanRequest, sizeof GatewayScanRequest, LimitedBroadcast,
                                      GatewayUdpPort);
    if (err[MaxGatewayRecords] != 0) {
        communicationError(err[MaxGatewayRecords]);
        UDPClose(udpHandle);
        return 0;
    }
    // Replies until one read waits 500 ms in vain. Only the bytes received
    // count; a datagram that is too long or is no gateway's reply is
    // skipped, and so is our own request should it come back.
    const int ownPort = UDPLocalPort(udpHandle);
    int slot = 0;
    while (slot < MaxGatewayRecords) {
        std::memset(buf[slot], 0, sizeof buf[slot]);
        int n = 0, port = 0;
        std::uint32_t from = 0;
        err[slot] = UDPRead(udpHandle, buf[slot], GatewayReplyMax, ReplyWaitMs, &n, &from, &port);
        if (err[slot] != 0) {
            if (n > GatewayReplyMax) continue;  // oversize: skipped, not the end
            break;
        }
        if (port == ownPort && UDPIsOwnAddress(from)) continue;
        if (!ParseGatewayReply(buf[slot], n, NBDscan[slot])) continue;
        ++slot;
    }
    UDPClose(udpHandle);
    udpHandle = 0;
    NumGatewaysScan = slot;
    return NumGatewaysScan;
}

void CheckGateways() {
    GatewayScan();
    const int known = NumGateways;
    bool moved = false;
    for (int i = 0; i < known; ++i) {
        for (int j = 0; j < NumGatewaysScan; ++j) {
            if (std::strcmp(NBDscan[j].MAC, NBD[i].MAC) != 0) continue;
            if (std::strcmp(NBD[i].IP, NBDscan[j].IP) != 0) moved = true;
            NBD[i] = NBDscan[j];
            refreshCopies(i);
        }
    }
    for (int j = 0; j < NumGatewaysScan && NumGateways < MaxGatewayRecords; ++j) {
        bool match = false;
        for (int i = 0; i < known && !match; ++i) match = std::strcmp(NBDscan[j].MAC, NBD[i].MAC) == 0;
        if (match) continue;
        NBD[NumGateways] = NBDscan[j];
        refreshCopies(NumGateways);
        ++NumGateways;
    }
    // A gateway found at a new address: no connection may stay on the old one.
    if (moved) CloseTCPConnection(AllTCPSlots);
}

void DisplayGatewayTree() {
    ClearListCtrl(handle, GwTree);
    SetCtrlAttribute(handle, GwTree, ATTR_TREE_1904, 1);
    SetCtrlAttribute(handle, GwTree, ATTR_TREE_1901, 1);
    std::string prefix, devices;
    GetLabelFromIndex(handle, GwMenuTexts, 3, prefix);
    GetLabelFromIndex(BkgndPanel, BkgndTexts, BkgndDevicesLabel, devices);
    for (int g = 0; g < NumGateways; ++g) {
        const GatewayRecord& r = NBD[g];
        const char* name = !handMade(r) ? r.MAC : r.HN[0] ? r.HN : r.IP;
        const std::string label = prefix + ": " + name;
        const int item = InsertTreeItem(handle, GwTree, VAL_SIBLING, -1, VAL_LAST, label.c_str(), "Gateway", nullptr, g);
        SetTreeItemAttribute(handle, GwTree, item, ATTR_IMAGE_INDEX, indexGW);
        SetTreeItemAttribute(handle, GwTree, item, 1621, 0);
        SetTreeItemAttribute(handle, GwTree, item, 1955, 32);
        SetTreeItemAttribute(handle, GwTree, item, 1957, 0);
        SetTreeItemAttribute(handle, GwTree, item, 1958, 0);
        if (!handMade(r) && r.Online == 1) {
            SetTreeItemAttribute(handle, GwTree, item, ATTR_LABEL_COLOR, 0);
            SetTreeItemAttribute(handle, GwTree, item, ATTR_LABEL_BOLD, 1);
        } else {
            SetTreeItemAttribute(handle, GwTree, item, ATTR_LABEL_COLOR, static_cast<int>(TreeGrey));
        }
        const int child =
            InsertTreeItem(handle, GwTree, VAL_CHILD, item, VAL_LAST, devices.c_str(), "Devices", nullptr, g);
        SetTreeItemAttribute(handle, GwTree, child, ATTR_IMAGE_INDEX, indexKo);
        SetTreeItemAttribute(handle, GwTree, child, ATTR_LABEL_COLOR, 0);
    }
    if (NumGateways > 0) SetCtrlIndex(handle, GwTree, SelIndex);
}

int ShowGatewayConfig() {
    if (NumGateways == 0 || !validIndex(GatewayIndex)) return 0;
    DevSelect(0);
    ShowNetworkConfig(1);
    for (int c : {GwTitle, GwFrame, GwScanButton, GwHint, GwDefaultPassword}) SetCtrlAttribute(handle, c, ATTR_VISIBLE, 1);
    const GatewayRecord& r = NBD[GatewayIndex];
    SetCtrlVal(handle, GwIP, r.IP);
    SetCtrlVal(handle, GwHostName, r.HN);
    const bool live = !handMade(r) && r.Online == 1;
    if (live) {
        SetCtrlVal(handle, GwSubnetMask, r.SN);
        SetCtrlVal(handle, GwDefaultGateway, r.GW);
        const int on = std::strcmp(r.DHCP, "ON") == 0;
        SetCtrlVal(handle, GwDhcpOn, on);
        SetCtrlVal(handle, GwDhcpOff, !on);
    } else {
        SetCtrlVal(handle, GwSubnetMask, "");
        SetCtrlVal(handle, GwDefaultGateway, "");
        SetCtrlVal(handle, GwDhcpOn, 0);
        SetCtrlVal(handle, GwDhcpOff, 0);
    }
    for (int c : {GwSubnetMask, GwDefaultGateway, GwDhcpOn, GwDhcpOff}) SetCtrlAttribute(handle, c, ATTR_DIMMED, !live);
    return 1;
}

// ---- selection ----------------------------------------------------------------

int CmSelTreeItem(int panel, int control, int event, void*, int eventData1, int eventData2) {
    if (busy()) return 0;
    if (event == EVENT_LEFT_CLICK) {
        int item = -1, area = VAL_NOWHERE, column = 0;
        GetIndexFromPoint(panel, control, MakePoint(eventData2, eventData1), &item, &area, &column);
        if (CommType == LinkOstrabox) {
            if (area == VAL_ITEM_LABEL_AREA) OstraSelectItem(item);
            return 0;
        }
        if (area == VAL_ITEM_LABEL_AREA && item >= 0 && item != SelIndex) applySelection(item);
    } else if (event == EVENT_KEYPRESS && (eventData1 == VAL_UP_ARROW_VKEY || eventData1 == VAL_DOWN_ARROW_VKEY)) {
        PostDeferredCall(GetSelChange, nullptr);
    }
    return 0;
}

void GetSelChange(void*) {
    if (!handle || busy()) return;
    int item = 0;
    GetCtrlAttribute(handle, GwTree, ATTR_CTRL_INDEX, &item);
    if (CommType == LinkOstrabox) {
        OstraSelectItem(item);
        return;
    }
    if (item != SelIndex) applySelection(item);
    SetCtrlIndex(handle, GwTree, SelIndex);
}

// ---- context menu --------------------------------------------------------------

void MenuContextHandling(int, int, int itemId, void*) {
    if (busy()) return;
    if (DeviceSelection) {
        AdoptDevSelect();
        DeviceSelection = 0;
    }
    // The command acts on the item the menu was opened on: the settings
    // shown follow it first.
    int active = 0;
    GetCtrlAttribute(handle, GwTree, ATTR_CTRL_INDEX, &active);
    if (active >= 0 && active < 2 * NumGateways) {
        GatewayIndex = active / 2;
        if (active != SelIndex || active % 2 != DeviceSelection) applySelection(active);
    }
    while (itemId > 4) itemId -= 4;
    switch (itemId) {
        case 1: openWebPage(GatewayIndex); break;
        case 3: CmAddGateway(); break;
        case 4: deleteGateway(); break;
        default: break;
    }
}

int CmAddGateway() {
    if (NumGateways >= MaxGatewayRecords) return 0;
    const int n = NumGateways;
    NBD[n] = NBDdef;
    setText(NBD[n].IP, "10.1.1.0");
    setText(NBD[n].MAC, HandMadeMAC);
    refreshCopies(n);
    GatewayIndex = n;
    SelIndex = 2 * n;
    ++NumGateways;
    DeviceSelection = 0;
    DisplayGatewayTree();
    SetCtrlIndex(handle, GwTree, SelIndex);
    ShowGatewayConfig();
    return 1;
}

// ---- settings -----------------------------------------------------------------

int CmTCPPortSelect(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT || busy()) return 0;
    int port = TCPPort;
    GetCtrlVal(panel, control, &port);
    if (port != TCPPort) CloseTCPConnection(AllTCPSlots);  // no connection stays on the old port
    TCPPort = port;
    return 0;
}

int CmDHCP(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT || busy()) return 0;
    int v = 0;
    GetCtrlVal(panel, control, &v);
    SetCtrlVal(panel, control == GwDhcpOn ? GwDhcpOff : GwDhcpOn, !v);
    return 0;
}

int CheckNetworkSettings(int mode) {
    if (NumGateways == 0) return 1;
    if (!validIndex(GatewayIndex)) return 0;
    char ip[16], sn[16], gw[16], text[64];
    readText(GwIP, text);
    if (!CheckIP(text, ip)) {
        Error(ErrBadIP[0], ErrBadIP[1]);
        return 0;
    }
    char hn[30];
    readText(GwHostName, hn);
    hn[std::strcspn(hn, " ;")] = '\0';
    if (mode == 2) {
        readText(GwSubnetMask, text);
        if (!CheckIP(text, sn)) {
            Error(ErrBadSubnet[0], ErrBadSubnet[1]);
            return 0;
        }
        readText(GwDefaultGateway, text);
        if (!CheckIP(text, gw)) {
            Error(ErrBadGateway[0], ErrBadGateway[1]);
            return 0;
        }
    }
    GatewayRecord& s = NBDscan[GatewayIndex];
    if (mode == 2) {
        setText(s.GW, gw);
        setText(s.SN, sn);
    }
    setText(s.IP, ip);
    setText(s.HN, hn);
    return 1;
}

int AskForPassword() {
    GatewayRecord& r = NBD[GatewayIndex];
    int useDefault = 0;
    GetCtrlVal(handle, GwDefaultPassword, &useDefault);
    if (useDefault) {
        setText(r.Password, DefaultGatewayPassword.c_str());
        return 1;
    }
    int popup = 0;
    if (LoadLocalizedPanel(0, UirFile, PnlPassword, LanguageFile, &popup) < 0 || popup <= 0) return 0;
    PasswordCtrl_ConvertFromString(popup, PwText);
    PasswordCtrl_SetAttribute(popup, PwText, ATTR_PASSWORD_MASK_CHARACTER, 42);
    PasswordCtrl_SetAttribute(popup, PwText, ATTR_PASSWORD_MAX_LENGTH, MaxGatewayPassword);
    InstallPopup(popup);
    SetActiveCtrl(popup, PwText);
    int result = 0;
    for (;;) {
        int p = 0, c = 0;
        if (GetUserEvent(1, &p, &c) != EVENT_COMMIT) continue;
        if (p != popup) continue;
        if (c == PwCancel) break;
        if (c != PwOK) continue;
        std::string entered;
        PasswordCtrl_GetAttribute(popup, PwText, ATTR_PASSWORD_VAL, entered);
        // ";" ends a field of the configuration text: such a password cannot be sent.
        if (entered.find(';') != std::string::npos || entered.size() > MaxGatewayPassword) {
            wipe(entered.data(), entered.size());
            continue;
        }
        setText(r.Password, entered.c_str());
        wipe(entered.data(), entered.size());
        result = 1;
        break;
    }
    PasswordCtrl_SetAttribute(popup, PwText, ATTR_PASSWORD_VAL, "");
    RemovePopup(0);
    DiscardPanel(popup);
    return result;
}

int SetGatewayConfig() {
    if (!CheckNetworkSettings(2)) return 0;
    if (NumGateways == 0) return 1;
    const int g = GatewayIndex;
    GatewayRecord& s = NBDscan[g];
    int on = 0;
    GetCtrlVal(handle, GwDhcpOn, &on);
    setText(s.DHCP, on ? "ON" : "OFF");
    GatewayRecord& r = NBD[g];
    if (!std::strcmp(s.IP, r.IP) && !std::strcmp(s.SN, r.SN) && !std::strcmp(s.GW, r.GW) &&
        !std::strcmp(s.HN, r.HN) && !std::strcmp(s.DHCP, r.DHCP))
        return 1;  // nothing to send

    if (!AskForPassword()) return 0;
    // The text carries the new settings; the record takes them only once the
    // gateway has acknowledged them.
    GatewayRecord next = r;
    setText(next.IP, s.IP);
    setText(next.SN, s.SN);
    setText(next.GW, s.GW);
    setText(next.HN, s.HN);
    setText(next.DHCP, s.DHCP);
    const int len = BuildGatewayConfigText(next, r.Password, SendConfig, sizeof SendConfig);
    wipe(r.Password, sizeof r.Password);
    wipe(next.Password, sizeof next.Password);
    int result = 0;
    if (len < 0) {
        communicationError(10040);
    } else if ((err[MaxGatewayRecords] = UDPOpen(GatewayUdpPort, &udpHandle)) != 0) {
        communicationError(err[MaxGatewayRecords]);
    } else {
        err[MaxGatewayRecords] = UDPWrite(udpHandle, SendConfig, len + 1, LimitedBroadcast, GatewayUdpPort);
        if (err[MaxGatewayRecords] != 0) {
            communicationError(err[MaxGatewayRecords]);
        } else if (!awaitAcknowledgement(len + 1)) {
            Error(ErrTargetNoReply[0], ErrTargetNoReply[1]);
        } else {
            const bool moved = std::strcmp(r.IP, next.IP) != 0;
            r = next;
            refreshCopies(g);
            if (moved) CloseTCPConnection(AllTCPSlots);
            result = 1;
        }
        UDPClose(udpHandle);
        udpHandle = 0;
    }
    wipe(SendConfig, sizeof SendConfig);
    wipe(buf[0], sizeof buf[0]);
    return result;
}

int SaveGatewayConfig() {
    if (!CheckNetworkSettings(1)) return 0;
    if (NumGateways == 0) return 1;
    const int g = GatewayIndex;
    GatewayRecord& s = NBDscan[g];
    GatewayRecord& r = NBD[g];
    if (!std::strcmp(s.IP, r.IP) && !std::strcmp(s.HN, r.HN)) return 1;
    if (std::strcmp(s.IP, r.IP) != 0) CloseTCPConnection(AllTCPSlots);
    setText(r.IP, s.IP);
    setText(r.HN, s.HN);
    setText(r.MAC, HandMadeMAC);
    refreshCopies(g);
    return 1;
}

int GatewayModificationCheck() {
    if (DeviceSelection) {
        AdoptDevSelect();
        return 1;
    }
    int ok = 0;
    if (NumGateways == 0 || !validIndex(GatewayIndex) || handMade(NBD[GatewayIndex]) || NBD[GatewayIndex].Online == 0)
        ok = SaveGatewayConfig();
    else
        ok = SetGatewayConfig();
    if (!ok) return 0;
    DisplayGatewayTree();
    return 1;
}

int CmSaveNetData(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT || busy()) return 0;
    if (CommType == LinkOstrabox) return OstraSaveNetData();
    if (CommType != LinkGateway) return 0;
    if (!GatewayModificationCheck()) return 1;  // refused: the page keeps what was typed
    showSelected();
    return 0;
}

int CmCancelNetData(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT || busy()) return 0;
    if (CommType == LinkOstrabox) {
        OstraCancelNetData();
        return 0;
    }
    if (CommType != LinkGateway) return 0;
    showSelected();
    return 0;
}

void RegisterGatewayCallbacks() {
    // The built-in password gives way to the one the environment sets.
    const char* password = std::getenv("KOLVDESK_GATEWAY_PASSWORD");
    DefaultGatewayPassword = password && *password ? std::string(password).substr(0, MaxGatewayPassword)
                                                   : std::string(BuiltInGatewayPassword);
    RT_REGISTER_CALLBACK(CmModuleScan);
    RT_REGISTER_CALLBACK(CmTCPPortSelect);
    RT_REGISTER_CALLBACK(CmDHCP);
    RT_REGISTER_CALLBACK(CmSelTreeItem);
    RT_REGISTER_CALLBACK(CmSaveNetData);
    RT_REGISTER_CALLBACK(CmCancelNetData);
}

}  // namespace kolv

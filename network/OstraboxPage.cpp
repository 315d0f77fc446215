// The module page of the interface page: the known modules as a flat tree,
// discovery by broadcast on UDP port 5001, the settings of the selected
// module, the 75-byte configuration record that changes them, and modules
// entered by hand after their MAC address.

#include "network/Ostrabox.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/MainPanel.h"
#include "app/PanelIds.h"
#include "app/Shell.h"
#include "link/Messages.h"
#include "link/TCP_Komm.h"
#include "network/Gateway.h"
#include "network/GatewayWire.h"
#include "network/OstraWire.h"
#include "network/SelComm.h"
#include "runtime/clock.h"
#include "runtime/launch/launch.h"
#include "runtime/sockets/sockets.h"
#include "runtime/ui/callbacks.h"
#include "runtime/ui/userint.h"

namespace kolv {


namespace {

constexpr std::uint32_t LimitedBroadcast = 0xFFFFFFFFu;
constexpr int ScanReadMs = 100;
constexpr int AnswerWaitMs = 500;
constexpr int MaxDropped = 256;  // datagrams skipped before a scan or an exchange gives up
constexpr int ModbusPort = 502;
constexpr unsigned TreeGrey = 0xA0A0A0;

// Messages (heading, text).
constexpr int ErrTargetNoReply[2] = {10, 2};
constexpr int ErrBadIP[2] = {11, 17};
constexpr int ErrBadSubnet[2] = {12, 18};
constexpr int ErrBadGateway[2] = {13, 19};
constexpr int ErrBadMAC[2] = {14, 20};

int udpHandle = 0;
char SendConfig[OstraDatagramLen + 1];
// Every datagram is read whole, so that its true length counts.
char rxbuf[65536];

template <std::size_t N>
void setText(char (&field)[N], const char* value) {
    const std::size_t n = value ? strnlen(value, N - 1) : 0;
    std::memmove(field, value ? value : "", n);
    field[n] = '\0';
}

bool validIndex(int i) { return i >= 0 && i < NumOstra; }

void refreshCopies(int i) {
    setText(IPOstra[i], OstraDev[i].IP);
    setText(MACOstra[i], OstraDev[i].MAC);
    setText(GatewayOstra[i], OstraDev[i].Gateway);
    setText(SubOstra[i], OstraDev[i].SubMask);
    setText(DHCPOstra[i], OstraDev[i].DHCP);
    setText(NameOstra[i], OstraDev[i].Name);
}

void clearCopies(int i) {
    IPOstra[i][0] = MACOstra[i][0] = GatewayOstra[i][0] = SubOstra[i][0] = DHCPOstra[i][0] = NameOstra[i][0] = '\0';
}

int busyPopup(const char* text) {
    int popup = 0;
    if (LoadLocalizedPanel(0, UirFile, PnlBusy, LanguageFile, &popup) < 0 || popup <= 0) return 0;
    SetCtrlVal(popup, 2, text);
    InstallPopup(popup);
    return popup;
}

void removeBusy(int popup) {
    if (popup <= 0) return;
    RemovePopup(0);
    DiscardPanel(popup);
}

// Highlights the selected module in the tree; the tree's selected item is
// the module's index.
void highlight() {
    SelIndex = OstraIndex;
    if (validIndex(OstraIndex)) SetCtrlIndex(handle, OsTree, OstraIndex);
}

// Reads a text control into out (cut to its size).
template <std::size_t N>
void readText(int panel, int ctrl, char (&out)[N]) {
    std::string s;
    GetCtrlVal(panel, ctrl, s);
    setText(out, s.c_str());
}

// A dotted address of the page in its plain form ("010.1.1.1" -> "10.1.1.1").
bool readAddress(int ctrl, char (&out)[16]) {
    char text[64];
    readText(handle, ctrl, text);
    return CheckIP(text, out) == 1;
}

bool sameSettings(const OstraboxRecord& a, const OstraboxRecord& b) {
    return !std::strcmp(a.IP, b.IP) && !std::strcmp(a.SubMask, b.SubMask) && !std::strcmp(a.Gateway, b.Gateway) &&
           !std::strcmp(a.Name, b.Name) && !std::strcmp(a.DHCP, b.DHCP);
}

void takeSettings(OstraboxRecord& to, const OstraboxRecord& from) {
    setText(to.IP, from.IP);
    setText(to.SubMask, from.SubMask);
    setText(to.Gateway, from.Gateway);
    setText(to.Name, from.Name);
    setText(to.DHCP, from.DHCP);
}

// Reads one datagram into rxbuf within timeoutMs; its length, or -1 on a
// time-out or error. Our own broadcast coming back counts as 0 (skipped).
int readDatagram(int timeoutMs) {
    int n = 0, port = 0;
    std::uint32_t from = 0;
    if (UDPRead(udpHandle, rxbuf, sizeof rxbuf, timeoutMs, &n, &from, &port) != 0) return -1;
    if (port == UDPLocalPort(udpHandle) && UDPIsOwnAddress(from)) return 0;
    return n;
}

// The answer to a configuration record: within 500 ms of the send, a
// well-formed record that carries the module's MAC. Anything else that
// arrives meanwhile is skipped (at most MaxDropped datagrams).
bool awaitAnswer(const char* mac) {
    std::memset(ebuf[0], 0, sizeof ebuf[0]);
    const double deadline = Timer() + AnswerWaitMs / 1000.0;
    for (int dropped = 0; dropped < MaxDropped; ++dropped) {
        const int left = static_cast<int>((deadline - Timer()) * 1000.0);
        if (left <= 0) return false;
        const int n = readDatagram(left);
        if (n < 0) return false;
        OstraboxRecord answer;
        if (ParseOstraboxDatagram(rxbuf, n, answer) && !std::strcmp(answer.MAC, mac)) {
            std::memcpy(ebuf[0], rxbuf, OstraDatagramLen);
            return true;
        }
    }
    return false;
}

void openWebPage() {
    if (!validIndex(OstraIndex)) return;
    if (InetLaunchDefaultWebBrowser(OstraDev[OstraIndex].IP) == -1) Error(ErrBadIP[0], ErrBadIP[1]);
}

void deleteModule() {
    if (NumOstra <= 0 || !validIndex(OstraIndex)) return;
    // Connection slots do not move with the entries: none may stay on the
    // module that was there before.
    CloseTCPConnection(AllTCPSlots);
    for (int i = OstraIndex + 1; i < NumOstra; ++i) {
        OstraDev[i - 1] = OstraDev[i];
        refreshCopies(i - 1);
    }
    const int last = NumOstra - 1;
    OstraDev[last] = OstraDevdef;
    clearCopies(last);
    --NumOstra;
    OstraIndex = 0;
    DisplayOstraboxTree();
    ShowOstraConfig();
}

// Scan under the busy popup; the selected module stays selected and shown.
void rescanKeepingSelection() {
    const int keep = OstraIndex;
    CmOstraScan(handle, OsScanButton, EVENT_COMMIT, nullptr, 0, 0);
    OstraIndex = keep < NumOstra ? keep : 0;
    highlight();
    ShowOstraConfig();
}

}  // namespace

// ---- building the page ---------------------------------------------------------

void InitOstraboxSelection() {
    SetCtrlVal(handle, OsTCPPort, ModbusPort);
    SetCtrlAttribute(handle, OsTCPPort, ATTR_CTRL_MODE, VAL_INDICATOR);
    SetCtrlVal(handle, OsDefaultPassword, 1);
    // The addresses and the module name hold no more than their fields.
    for (int c : {OsIP, OsSubnetMask, OsDefaultGateway}) SetCtrlAttribute(handle, c, ATTR_MAX_ENTRY_LENGTH, 15);
    SetCtrlAttribute(handle, OsName, ATTR_MAX_ENTRY_LENGTH, 32);

    const int labels[4] = {0, -1, 1, 2};  // open web page, separator, add, delete
    for (int i = 0; i < 4; ++i) {
        std::string text;
        if (labels[i] >= 0) GetLabelFromIndex(handle, OsMenuTexts, labels[i], text);
        CtrlMenuItems[i] =
            NewCtrlMenuItem(handle, OsTree, labels[i] >= 0 ? text.c_str() : "", -1, MenuContextOstra, nullptr);
    }

    OstraDevdef = OstraboxRecord{};
    OstraIndex = 0;
    SelIndex = 0;
    if (NumOstra < 0 || NumOstra > MaxOstraRecords) NumOstra = 0;
    for (int i = 0; i < NumOstra; ++i) {
        setText(OstraDev[i].IP, IPOstra[i]);
        setText(OstraDev[i].MAC, MACOstra[i]);
        setText(OstraDev[i].Gateway, GatewayOstra[i]);
        setText(OstraDev[i].SubMask, SubOstra[i]);
        setText(OstraDev[i].DHCP, DHCPOstra[i]);
        setText(OstraDev[i].Name, NameOstra[i]);
        OstraDev[i].Online = 0;
    }
    CmOstraScan(handle, OsScanButton, EVENT_COMMIT, nullptr, 0, 0);
    highlight();
}

void LeaveOstraboxSelection() {
    if (handle > 0) SetCtrlAttribute(handle, OsTCPPort, ATTR_CTRL_MODE, VAL_HOT);
}

int CmOstraScan(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const int popup = busyPopup("Scanning for Ostrabox devices...");
    for (int i = 0; i < NumOstra; ++i) OstraDev[i].Online = 0;
    CheckOstrabox();
    OstraIndex = 0;
    DisplayOstraboxTree();
    ShowOstraConfig();
    removeBusy(popup);
    return 1;
}

int OstraboxScan() {
    for (auto& r : OstraDevscan) r = OstraDevdef;
    NumOstraScan = 0;
    int e = UDPOpen(0, &udpHandle);
    if (e != 0) {
        MessagePopup("UDP Open error !", UDPErrorString(e));
        return 0;
    }
    e = UDPWrite(udpHandle, OstraScan, OstraScanLen, LimitedBroadcast, OstraUdpPort);
    if (e != 0) {
        MessagePopup("UDP Write error !", UDPErrorString(e));
        UDPClose(udpHandle);
        udpHandle = 0;
        return 0;
    }
    // Replies until a read waits 100 ms in vain; datagrams that are no
    // module's record are skipped, at most MaxDropped of them.
    int n = 0, dropped = 0;
    while (n < MaxOstraRecords && dropped < MaxDropped) {
        const int len = readDatagram(ScanReadMs);
        if (len < 0) break;
        if (!ParseOstraboxDatagram(rxbuf, len, OstraDevscan[n])) {
            ++dropped;
            continue;
        }
        std::memset(ebuf[n], 0, sizeof ebuf[n]);
        std::memcpy(ebuf[n], rxbuf, OstraDatagramLen);
        ++n;
    }
    UDPClose(udpHandle);
    udpHandle = 0;
    NumOstraScan = n;
    return NumOstraScan;
}

void CheckOstrabox() {
    OstraboxScan();
    const int known = NumOstra;
    bool moved = false;
    for (int i = 0; i < known; ++i) {
        for (int j = 0; j < NumOstraScan; ++j) {
            if (std::strcmp(OstraDevscan[j].MAC, OstraDev[i].MAC) != 0) continue;
            moved = moved || std::strcmp(OstraDevscan[j].IP, OstraDev[i].IP) != 0;
            OstraDev[i] = OstraDevscan[j];
            refreshCopies(i);
        }
    }
    for (int j = 0; j < NumOstraScan && NumOstra < MaxOstraRecords; ++j) {
        bool match = false;
        for (int i = 0; i < NumOstra && !match; ++i) match = std::strcmp(OstraDevscan[j].MAC, OstraDev[i].MAC) == 0;
        if (match) continue;
        OstraDev[NumOstra] = OstraDevscan[j];
        refreshCopies(NumOstra);
        ++NumOstra;
    }
    // A module found at a new address: no connection may stay on the old one.
    if (moved) CloseTCPConnection(AllTCPSlots);
}

void DisplayOstraboxTree() {
    ClearListCtrl(handle, OsTree);
    SetCtrlAttribute(handle, OsTree, ATTR_TREE_1904, 1);
    SetCtrlAttribute(handle, OsTree, ATTR_TREE_1901, 1);
    for (int i = 0; i < NumOstra; ++i) {
        const int item =
            InsertTreeItem(handle, OsTree, VAL_SIBLING, -1, VAL_LAST, OstraDev[i].MAC, "Ostrabox", nullptr, i);
        SetTreeItemAttribute(handle, OsTree, item, ATTR_IMAGE_INDEX, indexKo);
        SetTreeItemAttribute(handle, OsTree, item, 1621, 0);
        SetTreeItemAttribute(handle, OsTree, item, 1955, 32);
        SetTreeItemAttribute(handle, OsTree, item, 1957, 0);
        SetTreeItemAttribute(handle, OsTree, item, 1958, 0);
        if (OstraDev[i].Online == 1) {
            SetTreeItemAttribute(handle, OsTree, item, ATTR_LABEL_COLOR, 0);
            SetTreeItemAttribute(handle, OsTree, item, ATTR_LABEL_BOLD, 1);
        } else {
            SetTreeItemAttribute(handle, OsTree, item, ATTR_LABEL_COLOR, static_cast<int>(TreeGrey));
        }
    }
    // The highlighted item is the selected module, after a save too.
    highlight();
}

int ShowOstraConfig() {
    if (NumOstra == 0) return 0;
    if (!validIndex(OstraIndex)) OstraIndex = 0;
    for (int c : {OsDefaultGateway, OsSubnetMask, OsDhcpOff}) SetCtrlAttribute(handle, c, ATTR_DIMMED, 0);
    const OstraboxRecord& r = OstraDev[OstraIndex];
    SetCtrlVal(handle, OsIP, r.IP);
    SetCtrlVal(handle, OsName, r.Name);
    SetCtrlVal(handle, OsSubnetMask, r.SubMask);
    SetCtrlVal(handle, OsDefaultGateway, r.Gateway);
    const int on = std::strcmp(r.DHCP, "01") == 0;
    SetCtrlVal(handle, OsDhcpOn, on);
    SetCtrlVal(handle, OsDhcpOff, !on);
    return 1;
}

void OstraSelectItem(int item) {
    if (!validIndex(item)) return;
    OstraIndex = item;
    SelIndex = item;
    ShowOstraConfig();
}

void MenuContextOstra(int, int, int itemId, void*) {
    // The command acts on the item the menu was opened on, which is shown first.
    int active = 0;
    GetCtrlAttribute(handle, OsTree, ATTR_CTRL_INDEX, &active);
    if (validIndex(active)) OstraSelectItem(active);
    while (itemId > 4) itemId -= 4;
    switch (itemId) {
        case 1: openWebPage(); break;
        case 3: CmAddOstrabox(); break;
        case 4: deleteModule(); break;
        default: break;
    }
}

// ---- modules by hand --------------------------------------------------------------

int EnterMAC(int index) {
    int popup = 0;
    if (LoadLocalizedPanel(0, UirFile, PnlMacEntry, LanguageFile, &popup) < 0 || popup <= 0) return 0;
    InstallPopup(popup);
    SetActiveCtrl(popup, MacText);
    int result = 0;
    for (;;) {
        int p = 0, c = 0;
        if (GetUserEvent(1, &p, &c) != EVENT_COMMIT || p != popup) continue;
        if (c == MacCancel) break;
        if (c != MacOK) continue;
        char mac[64];
        readText(popup, MacText, mac);
        if (!IsOstraMAC(mac)) {
            Error(ErrBadMAC[0], ErrBadMAC[1]);
            continue;
        }
        setText(OstraDev[index].MAC, mac);
        result = 1;
        break;
    }
    RemovePopup(0);
    DiscardPanel(popup);
    return result;
}

int CmAddOstrabox() {
    if (NumOstra >= MaxOstraRecords) return 0;
    const int n = NumOstra;
    if (!EnterMAC(n)) return 0;
    OstraboxRecord& r = OstraDev[n];
    setText(r.IP, "10.1.1.100");
    setText(r.Name, "");
    setText(r.SubMask, "255.255.255.0");
    setText(r.Gateway, "10.1.2.4");
    setText(r.DHCP, "00");
    r.Online = 0;
    refreshCopies(n);
    OstraIndex = n;
    ++NumOstra;
    DisplayOstraboxTree();
    ShowOstraConfig();
    return 1;
}

// ---- settings -----------------------------------------------------------------

int CheckOstraSettings(int) {
    if (NumOstra == 0) return 1;
    if (!validIndex(OstraIndex)) return 0;
    const OstraboxRecord& r = OstraDev[OstraIndex];
    OstraboxRecord s = r;
    int on = 0;
    GetCtrlVal(handle, OsDhcpOn, &on);
    if (!on) {
        // The order of the checks: address, default gateway, subnet mask.
        if (!readAddress(OsIP, s.IP)) {
            Error(ErrBadIP[0], ErrBadIP[1]);
            return 0;
        }
        if (!readAddress(OsDefaultGateway, s.Gateway)) {
            Error(ErrBadGateway[0], ErrBadGateway[1]);
            return 0;
        }
        if (!readAddress(OsSubnetMask, s.SubMask)) {
            Error(ErrBadSubnet[0], ErrBadSubnet[1]);
            return 0;
        }
    }
    // The name as typed, inner blanks included; trailing blanks are the
    // record's padding and go.
    std::string name;
    GetCtrlVal(handle, OsName, name);
    if (name.size() > 32) name.resize(32);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    setText(s.Name, name.c_str());
    OstraDevscan[OstraIndex] = s;
    return 1;
}

// The page checked into OstraDevscan[OstraIndex] with the DHCP choice:
// 0 refused, 1 nothing changed (or no module), 2 changed.
static int pageSettings() {
    if (!CheckOstraSettings(0)) return 0;
    if (NumOstra == 0) return 1;
    OstraboxRecord& s = OstraDevscan[OstraIndex];
    int on = 0;
    GetCtrlVal(handle, OsDhcpOn, &on);
    setText(s.DHCP, on ? "01" : "00");
    return sameSettings(s, OstraDev[OstraIndex]) ? 1 : 2;
}

int SetOstraConfig() {
    const int page = pageSettings();
    if (page != 2) return page;  // refused, or nothing to send
    const int i = OstraIndex;
    OstraboxRecord& s = OstraDevscan[i];
    OstraboxRecord& r = OstraDev[i];

    const int popup = busyPopup("Store modified configuration data...");
    const bool dhcpChanged = std::strcmp(s.DHCP, r.DHCP) != 0;
    // The record carries the new settings; the module's record and its
    // stored copies take them only once the module has answered.
    OstraboxRecord next = r;
    takeSettings(next, s);
    if (BuildOstraboxDatagram(next, SendConfig) != OstraDatagramLen) {
        removeBusy(popup);
        Error(ErrBadIP[0], ErrBadIP[1]);
        return 0;
    }
    int e = UDPOpen(0, &udpHandle);
    if (e != 0) {
        MessagePopup("UDP Open error !", UDPErrorString(e));
        removeBusy(popup);
        return 0;
    }
    e = UDPWrite(udpHandle, SendConfig, OstraDatagramLen, LimitedBroadcast, OstraUdpPort);
    if (e != 0) {
        MessagePopup("UDP Write error !", UDPErrorString(e));
        removeBusy(popup);
        UDPClose(udpHandle);
        udpHandle = 0;
        return 0;
    }
    const bool answered = awaitAnswer(next.MAC);
    UDPClose(udpHandle);
    udpHandle = 0;
    if (!answered) {
        Error(ErrTargetNoReply[0], ErrTargetNoReply[1]);
        removeBusy(popup);
        return 0;
    }
    const bool moved = std::strcmp(r.IP, next.IP) != 0;
    takeSettings(r, next);
    refreshCopies(i);
    if (moved) CloseTCPConnection(AllTCPSlots);
    removeBusy(popup);
    if (dhcpChanged) {
        // The module takes its new address meanwhile; then what it reports counts.
        Delay(5.0);
        rescanKeepingSelection();
    }
    return 1;
}

int SaveOstraConfig() {
    const int page = pageSettings();
    if (page != 2) return page;
    const int i = OstraIndex;
    OstraboxRecord& s = OstraDevscan[i];
    OstraboxRecord& r = OstraDev[i];
    if (std::strcmp(s.IP, r.IP) != 0) CloseTCPConnection(AllTCPSlots);
    takeSettings(r, s);
    refreshCopies(i);
    return 1;
}

int OstraModificationCheck() {
    const int ok = NumOstra == 0 || !validIndex(OstraIndex) || OstraDev[OstraIndex].Online == 0 ? SaveOstraConfig()
                                                                                                 : SetOstraConfig();
    if (!ok) return 0;
    DisplayOstraboxTree();
    return 1;
}

int OstraSaveNetData() {
    if (!OstraModificationCheck()) return 1;  // refused: the page keeps what was typed
    ShowOstraConfig();
    return 0;
}

void OstraCancelNetData() { ShowOstraConfig(); }

void RegisterOstraboxCallbacks() { RT_REGISTER_CALLBACK(CmOstraScan); }

}  // namespace kolv

// The brightness and version popups of the main panel, and the registration
// of the panel's callbacks (see MainPanel.h).

#include <cstdio>
#include <cstring>
#include <string>

#include "app/Grenzwert.h"
#include "app/MainPanel.h"
#include "app/Pulsausgang.h"
#include "link/Kommun.h"
#include "link/Telegrams.h"
#include "runtime/ui/userint.h"

namespace kolv {

int handle = 0;

namespace {

constexpr int BrightSlider = 2;
constexpr int BrightLed = 4;
constexpr int VersionOk = 2;
constexpr int VersionType = 3;
constexpr int VersionSecond = 4;
constexpr int VersionFirmware = 5;

bool writePending = false;  // a brightness write is on its way

// Loads a popup of the main panel as a child of the active panel and installs it.
int OpenPopup(int id) {
    int h = 0;
    if (LoadLocalizedPanel(GetActivePanel(), UirFile, id, LanguageFile, &h) < 0 || h <= 0) return 0;
    SetPanelAttribute(h, ATTR_POPUP_STYLE, 0);
    InstallPopup(h);
    return h;
}

// "%s (%s %d)" on the bus and gateway links: title, the panel's address text, the address.
void AddressTitle(int h) {
    if (CommType != LinkRS485 && CommType != LinkGateway) return;
    std::string title, what;
    GetPanelAttribute(h, ATTR_TITLE, title);
    GetCtrlVal(MainPanel, MainTitleText, what);
    const int address = CommType == LinkRS485 ? DeviceAddr : TCPDevAddr;
    char text[256];
    std::snprintf(text, sizeof text, "%s (%s %d)", title.c_str(), what.c_str(), address);
    SetPanelAttribute(h, ATTR_TITLE, text);
}

// A version word as "%d.%02d" (312 shows as 3.12); the register is unsigned.
std::string VersionText(int16_t word) {
    const unsigned v = static_cast<uint16_t>(word);
    char text[16];
    std::snprintf(text, sizeof text, "%u.%02u", v / 100, v % 100);
    return text;
}

}  // namespace

void CmDisplay(int, int, void*, int) {
    if (handle > 0) return;  // already open
    if (!InitInterface(CommPort)) return;
    if (!Read(Lese, ReadDisplay, 1)) {
        CloseInterface();
        return;
    }
    handle = OpenPopup(PnlBrightness);
    if (handle <= 0) {
        handle = 0;
        CloseInterface();
        return;
    }
    AddressTitle(handle);
    SetCtrlVal(handle, BrightSlider, Lese.Display() & 0x0F);
}

int CmSelBright(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    if (writePending) return 0;  // the slider is set from the device when that write ends
    writePending = true;
    int v = 0;
    GetCtrlVal(panel, control, &v);
    SetCtrlVal(panel, BrightLed, 1);
    const uint8_t old = Lese.Display();
    Lese.setDisplay(static_cast<uint8_t>((old & 0xF0) | (v & 0x0F)));
    if (!Write(Lese, WriteDisplay, 1, 0)) Lese.setDisplay(old);
    // The slider shows what the device holds, also after commits ignored meanwhile.
    SetCtrlVal(panel, control, Lese.Display() & 0x0F);
    SetCtrlVal(panel, BrightLed, 0);
    writePending = false;
    return 0;
}

int CmDisplayDone(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    CloseInterface();
    RemovePopup(0);
    if (handle > 0) DiscardPanel(handle);
    handle = 0;
    return 0;
}

void CmGetVersionInfo(int, int, void*, int) {
    if (!InitInterface(CommPort)) return;
    int ok = Read(Lese, ReadDeviceInfo, 1);
    if (ok) ok = Read(Lese, ReadDevtype, 1);
    CloseInterface();
    if (!ok) return;
    const int h = OpenPopup(PnlVersion);
    if (h <= 0) return;
    AddressTitle(h);
    SetCtrlVal(h, VersionFirmware, VersionText(Lese.FirmwareVersion()));
    SetCtrlVal(h, VersionSecond, VersionText(Lese.SecondVersion()));
    SetCtrlVal(h, VersionType, std::string(Devtype, strnlen(Devtype, sizeof Devtype)));
    for (;;) {
        int p = 0, c = 0;
        if (GetUserEvent(1, &p, &c) < 0) break;
        if (p == h && c == VersionOk) break;
    }
    RemovePopup(0);
    DiscardPanel(h);
}

void RegisterMainPanelCallbacks() {
    RT_REGISTER_CALLBACK(CmSelSystem);
    RT_REGISTER_CALLBACK(CmCosPhiCorr);
    RT_REGISTER_CALLBACK(CmSelQMode);
    RT_REGISTER_CALLBACK(CmUrPrim);
    RT_REGISTER_CALLBACK(CmUrSec);
    RT_REGISTER_CALLBACK(CmIrPrim);
    RT_REGISTER_CALLBACK(CmIrSec);
    RT_REGISTER_CALLBACK(CmReadDescr);
    RT_REGISTER_CALLBACK(CmSelDevBaudrate);
    RT_REGISTER_CALLBACK(CmSelDevParity);
    RT_REGISTER_CALLBACK(CmSelDeviceAddr);
    RT_REGISTER_CALLBACK(CmSelFreq);
    RT_REGISTER_CALLBACK(CmLockFreq);
    RT_REGISTER_CALLBACK(CmSelDigOut);
    RT_REGISTER_CALLBACK(CmDigOutMeas);
    RT_REGISTER_CALLBACK(CmDigOutLimit);
    RT_REGISTER_CALLBACK(CmDigOutPuls);
    RT_REGISTER_CALLBACK(CmSelPulsUnit);
    RT_REGISTER_CALLBACK(CmSelBright);
    RT_REGISTER_CALLBACK(CmDisplayDone);
    RT_REGISTER_CALLBACK(CmDisplay);
    RT_REGISTER_CALLBACK(CmGetVersionInfo);
}

}  // namespace kolv
